/*
 * Each call reads the environment and the theme settings afresh, so a changed theme shows at the
 * next question; only the override is held between calls. The first source that gives an answer
 * ends the search.
 */
#include "Norvelia/Platform/ContrastPreference.h"

#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace Norvelia::ContrastPreference {

namespace {

std::optional<bool>& programOverride()
{
    static std::optional<bool> value;
    return value;
}

bool isHighContrastTheme(const QString& themeName)
{
    return themeName.contains(u"HighContrast"_s, Qt::CaseInsensitive);
}

}

bool wantsIncreasedContrast()
{
    const QString variable = qEnvironmentVariable(overrideVariable);
    // An unset variable or any other value, such as "true", gives no answer here and falls through
    // to the override.
    if (variable == "1"_L1 || variable == "0"_L1)
        return variable == "1"_L1;
    if (programOverride())
        return *programOverride();
    return desktopWantsIncreasedContrast(qEnvironmentVariable("GTK_THEME"),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

void setOverride(std::optional<bool> wantsIncreasedContrast)
{
    programOverride() = wantsIncreasedContrast;
}

bool desktopWantsIncreasedContrast(const QString& gtkThemeVariable, const QString& configFolder)
{
    // GTK_THEME reads "Name" or "Name:variant".
    if (!gtkThemeVariable.isEmpty())
        return isHighContrastTheme(gtkThemeVariable.section(u':', 0, 0));
    for (const QString& file : {u"/gtk-4.0/settings.ini"_s, u"/gtk-3.0/settings.ini"_s}) {
        const QSettings settings(configFolder + file, QSettings::IniFormat);
        const QString theme = settings.value(u"Settings/gtk-theme-name"_s).toString();
        // The first file that names a theme decides: with "Adwaita" in the GTK 4 file,
        // "HighContrast" in the GTK 3 file is never looked at.
        if (!theme.isEmpty())
            return isHighContrastTheme(theme);
    }
    return false;
}

}
