#pragma once

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/Appearance.h"
#include "Norvelia/Platform/Settings.h"

#include <QObject>
#include <QPalette>

#include <optional>

namespace Norvelia {

// Decides whether windows are drawn in the light or the dark appearance, and gives the application the palette
// of that appearance (applicationPalette), once at the start and again on every change; the views follow the
// palette. Qt 6.4 cannot ask the desktop for its colour scheme, so the monitor reads the palette the desktop
// set: a window colour darker than the text colour means a dark theme. Any application palette the monitor
// did not set itself counts as the desktop's. The author may pick an appearance instead, by the raw value of
// an Appearance in the environment variable NORVELIA_APPEARANCE or in the setting Settings::appearanceKey
// (the environment wins); that is also the way to the high-contrast values, which no palette reveals. The
// program makes one and keeps it for its whole run. Main thread only; needs the application object.
class AppearanceMonitor : public QObject {
    Q_OBJECT

public:
    static constexpr const char* overrideVariable = "NORVELIA_APPEARANCE";

    // Takes the application palette of the moment as the desktop's and sets the palette of the appearance.
    explicit AppearanceMonitor(Settings settings = {}, QObject* parent = nullptr);
    // Gives the application back the desktop's palette.
    ~AppearanceMonitor() override;

    Appearance appearance() const { return current; }

    // Reads the override and the desktop's palette again, sets the application palette and reports a change.
    void refresh();

signals:
    void appearanceChanged(Norvelia::Appearance appearance);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<Appearance> pickedAppearance() const;
    void setApplicationPalette(const QPalette& palette);
    void readDesktopTheme();

    const Settings settings;
    QPalette desktopPalette;
    Appearance current = Appearance::light;
    // While set, a change of the application palette is the monitor's own.
    bool isSettingPalette = false;
    bool isThemeReadPending = false;
};

}
