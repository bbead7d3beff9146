#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

namespace Norvelia {

// The dictation engine's sense of time: seconds on a clock that only moves forward and never reads 0 (0
// means "not set" in the engine). The program's clock counts from the machine's start; tests give their
// own and move it by hand.
using DictationClock = std::function<double()>;

inline double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The engine's repeating tick. The program's ticker is a timer on the main thread; tests fire ticks
// themselves, so no test waits for one.
class DictationTicker {
public:
    virtual ~DictationTicker() = default;
    // Replaces any running tick.
    virtual void start(std::chrono::milliseconds interval, std::function<void()> tick) = 0;
    virtual void stop() = 0;
};

class TimerDictationTicker final : public DictationTicker {
public:
    TimerDictationTicker()
    {
        // A tick may stop the ticker, so it runs from a copy.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (const std::function<void()> current = tick)
                current();
        });
    }

    void start(std::chrono::milliseconds interval, std::function<void()> newTick) override
    {
        tick = std::move(newTick);
        timer.start(interval);
    }

    void stop() override
    {
        timer.stop();
        tick = {};
    }

private:
    QTimer timer;
    std::function<void()> tick;
};

}
