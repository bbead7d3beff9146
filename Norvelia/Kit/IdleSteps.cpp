/*
 * Queues closures as custom Qt events and runs each one when the event loop delivers it. event()
 * runs a step at once unless a hold is on; then the step goes to heldSteps, and after a paint the
 * held steps are posted again in order.
 */
#include "Norvelia/Kit/IdleSteps.h"

#include "Norvelia/Kit/AfterFirstPaint.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

namespace Norvelia {

namespace {

const QEvent::Type stepType = QEvent::Type(QEvent::registerEventType());

class StepEvent : public QEvent {
public:
    explicit StepEvent(std::function<void()> step)
        : QEvent(stepType)
        , step(std::move(step))
    {
    }

    std::function<void()> step;
};

// Set by holdAllUntilNextPaint until that paint.
bool isHoldingAll = false;

}

void IdleSteps::post(std::function<void()> step)
{
    QCoreApplication::postEvent(this, new StepEvent(std::move(step)), Qt::LowEventPriority - 1);
}

bool IdleSteps::event(QEvent* event)
{
    if (event->type() != stepType)
        return QObject::event(event);
    std::function<void()> step = std::move(static_cast<StepEvent*>(event)->step);
    // While older steps are held, newer ones join them, so the order of posting is kept.
    if (!heldSteps.empty() || isHoldingAll) {
        holdUntilPainted(std::move(step));
        return true;
    }
    // The step may end this object's owner, and with it this object: nothing of it is used after.
    step();
    return true;
}

void IdleSteps::holdAllUntilNextPaint()
{
    isHoldingAll = true;
    runAfterFirstPaint(*QCoreApplication::instance(), [] { isHoldingAll = false; });
}

void IdleSteps::holdUntilPainted(std::function<void()> step)
{
    heldSteps.push_back(std::move(step));
    // Only the first held step asks for the paint callback; it serves the whole list.
    if (heldSteps.size() > 1)
        return;
    runAfterFirstPaint(*this, [this] {
        isHoldingAll = false;
        for (std::function<void()>& held : std::exchange(heldSteps, {}))
            post(std::move(held));
    });
}

}
