#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace Norvelia {

// A timer made by a clock. Started, it runs its call once the interval has passed: once (single shot) or
// after every interval until stopped (repeating). Starting it again begins the interval anew.
class Timer {
public:
    enum class Kind { singleShot, repeating };

    virtual ~Timer() = default;
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// The program's sense of time: the time now, and the timers that wait on it. The program runs on the
// machine's steady clock and the event loop's timers; tests move a clock of their own by hand, so no test
// waits for time to pass. Main thread only.
class Clock {
public:
    virtual ~Clock() = default;

    // The time on a clock that only moves forward and never reads 0.
    virtual std::chrono::nanoseconds now() const = 0;
    // now() in seconds.
    double seconds() const { return std::chrono::duration<double>(now()).count(); }

    // A stopped timer that runs `call`. It belongs to the caller, who lets go of it before the clock and
    // before anything the call touches: a timer let go never runs its call.
    virtual std::unique_ptr<Timer> makeTimer(Timer::Kind kind, std::function<void()> call) = 0;
};

// The machine's steady clock, with timers on the calling thread's event loop.
class SteadyClock final : public Clock {
public:
    std::chrono::nanoseconds now() const override;
    std::unique_ptr<Timer> makeTimer(Timer::Kind kind, std::function<void()> call) override;
};

}
