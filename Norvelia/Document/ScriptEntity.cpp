#include "Document/ScriptEntity.h"

#include <QHashFunctions>

namespace {

const char16_t* rawValueText(ScriptEntityKind kind)
{
    switch (kind) {
    case ScriptEntityKind::character:
        return u"character";
    case ScriptEntityKind::prop:
        return u"prop";
    case ScriptEntityKind::scene:
        return u"scene";
    }
    return u"character";
}

}

QString rawValue(ScriptEntityKind kind)
{
    return QString::fromUtf16(rawValueText(kind));
}

std::optional<ScriptEntityKind> scriptEntityKindFromRawValue(QStringView rawValue)
{
    for (ScriptEntityKind kind : allScriptEntityKinds) {
        if (rawValue == QStringView(rawValueText(kind)))
            return kind;
    }
    return std::nullopt;
}

bool ScriptEntity::namesEqual(const QString& first, const QString& second)
{
    return first == second
        || first.normalized(QString::NormalizationForm_C) == second.normalized(QString::NormalizationForm_C);
}

size_t qHash(const ScriptEntity& entity, size_t seed)
{
    return qHashMulti(seed, entity.name.normalized(QString::NormalizationForm_C), rawValue(entity.kind));
}
