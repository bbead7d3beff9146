#include "Document/ScriptEntity.h"

#include "Foundation/RawValues.h"

#include <QHashFunctions>

using namespace Kestrine;

namespace Norvelia {

namespace {

constexpr std::array<RawValues::Name<ScriptEntityKind>, allScriptEntityKinds.size()> kindNames = {{
    {ScriptEntityKind::character, u"character"},
    {ScriptEntityKind::prop, u"prop"},
    {ScriptEntityKind::scene, u"scene"},
}};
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

bool ScriptEntity::namesEqual(const QString& first, const QString& second)
{
    return first == second
        || first.normalized(QString::NormalizationForm_C) == second.normalized(QString::NormalizationForm_C);
}

size_t qHash(const ScriptEntity& entity, size_t seed)
{
    return qHashMulti(seed, entity.name.normalized(QString::NormalizationForm_C), scriptEntityKindRawValue(entity.kind));
}

}
