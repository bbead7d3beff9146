#pragma once

#include "Norvelia/Kit/Appearance.h"
#include "Norvelia/Platform/Settings.h"

#include <QObject>
#include <QPalette>

#include <optional>

namespace Norvelia {

// Decides whether windows are drawn in the light or the dark appearance and tells the views when that
// changes. Qt 6.4 cannot ask the desktop for its colour scheme, so the monitor reads the application
// palette: a window colour darker than the text colour means a dark theme. The author may pick an
// appearance instead, by the raw value of an Appearance in the environment variable NORVELIA_APPEARANCE or
// in the setting Settings::appearanceKey (the environment wins); that is also the way to the high-contrast
// values, which no palette reveals. Main thread only.
class AppearanceMonitor : public QObject {
    Q_OBJECT

public:
    static constexpr const char* overrideVariable = "NORVELIA_APPEARANCE";

    // The monitor of the application, made on first use and owned by the application object.
    static AppearanceMonitor& shared();

    // Watches the application palette of the running application.
    explicit AppearanceMonitor(Settings settings = {}, QObject* parent = nullptr);

    Appearance appearance() const { return current; }

    // Reads the override and the palette again and reports a change.
    void refresh();

signals:
    void appearanceChanged(Norvelia::Appearance appearance);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<Appearance> pickedAppearance() const;

    const Settings settings;
    Appearance current = Appearance::light;
};

// Dark when the palette's window colour is darker than its window text, else light.
Appearance appearanceOfPalette(const QPalette& palette);

}
