#pragma once

#include <QString>

#include <optional>

// Whether the author asked the desktop for more contrast. Qt 6.4 offers no such query on Linux, so this
// stand-in asks, in order: the variable NORVELIA_INCREASE_CONTRAST ("1" or "0"); an override the program
// sets (tests); the GTK_THEME variable; the theme name in the GTK 4 and GTK 3 settings files of the user's
// configuration folder. A theme whose name contains "HighContrast" (GNOME's and GTK's own high-contrast
// themes are named so) means more contrast. The files are a few lines each, so reading them on the main
// thread at each palette or style change costs nothing noticeable; asking gsettings would start a process.
namespace Norvelia::ContrastPreference {

inline constexpr const char* overrideVariable = "NORVELIA_INCREASE_CONTRAST";

bool wantsIncreasedContrast();

// Puts an answer in place of the desktop's (none: ask the desktop again).
void setOverride(std::optional<bool> wantsIncreasedContrast);

// What the desktop says: the GTK_THEME value and the user's configuration folder (XDG_CONFIG_HOME).
bool desktopWantsIncreasedContrast(const QString& gtkThemeVariable, const QString& configFolder);

}
