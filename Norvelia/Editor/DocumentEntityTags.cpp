#include "Norvelia/Editor/DocumentEntityTags.h"

#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Document/ScriptEntityStore.h"
#include "Norvelia/Editor/EditorFooterTexts.h"

using namespace Qt::StringLiterals;

namespace Norvelia {

DocumentEntityTags::DocumentEntityTags(ScriptEntityStore& store, ManuscriptDocument& document)
    : store(store)
    , document(&document)
{
}

QString DocumentEntityTags::entityDocumentKey() const
{
    if (!document)
        return Norvelia::entityDocumentKey({}, {});
    return Norvelia::entityDocumentKey(document->filePath(), document->displayName());
}

QList<ScriptEntity> DocumentEntityTags::entities() const
{
    return store.cache().value(entityDocumentKey());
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
