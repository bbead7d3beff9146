#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace Norvelia {

// The appearance a window is drawn in; every palette colour has one value for each. The raw value of an
// appearance is its case name, which is also how an override is written in the settings or the environment.
enum class Appearance {
    light,
    dark,
    highContrastLight,
    highContrastDark,
};

inline constexpr std::array<Appearance, 4> allAppearances = {
    Appearance::light,
    Appearance::dark,
    Appearance::highContrastLight,
    Appearance::highContrastDark,
};

QString appearanceRawValue(Appearance appearance);

// The appearance whose raw value is exactly `rawValue` (case-sensitive), or none.
std::optional<Appearance> appearanceFromRawValue(QStringView rawValue);

}
