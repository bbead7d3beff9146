#include "Norvelia/Kit/AppearanceMonitor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>

namespace Norvelia {

AppearanceMonitor& AppearanceMonitor::shared()
{
    static QPointer<AppearanceMonitor> monitor;
    if (!monitor)
        monitor = new AppearanceMonitor(Settings(), QCoreApplication::instance());
    return *monitor;
}

AppearanceMonitor::AppearanceMonitor(Settings settings, QObject* parent)
    : QObject(parent)
    , settings(std::move(settings))
{
    current = pickedAppearance().value_or(appearanceOfPalette(QGuiApplication::palette()));
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

void AppearanceMonitor::refresh()
{
    const Appearance appearance = pickedAppearance().value_or(appearanceOfPalette(QGuiApplication::palette()));
    if (appearance == current)
        return;
    current = appearance;
    emit appearanceChanged(current);
}

bool AppearanceMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        refresh();
    return QObject::eventFilter(watched, event);
}

std::optional<Appearance> AppearanceMonitor::pickedAppearance() const
{
    if (const std::optional<Appearance> picked = appearanceFromRawValue(qEnvironmentVariable(overrideVariable)))
        return picked;
    if (const std::optional<QString> stored = settings.text(Settings::appearanceKey))
        return appearanceFromRawValue(*stored);
    return std::nullopt;
}

Appearance appearanceOfPalette(const QPalette& palette)
{
    const bool isDark = palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF();
    return isDark ? Appearance::dark : Appearance::light;
}

}
