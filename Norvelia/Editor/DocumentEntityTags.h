#pragma once

#include "Norvelia/Document/ScriptEntity.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

namespace Norvelia {

class ManuscriptDocument;
class ScriptEntityStore;

// The names the author tagged in one editor window's manuscript, kept in the entity store under the
// document's key. Main thread only.
class DocumentEntityTags {
public:
    DocumentEntityTags(ScriptEntityStore& store, ManuscriptDocument& document);

    // The key of the document in the entity store.
    QString entityDocumentKey() const;
    QList<ScriptEntity> entities() const;
    // Tags a name of the script as a character, prop or scene; none removes its tag. Answers the note that
    // says so, or none when the name is blank and nothing changed.
    std::optional<QString> tagEntity(const QString& name, std::optional<ScriptEntityKind> kind);

private:
    ScriptEntityStore& store;
    QPointer<ManuscriptDocument> document;
};

}
