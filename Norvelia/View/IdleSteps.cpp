#include "View/IdleSteps.h"

#include <QCoreApplication>
#include <QEvent>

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

}

void IdleSteps::post(std::function<void()> step)
{
    QCoreApplication::postEvent(this, new StepEvent(std::move(step)), Qt::LowEventPriority - 1);
}

bool IdleSteps::event(QEvent* event)
{
    if (event->type() != stepType)
        return QObject::event(event);
    // The step may end this object's owner, and with it this object: nothing of it is used after.
    const std::function<void()> step = std::move(static_cast<StepEvent*>(event)->step);
    step();
    return true;
}

}
