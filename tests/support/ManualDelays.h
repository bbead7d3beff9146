#pragma once

#include "Norvelia/Kit/Delays.h"

#include <QPointer>

#include <algorithm>
#include <vector>

// Delays on a time of the test's own: nothing runs until the test moves the time on.
class ManualDelays final : public Norvelia::Delays {
public:
    void runAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> call) override
    {
        pending.push_back({now + delay, nextOrder++, context, std::move(call)});
    }

    // Moves the time on by step, running each call that falls due by then at its own time, in the order
    // they fall due (and, at one time, the order they were asked for); calls that these calls ask for run too
    // when they fall due within the step.
    void advance(std::chrono::milliseconds step)
    {
        const std::chrono::milliseconds end = now + step;
        for (;;) {
            const auto next = std::min_element(pending.begin(), pending.end(), [](const Call& a, const Call& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            if (next == pending.end() || next->due > end)
                break;
            Call call = std::move(*next);
            pending.erase(next);
            now = call.due;
            if (call.context)
                call.run();
        }
        now = end;
    }

    // How many calls wait for their time.
    int waiting() const { return int(pending.size()); }

    std::chrono::milliseconds now {0};

private:
    struct Call {
        std::chrono::milliseconds due;
        int order;
        QPointer<QObject> context;
        std::function<void()> run;
    };
    std::vector<Call> pending;
    int nextOrder = 0;
};
