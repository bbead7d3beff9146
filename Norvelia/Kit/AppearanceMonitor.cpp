/*
 * Sets the application palette from a picked appearance or, failing that, from the desktop's,
 * which is remembered apart because the application's own gets overwritten. An event filter on the
 * application hears of desktop changes: a palette change is taken at once, a theme change by a
 * queued read, and both end in refresh(). Every palette set here goes through
 * setApplicationPalette(), whose flag keeps the filter from taking it for the desktop's.
 */
#include "Norvelia/Kit/AppearanceMonitor.h"

#include <QApplication>
#include <QEvent>
#include <QScopedValueRollback>

#include <utility>

namespace Norvelia {

AppearanceMonitor::AppearanceMonitor(Settings settings, QObject* parent)
    : QObject(parent)
    , settings(std::move(settings))
    , desktopPalette(QApplication::palette())
{
    current = pickedAppearance().value_or(appearanceOfPalette(desktopPalette));
    setApplicationPalette(applicationPalette(current));
    QCoreApplication::instance()->installEventFilter(this);
}

AppearanceMonitor::~AppearanceMonitor()
{
    // The application object may already be gone, and then there is no palette to give back.
    if (QCoreApplication::instance())
        setApplicationPalette(desktopPalette);
}

void AppearanceMonitor::refresh()
{
    const Appearance appearance = pickedAppearance().value_or(appearanceOfPalette(desktopPalette));
    const bool isChanged = appearance != current;
    current = appearance;
    // Set even when the appearance is the same, because the desktop's palette may have just
    // replaced the program's.
    setApplicationPalette(applicationPalette(current));
    if (isChanged)
        emit appearanceChanged(current);
}

bool AppearanceMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (isSettingPalette)
        return QObject::eventFilter(watched, event);
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        desktopPalette = QApplication::palette();
        refresh();
    } else if (watched->isWindowType() && event->type() == QEvent::ThemeChange
               && !std::exchange(isThemeReadPending, true)) {
        // Every window hears of one theme change: the desktop's palette is read once, after them all.
        QMetaObject::invokeMethod(this, &AppearanceMonitor::readDesktopTheme, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void AppearanceMonitor::readDesktopTheme()
{
    isThemeReadPending = false;
    // Qt keeps the palette the monitor set over a new desktop theme, so a theme change shows no change of
    // the application palette: the desktop's is read from under it.
    setApplicationPalette(QPalette());
    desktopPalette = QApplication::palette();
    refresh();
}

std::optional<Appearance> AppearanceMonitor::pickedAppearance() const
{
    // An unknown name in the environment falls through to the setting; an unknown name in the
    // setting leaves the choice to the desktop.
    if (const std::optional<Appearance> picked = appearanceFromRawValue(qEnvironmentVariable(overrideVariable)))
        return picked;
    if (const std::optional<QString> stored = settings.text(Settings::appearanceKey))
        return appearanceFromRawValue(*stored);
    return std::nullopt;
}

void AppearanceMonitor::setApplicationPalette(const QPalette& palette)
{
    // Covers the change events delivered while setPalette() runs, then restores the flag's former
    // value.
    const QScopedValueRollback setting(isSettingPalette, true);
    QApplication::setPalette(palette);
}

}
