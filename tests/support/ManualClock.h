#pragma once

#include "Norvelia/Kit/Clock.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// A clock that moves only when the test moves it, starting at 1000 s. Moving it on runs the timers that
// fall due meanwhile, each at its own time, the earliest first (and, at one time, in the order they were
// started). With a step per read, each reading of the time moves it on by that step, so that work which
// looks at the time once a unit finds a unit's time gone; a clock that stands still never lets a budget run
// out.
class ManualClock final : public Norvelia::Clock {
public:
    explicit ManualClock(std::chrono::nanoseconds stepPerRead = {})
    {
        state->stepPerRead = stepPerRead;
    }

    std::chrono::nanoseconds now() const override { return state->now += state->stepPerRead; }

    std::unique_ptr<Norvelia::Timer> makeTimer(Norvelia::Timer::Kind kind, std::function<void()> call) override
    {
        auto timer = std::make_unique<ManualTimer>(state, kind, std::move(call));
        state->timers.push_back(timer.get());
        return timer;
    }

    void setStepPerRead(std::chrono::nanoseconds step) { state->stepPerRead = step; }

    // Moves the time on by `step`, running each timer that falls due by then; a call may start timers that
    // fall due within the step as well.
    void advance(std::chrono::nanoseconds step)
    {
        const std::chrono::nanoseconds end = state->now + step;
        while (ManualTimer* next = nextDueBy(end)) {
            state->now = std::max(state->now, next->due);
            if (next->kind == Norvelia::Timer::Kind::repeating)
                next->due += next->interval;
            else
                next->isRunning = false;
            // The call may let go of its timer, so it runs from a copy.
            const std::function<void()> call = next->call;
            call();
        }
        state->now = std::max(state->now, end);
    }

    // Moves the time on without running a timer, for tests that run the repeating ones themselves.
    void skip(std::chrono::nanoseconds step) { state->now += step; }

    // Runs the call of each running repeating timer once, now, leaving the time and their next due times as
    // they are.
    void fireRepeating()
    {
        const std::vector<ManualTimer*> timers = state->timers;
        for (ManualTimer* timer : timers) {
            if (std::ranges::find(state->timers, timer) == state->timers.end() || !timer->isRunning
                || timer->kind != Norvelia::Timer::Kind::repeating)
                continue;
            const std::function<void()> call = timer->call;
            call();
        }
    }

    // The intervals of the repeating timers that run, in the order the timers were made.
    std::vector<std::chrono::milliseconds> repeatingIntervals() const
    {
        std::vector<std::chrono::milliseconds> intervals;
        for (const ManualTimer* timer : state->timers) {
            if (timer->isRunning && timer->kind == Norvelia::Timer::Kind::repeating)
                intervals.push_back(timer->interval);
        }
        return intervals;
    }

    // How many timers run.
    int waiting() const
    {
        return int(std::ranges::count_if(state->timers, [](const ManualTimer* timer) { return timer->isRunning; }));
    }

    // Whether a timer runs that falls due within `step` from now.
    bool isDueWithin(std::chrono::nanoseconds step) const
    {
        return std::ranges::any_of(state->timers,
            [&](const ManualTimer* timer) { return timer->isRunning && timer->due <= state->now + step; });
    }

private:
    struct ManualTimer;
    // Shared with the timers, so that one let go after the clock still finds its list.
    struct State {
        std::chrono::nanoseconds now = std::chrono::seconds(1000);
        std::chrono::nanoseconds stepPerRead {};
        std::vector<ManualTimer*> timers;
        long long starts = 0;
    };
    struct ManualTimer final : Norvelia::Timer {
        ManualTimer(std::shared_ptr<State> state, Kind kind, std::function<void()> call)
            : state(std::move(state))
            , kind(kind)
            , call(std::move(call))
        {
        }
        ~ManualTimer() override { std::erase(state->timers, this); }
        void start(std::chrono::milliseconds newInterval) override
        {
            interval = newInterval;
            due = state->now + newInterval;
            order = state->starts++;
            isRunning = true;
        }
        void stop() override { isRunning = false; }
        bool isActive() const override { return isRunning; }

        std::shared_ptr<State> state;
        const Kind kind;
        const std::function<void()> call;
        std::chrono::milliseconds interval {};
        std::chrono::nanoseconds due {};
        long long order = 0;
        bool isRunning = false;
    };

    ManualTimer* nextDueBy(std::chrono::nanoseconds end) const
    {
        ManualTimer* next = nullptr;
        for (ManualTimer* timer : state->timers) {
            if (!timer->isRunning || timer->due > end)
                continue;
            if (!next || timer->due < next->due || (timer->due == next->due && timer->order < next->order))
                next = timer;
        }
        return next;
    }

    std::shared_ptr<State> state = std::make_shared<State>();
};
