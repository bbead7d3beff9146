/*
 * Implements the clock and timer interfaces on std::chrono's steady clock and QTimer. Each timer
 * holds its QTimer by value, so destroying it also cancels a pending call.
 */
#include "Norvelia/Kit/Clock.h"

#include <QTimer>

namespace Norvelia {

namespace {

class EventLoopTimer final : public Timer {
public:
    EventLoopTimer(Kind kind, std::function<void()> call)
    {
        timer.setSingleShot(kind == Kind::singleShot);
        QObject::connect(&timer, &QTimer::timeout, std::move(call));
    }

    void start(std::chrono::milliseconds interval) override { timer.start(interval); }
    void stop() override { timer.stop(); }
    bool isActive() const override { return timer.isActive(); }

private:
    QTimer timer;
};

}

std::chrono::nanoseconds SteadyClock::now() const
{
    // The conversion to nanoseconds is implicit, which compiles only where it loses no precision.
    return std::chrono::steady_clock::now().time_since_epoch();
}

std::unique_ptr<Timer> SteadyClock::makeTimer(Timer::Kind kind, std::function<void()> call)
{
    return std::make_unique<EventLoopTimer>(kind, std::move(call));
}

}
