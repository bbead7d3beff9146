/*
 * Flips one caret between shown and hidden on a repeating timer. The timer, restart and stop all
 * go through setShown, which signals only real changes.
 */
#include "Norvelia/View/CaretBlink.h"

#include "Norvelia/Kit/Clock.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace Norvelia {

CaretBlink::CaretBlink(Clock& clock, QObject* parent)
    : QObject(parent)
    , phase(clock.makeTimer(Timer::Kind::repeating, [this] { setShown(!shown); }))
{
    // A stopped caret ignores the change, as restart reads the rate afresh.
    connect(QGuiApplication::styleHints(), &QStyleHints::cursorFlashTimeChanged, this, [this] {
        if (running)
            restart();
    });
}

CaretBlink::~CaretBlink() = default;

void CaretBlink::restart()
{
    running = true;
    // The flash time is a whole on-and-off period.
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    // A flash time of 1000 gives phases of 500 ms.
    if (flashTime > 0)
        phase->start(std::chrono::milliseconds(flashTime / 2));
    else
        phase->stop();
    setShown(true);
}

void CaretBlink::stop()
{
    running = false;
    phase->stop();
    setShown(false);
}

void CaretBlink::setShown(bool isShown)
{
    if (shown == isShown)
        return;
    shown = isShown;
    emit shownChanged(shown);
}

}
