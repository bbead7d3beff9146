#include "Norvelia/View/CaretBlink.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTimerEvent>

namespace Norvelia {

CaretBlink::CaretBlink(QObject* parent)
    : QObject(parent)
{
    connect(QGuiApplication::styleHints(), &QStyleHints::cursorFlashTimeChanged, this, [this] {
        if (running)
            restart();
    });
}

void CaretBlink::restart()
{
    running = true;
    // The flash time is a whole on-and-off period.
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (flashTime > 0)
        timer.start(flashTime / 2, this);
    else
        timer.stop();
    setShown(true);
}

void CaretBlink::stop()
{
    running = false;
    timer.stop();
    setShown(false);
}

void CaretBlink::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == timer.timerId())
        setShown(!shown);
    else
        QObject::timerEvent(event);
}

void CaretBlink::setShown(bool isShown)
{
    if (shown == isShown)
        return;
    shown = isShown;
    emit shownChanged(shown);
}

}
