/*
 * Finds one document's tags in the entity store and keeps them with the document as its key
 * changes. The document's signals drive this: a new path or name moves the tags, and closing drops
 * those of an untitled document. Both steps first look for another open document under the
 * remembered key, whose tags must stay.
 */
#include "Norvelia/Editor/DocumentEntityTags.h"

#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Document/ScriptEntityStore.h"
#include "Norvelia/Editor/EditorFooterTexts.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

QString keyOf(const ManuscriptDocument* document)
{
    // The document is held by a QPointer, which turns null once it is destroyed; the key is then
    // that of an empty path and name.
    if (!document)
        return entityDocumentKey({}, {});
    return entityDocumentKey(document->filePath(), document->displayName());
}

}

DocumentEntityTags::DocumentEntityTags(
    ScriptEntityStore& store, DocumentController& documents, ManuscriptDocument& document)
    : store(store)
    , documents(documents)
    , document(&document)
    , documentKey(entityDocumentKey())
{
    connect(&document, &ManuscriptDocument::filePathChanged, this, &DocumentEntityTags::followDocumentKey);
    connect(&document, &ManuscriptDocument::displayNameChanged, this, &DocumentEntityTags::followDocumentKey);
    connect(&document, &ManuscriptDocument::closed, this, &DocumentEntityTags::forgetUntitledTags);
}

QString DocumentEntityTags::entityDocumentKey() const
{
    return keyOf(document);
}

QList<ScriptEntity> DocumentEntityTags::entities() const
{
    return store.cache().value(entityDocumentKey());
}

bool DocumentEntityTags::isKeyShared() const
{
    const QList<ManuscriptDocument*>& open = documents.documents();
    // Compares with the remembered `documentKey`, not the document's present key: during a rename
    // the question is who else still uses the old one.
    return std::any_of(open.cbegin(), open.cend(),
        [this](const ManuscriptDocument* other) { return other != document && keyOf(other) == documentKey; });
}

void DocumentEntityTags::followDocumentKey()
{
    const QString key = entityDocumentKey();
    if (!isKeyShared())
        store.moveTags(documentKey, key);
    // Updated last, since the check and the move both need the old key, and also when the tags
    // stayed behind. If a second signal follows with the key unchanged, moveTags gets two equal
    // keys and does nothing.
    documentKey = key;
}

void DocumentEntityTags::forgetUntitledTags()
{
    // A document with a file keeps its tags, which its path finds again when it is next opened.
    if (document && document->filePath().isEmpty() && !isKeyShared())
        store.removeTags(documentKey);
}

std::optional<QString> DocumentEntityTags::tagEntity(const QString& name, std::optional<ScriptEntityKind> kind)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (!kind) {
        store.untag(trimmed, entityDocumentKey());
        return u"已取消「"_s + trimmed + u"」的标记"_s;
    }
    store.tag(trimmed, *kind, entityDocumentKey());
    const QString word = *kind == ScriptEntityKind::character ? u"人物"_s
        : *kind == ScriptEntityKind::prop                    ? u"道具"_s
                                                             : u"场景"_s;
    return u"已将「"_s + trimmed + u"」标记为"_s + word;
}

}
