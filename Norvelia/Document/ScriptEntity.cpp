/*
 * Ties each entity kind to its stored word and its title through one table, and gives entities a
 * hash that agrees with their equality.
 */
#include "Norvelia/Document/ScriptEntity.h"

#include "Kestrine/Foundation/RawValues.h"

#include <QHashFunctions>

using namespace Kestrine;

namespace Norvelia {

namespace {

struct KindEntry {
    ScriptEntityKind value;
    const char16_t* rawValue;
    const char16_t* title;
};

constexpr std::array<KindEntry, allScriptEntityKinds.size()> kindNames = {{
    {ScriptEntityKind::character, u"character", u"人物"},
    {ScriptEntityKind::prop, u"prop", u"道具"},
    {ScriptEntityKind::scene, u"scene", u"场景"},
}};
// Checked at build time: a kind added to the enum needs its row at the matching place here.
static_assert(RawValues::isInDeclarationOrder(kindNames));

}

QString scriptEntityKindRawValue(ScriptEntityKind kind)
{
    return RawValues::rawValue(kindNames, kind);
}

std::optional<ScriptEntityKind> scriptEntityKindFromRawValue(QStringView rawValue)
{
    return RawValues::fromRawValue(kindNames, rawValue);
}

QString scriptEntityKindTitle(ScriptEntityKind kind)
{
    return QString::fromUtf16(RawValues::entry(kindNames, kind).title);
}

bool ScriptEntity::namesEqual(const QString& first, const QString& second)
{
    // Identical strings skip the normalisation. Otherwise "é" as one code point equals "e"
    // followed by a combining accent.
    return first == second
        || first.normalized(QString::NormalizationForm_C) == second.normalized(QString::NormalizationForm_C);
}

size_t qHash(const ScriptEntity& entity, size_t seed)
{
    // Equal entities must hash equally, so the normalised name is hashed; the raw one would part
    // the two spellings.
    return qHashMulti(seed, entity.name.normalized(QString::NormalizationForm_C), scriptEntityKindRawValue(entity.kind));
}

}
