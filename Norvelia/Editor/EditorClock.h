#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace Norvelia {

// One pause of the editor window: started, it calls its handler once when the delay has passed; starting it
// again begins the pause anew.
class EditorTimer {
public:
    virtual ~EditorTimer() = default;
    virtual void start(std::chrono::milliseconds delay) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// The editor window's sense of time: the pauses of the re-parse, the chrome fade and the footer notes, and
// the seconds that voice writing compares. The program's clock runs on the event loop; tests move their own
// by hand, so no test waits for a pause to end.
class EditorClock {
public:
    virtual ~EditorClock() = default;
    // Seconds on a clock that only moves forward and never reads 0.
    virtual double seconds() const = 0;
    // A pause that calls `timeout` at its end; it belongs to the caller, who lets go of it before the clock.
    virtual std::unique_ptr<EditorTimer> makeTimer(std::function<void()> timeout) = 0;
};

// The program's clock: the machine's steady clock and single-shot timers of the calling thread.
class SteadyEditorClock final : public EditorClock {
public:
    double seconds() const override;
    std::unique_ptr<EditorTimer> makeTimer(std::function<void()> timeout) override;
};

}
