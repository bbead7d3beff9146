#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace Norvelia {

// Runs a call once, after a delay, on the main thread. The program's delays are Qt's single-shot timers;
// tests put in delays of their own and move time on by hand, so no test waits for a delay to pass.
class Delays {
public:
    virtual ~Delays() = default;
    // Runs call after delay, unless context is destroyed first.
    virtual void runAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> call) = 0;
};

class TimerDelays final : public Delays {
public:
    void runAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> call) override
    {
        QTimer::singleShot(delay, context, std::move(call));
    }
};

}
