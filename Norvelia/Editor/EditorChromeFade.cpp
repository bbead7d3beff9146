/*
 * Runs one single-shot timer over two states, plain and dimmed, with chromeDimmedForTyping
 * deciding what the next timeout does. Each edit restarts the timer, and dimming or restoring ends
 * in setChromeOpacity, which puts effects on the two widgets or takes them off.
 */
#include "Norvelia/Editor/EditorChromeFade.h"

#include "Norvelia/Kit/Clock.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

#include <utility>

namespace Norvelia {

EditorChromeFade::EditorChromeFade(QWidget& markerBar, QWidget& footer, Clock& clock,
    const Timings& timings, std::function<bool()> holdsChromeProvider, QObject* parent)
    : QObject(parent)
    , markerBar(&markerBar)
    , footer(&footer)
    , timings(timings)
    , holdsChromeProvider(std::move(holdsChromeProvider))
    , typingFadeTimer(clock.makeTimer(Timer::Kind::singleShot, [this] {
        // The flag is read when the timer fires, so one handler serves both steps.
        if (chromeDimmedForTyping)
            restoreChrome();
        else
            dimChromeForTyping();
    }))
{
}

EditorChromeFade::~EditorChromeFade() = default;

void EditorChromeFade::scheduleChromeFade()
{
    if (holdsChromeProvider())
        return;
    typingFadeTimer->start(chromeDimmedForTyping ? timings.chromeRestoreDelay : timings.chromeDimDelay);
}

void EditorChromeFade::dimChromeForTyping()
{
    // Asked again here because the hold may have begun after the timer was started.
    if (holdsChromeProvider())
        return;
    chromeDimmedForTyping = true;
    setChromeOpacity(0.14, 0.22);
}

void EditorChromeFade::restoreChrome()
{
    typingFadeTimer->stop();
    // Clears the flag and, when nothing was dimmed, leaves the widgets' effects untouched.
    if (!std::exchange(chromeDimmedForTyping, false))
        return;
    setChromeOpacity(1.0, 1.0);
}

void EditorChromeFade::setChromeOpacity(qreal markerBarOpacity, qreal footerOpacity)
{
    const auto apply = [](QWidget* widget, qreal opacity) {
        if (!widget)
            return;
        if (opacity >= 1.0) {
            // Full opacity removes the effect altogether, and Qt deletes it, so the widget paints
            // directly again.
            widget->setGraphicsEffect(nullptr);
            return;
        }
        auto* effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(opacity);
        widget->setGraphicsEffect(effect);
    };
    apply(markerBar, markerBarOpacity);
    apply(footer, footerOpacity);
}

}
