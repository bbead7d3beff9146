/*
 * Runs background work in timed slices. schedule queues a work for the shared turn or hands a
 * guarded step to its own scheduler; both end in runSlice, which schedules again while the slice
 * reports work left. A work has at most one request waiting.
 */
#include "Norvelia/View/IdleWork.h"

#include <utility>

namespace Norvelia {

SliceBudget::SliceBudget(const Clock& clock, std::chrono::nanoseconds length)
    : clock(&clock)
    , deadline(clock.now() + length)
{
}

const SliceBudget& SliceBudget::unbounded()
{
    static const SliceBudget budget;
    return budget;
}

SliceBudget SliceBudget::renewed(std::chrono::nanoseconds length) const
{
    return clock ? SliceBudget(*clock, length) : SliceBudget();
}

bool SliceBudget::isSpent() const
{
    return clock && clock->now() >= deadline;
}

IdleTurns::IdleTurns(Clock& clock, std::chrono::nanoseconds budget)
    : turnClock(clock)
    , budget(budget)
{
}

void IdleTurns::enqueue(IdleWork* work)
{
    waiting.append(work);
    if (std::exchange(isTurnPosted, true))
        return;
    steps.post([this] { runTurn(); });
}

void IdleTurns::remove(IdleWork* work)
{
    waiting.removeOne(work);
}

void IdleTurns::runTurn()
{
    // Cleared before the slices run, so that a work enqueued by one of them posts the next turn,
    // and the check at the end then posts no second.
    isTurnPosted = false;
    const SliceBudget turn(turnClock, budget);
    // Each work that waited when the turn began gets one slice at most; one that asks again goes last.
    for (qsizetype count = waiting.size(), ran = 0; count > 0 && !waiting.isEmpty(); --count, ++ran) {
        // The first slice runs even when the budget is already spent, so every turn with work
        // waiting makes progress.
        if (ran > 0 && turn.isSpent())
            break;
        waiting.takeFirst()->runSlice(turn);
    }
    if (!waiting.isEmpty() && !std::exchange(isTurnPosted, true))
        steps.post([this] { runTurn(); });
}

IdleWork::IdleWork(Slice slice, IdleTurns& turns)
    : slice(std::move(slice))
    , turns(turns)
{
}

IdleWork::~IdleWork()
{
    turns.remove(this);
}

void IdleWork::setScheduler(Scheduler stepScheduler, const Clock& clock)
{
    // Read before cancel(), which clears it.
    const bool wasWaiting = isWaiting;
    cancel();
    scheduler = std::move(stepScheduler);
    stepClock = &clock;
    if (wasWaiting)
        schedule();
}

void IdleWork::schedule()
{
    if (std::exchange(isWaiting, true))
        return;
    if (!scheduler) {
        turns.enqueue(this);
        return;
    }
    scheduler([this, alive = std::weak_ptr<int>(life), stepToken = token] {
        // Expiry is tested first, since reading `token` needs a work that still exists.
        if (alive.expired() || stepToken != token)
            return;
        runSlice(SliceBudget(*stepClock, IdleTurns::defaultBudget));
    });
}

void IdleWork::runNow(const SliceBudget& budget)
{
    cancel();
    runSlice(budget);
}

void IdleWork::cancel()
{
    isWaiting = false;
    ++token;
    turns.remove(this);
}

void IdleWork::runSlice(const SliceBudget& budget)
{
    // Cleared first, so that the slice may itself call schedule(); the call below then does
    // nothing.
    isWaiting = false;
    const std::weak_ptr<int> alive = life;
    const bool isWorkLeft = slice(budget);
    if (!alive.expired() && isWorkLeft)
        schedule();
}

}
