#pragma once

// An editor clock that moves only when the test moves it: its pauses end, in the order of their ends, as
// advance() passes them.

#include "Norvelia/Editor/EditorClock.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace EditorWindowTestSupport {

class ManualEditorClock final : public Norvelia::EditorClock {
public:
    double seconds() const override { return 1000 + std::chrono::duration<double>(state->now).count(); }

    std::unique_ptr<Norvelia::EditorTimer> makeTimer(std::function<void()> timeout) override
    {
        auto timer = std::make_unique<Timer>(state, std::move(timeout));
        state->timers.push_back(timer.get());
        return timer;
    }

    // Moves the clock on; each pause that ends meanwhile calls its handler, the earliest end first, with the
    // clock at that end. A pause its handler starts again ends later as well when it falls within.
    void advance(std::chrono::milliseconds step)
    {
        const std::chrono::milliseconds until = state->now + step;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* timer : state->timers) {
                if (timer->isActive() && timer->end <= until && (!next || timer->end < next->end))
                    next = timer;
            }
            if (!next)
                break;
            state->now = next->end;
            next->isRunning = false;
            // The handler may let go of its timer, so it runs from a copy.
            const std::function<void()> timeout = next->timeout;
            timeout();
        }
        state->now = until;
    }

    // Whether a pause is running that ends within `step` from now.
    bool endsWithin(std::chrono::milliseconds step) const
    {
        return std::any_of(state->timers.cbegin(), state->timers.cend(),
            [&](const Timer* timer) { return timer->isActive() && timer->end <= state->now + step; });
    }

private:
    struct Timer;
    struct State {
        std::chrono::milliseconds now {0};
        std::vector<Timer*> timers;
    };
    struct Timer final : Norvelia::EditorTimer {
        Timer(std::shared_ptr<State> state, std::function<void()> timeout)
            : state(std::move(state))
            , timeout(std::move(timeout))
        {
        }
        ~Timer() override { std::erase(state->timers, this); }
        void start(std::chrono::milliseconds delay) override
        {
            end = state->now + delay;
            isRunning = true;
        }
        void stop() override { isRunning = false; }
        bool isActive() const override { return isRunning; }

        std::shared_ptr<State> state;
        std::function<void()> timeout;
        std::chrono::milliseconds end {0};
        bool isRunning = false;
    };

    std::shared_ptr<State> state = std::make_shared<State>();
};

}
