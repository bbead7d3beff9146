#pragma once

#include "Norvelia/Document/ScriptEntity.h"
#include "Norvelia/Platform/Settings.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

namespace Norvelia {

// The names the author tagged as characters, props or scenes, per document key ("file:" + standardised
// path, or "doc:" + display name), kept across launches. Each document's list holds a name at most once,
// in tagging order, the most recently tagged last; a document without tags has no entry. The tags of an
// untitled document live only as long as the document: its windows move them along when it is given a
// file, or drop them when it closes, and a new store drops any "doc:" entry an earlier run left behind.
//
// The settings hold the whole cache as one value: the compact JSON bytes of an object whose members are
// document keys and whose values are arrays of {"name", "kind"} objects. Unreadable stored data starts an
// empty store and stays untouched until the next save replaces it. The application makes one and hands it
// to its windows. Main thread only.
class ScriptEntityStore : public QObject {
    Q_OBJECT

public:
    using Cache = QMap<QString, QList<ScriptEntity>>;

    // The beginnings of the keys of a document with a file and of an untitled one.
    static constexpr QLatin1StringView fileKeyPrefix{"file:"};
    static constexpr QLatin1StringView untitledKeyPrefix{"doc:"};

    // Reads the stored tags, without those of untitled documents, which never outlive a run; each save
    // writes them back to the same settings.
    explicit ScriptEntityStore(Settings settings = {}, QObject* parent = nullptr);

    // Every document's tags; an absent key means no tagged entity.
    const Cache& cache() const { return tags; }

    // Tags the name, trimmed of white space and line breaks, as `kind` in the document, replacing an earlier
    // tag of the same name and moving it last, then saves. A blank name changes nothing.
    void tag(const QString& name, ScriptEntityKind kind, const QString& key);

    // Removes the tag of the trimmed name from the document (the entry goes with its last tag) and saves
    // only when something was removed.
    void untag(const QString& name, const QString& key);

    // The document now goes by `toKey`: its tags there replace any others, and `fromKey` has none. Saves
    // only when `fromKey` had tags.
    void moveTags(const QString& fromKey, const QString& toKey);
    // Forgets every tag of the document and saves when it had any.
    void removeTags(const QString& key);

signals:
    // After every save.
    void changed();

private:
    void save();

    const Settings settings;
    Cache tags;
};

}
