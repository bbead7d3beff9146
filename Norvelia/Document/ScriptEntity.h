#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace Norvelia {

// What the author tagged a name as. The raw value of a kind is its case name, which is also its stored form.
enum class ScriptEntityKind {
    character,
    prop,
    scene,
};

inline constexpr std::array<ScriptEntityKind, 3> allScriptEntityKinds = {
    ScriptEntityKind::character,
    ScriptEntityKind::prop,
    ScriptEntityKind::scene,
};

QString scriptEntityKindRawValue(ScriptEntityKind kind);

// The kind whose raw value is exactly `rawValue` (case-sensitive), or none.
std::optional<ScriptEntityKind> scriptEntityKindFromRawValue(QStringView rawValue);

// The kind's name as menus and the navigator show it: "人物", "道具" or "场景".
QString scriptEntityKindTitle(ScriptEntityKind kind);

// One name of a manuscript that the author tagged as a character, a prop or a scene. Names are compared
// with Unicode canonical equivalence, so a composed and a decomposed spelling are the same name.
struct ScriptEntity {
    QString name;
    ScriptEntityKind kind = ScriptEntityKind::character;

    static bool namesEqual(const QString& first, const QString& second);

    friend bool operator==(const ScriptEntity& first, const ScriptEntity& second)
    {
        return first.kind == second.kind && namesEqual(first.name, second.name);
    }
};

size_t qHash(const ScriptEntity& entity, size_t seed = 0);

}
