#pragma once

#include "Norvelia/View/IdleWork.h"

#include <chrono>

// A clock for the idle work under test: its time moves on by `step` each time it is read, so that a slice
// which looks at its budget once a unit of work finds a unit's time gone. A step of zero stands still: a
// budget never runs out, and slices end only where their length ends them.
class SteppingClock : public Norvelia::WorkClock {
public:
    explicit SteppingClock(std::chrono::nanoseconds step = {})
        : step(step)
    {
    }

    std::chrono::nanoseconds now() const override { return time += step; }

private:
    std::chrono::nanoseconds step;
    mutable std::chrono::nanoseconds time{};
};
