#pragma once

#include "Norvelia/Kit/Clock.h"
#include "Norvelia/Kit/IdleSteps.h"

#include <QList>

#include <chrono>
#include <functional>
#include <memory>

namespace Norvelia {

// How long a slice of idle work may go on. A slice checks it between units of its work and stops once it is
// spent, after one unit at least, so that it always gets on.
class SliceBudget {
public:
    SliceBudget(const Clock& clock, std::chrono::nanoseconds length);

    // Never spent: the slice goes on to its own end (a number of characters).
    static const SliceBudget& unbounded();

    bool isSpent() const;
    bool isUnbounded() const { return clock == nullptr; }
    // A budget of `length` from now on the same clock; an unbounded one stays unbounded.
    SliceBudget renewed(std::chrono::nanoseconds length) const;

private:
    SliceBudget() = default;

    const Clock* clock = nullptr;
    std::chrono::nanoseconds deadline{};
};

class IdleWork;

// The main thread's idle turns. One step waits in the event loop at a time, below every event waiting
// (IdleSteps); it runs a slice of each work that asked for one, in the order they asked, under one budget,
// so that the event loop is away for about the budget however many works wait. A work the budget leaves out
// goes first in the next turn. The program makes one set and hands it to its views; tests make their own.
class IdleTurns {
public:
    // Short enough that a key waiting behind a turn, and the paint that comes with the turn, are answered
    // within a frame.
    static constexpr std::chrono::milliseconds defaultBudget{5};

    // The budget is measured on `clock`, which outlives the turns.
    explicit IdleTurns(Clock& clock, std::chrono::nanoseconds budget = defaultBudget);
    IdleTurns(const IdleTurns&) = delete;
    IdleTurns& operator=(const IdleTurns&) = delete;

    // The main thread's clock, which the views that work in these turns also blink and fade on.
    Clock& clock() const { return turnClock; }

private:
    friend class IdleWork;

    void enqueue(IdleWork* work);
    void remove(IdleWork* work);
    void runTurn();

    Clock& turnClock;
    std::chrono::nanoseconds budget;
    QList<IdleWork*> waiting;
    bool isTurnPosted = false;
    IdleSteps steps;
};

// Work done a slice at a time on the main thread's idle time: schedule() asks for a slice, and while the
// slice says that work remains the next is asked for. Slices run in the idle turns the work is given, or in
// the steps of a scheduler given instead, each step then timed on its own. A slice asked for when the work goes, or when
// it is cancelled, never runs.
class IdleWork {
public:
    // Runs `step` once the main thread has nothing else to do.
    using Scheduler = std::function<void(std::function<void()> step)>;
    // Does a slice of the work within the budget; true while some remains.
    using Slice = std::function<bool(const SliceBudget& budget)>;

    IdleWork(Slice slice, IdleTurns& turns);
    ~IdleWork();
    IdleWork(const IdleWork&) = delete;
    IdleWork& operator=(const IdleWork&) = delete;

    // Hands the steps to `scheduler`, each a slice timed on `clock` for the default budget; a step handed
    // out before does nothing. A slice asked for before is asked for again.
    void setScheduler(Scheduler scheduler, const Clock& clock);

    // Asks for a slice, unless one is asked for already.
    void schedule();
    // Runs a slice at once within `budget`, in place of one asked for, and asks for the next while work
    // remains.
    void runNow(const SliceBudget& budget);
    // Forgets the slice asked for.
    void cancel();
    bool isScheduled() const { return isWaiting; }

private:
    friend class IdleTurns;

    void runSlice(const SliceBudget& budget);

    Slice slice;
    IdleTurns& turns;
    Scheduler scheduler;
    const Clock* stepClock = nullptr;
    bool isWaiting = false;
    // Counts schedulers and cancellations: a step handed out under an earlier count does nothing.
    int token = 0;
    // Gone with the work: a slice that ends its owner leaves nothing of the work to touch.
    std::shared_ptr<int> life = std::make_shared<int>();
};

}
