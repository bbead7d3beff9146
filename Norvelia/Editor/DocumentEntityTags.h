#pragma once

#include "Norvelia/Document/ScriptEntity.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace Norvelia {

class DocumentController;
class ManuscriptDocument;
class ScriptEntityStore;

// The names the author tagged in one editor window's manuscript, kept in the entity store under the
// document's key. The tags follow the document: when it is given a file or another name, they move to its
// new key, and an untitled document's tags go when it closes, so that no later manuscript of the same name
// finds them. Main thread only.
class DocumentEntityTags : public QObject {
    Q_OBJECT

public:
    // The controller knows the other open documents, whose tags a closing one must leave alone.
    DocumentEntityTags(ScriptEntityStore& store, DocumentController& documents, ManuscriptDocument& document);

    // The key of the document in the entity store.
    QString entityDocumentKey() const;
    QList<ScriptEntity> entities() const;
    // Tags a name of the script as a character, prop or scene; none removes its tag. Answers the note that
    // says so, or none when the name is blank and nothing changed.
    std::optional<QString> tagEntity(const QString& name, std::optional<ScriptEntityKind> kind);

private:
    // Another open document goes by the same key (two untitled notes, the template opened twice): the
    // tags there are its too, and stay.
    bool isKeyShared() const;
    void followDocumentKey();
    void forgetUntitledTags();

    ScriptEntityStore& store;
    DocumentController& documents;
    QPointer<ManuscriptDocument> document;
    // The key the document's tags are kept under.
    QString documentKey;
};

}
