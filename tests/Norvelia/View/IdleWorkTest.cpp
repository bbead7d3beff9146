#include "Norvelia/View/IdleWork.h"

#include "ManualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace Norvelia;

namespace {

// Work of `units` units, each logged as `name`, done while the budget lasts and one unit at least.
std::unique_ptr<IdleWork> countedWork(QString& log, QChar name, int units, IdleTurns& turns)
{
    return std::make_unique<IdleWork>(
        [&log, name, left = units](const SliceBudget& budget) mutable {
            do {
                log += name;
                --left;
            } while (left > 0 && !budget.isSpent());
            return left > 0;
        },
        turns);
}

// Each look at the clock takes a millisecond, so a turn of 8 ms holds 8 units of work, whichever works do
// them. A work that finishes early leaves the rest of the turn to the next; the one the turn left out goes
// first in the next turn, before the one that ran; and each turn is a turn of the event loop of its own.
TEST(IdleWorkTest, TheWorksWaitingShareATurnsBudgetAndTheOneLeftOutGoesFirstNext)
{
    ManualClock clock(1ms);
    IdleTurns turns(clock, 8ms);
    QString log;
    const auto first = countedWork(log, u'a', 3, turns);
    const auto second = countedWork(log, u'b', 20, turns);
    const auto third = countedWork(log, u'c', 2, turns);
    for (const auto& work : {first.get(), second.get(), third.get()})
        work->schedule();
    QStringList perTurn;
    while (second->isScheduled()) {
        ASSERT_LT(perTurn.size(), 10) << "the turns never end";
        QCoreApplication::sendPostedEvents();
        perTurn.append(std::exchange(log, {}));
    }
    EXPECT_EQ(perTurn, (QStringList{u"aaabbbbb"_s, u"ccbbbbbb"_s, u"bbbbbbbb"_s, u"b"_s}));
}

TEST(IdleWorkTest, AWorkCancelledOrGoneNeverRuns)
{
    ManualClock clock;
    IdleTurns turns(clock);
    QString log;
    auto gone = countedWork(log, u'g', 1, turns);
    const auto cancelled = countedWork(log, u'c', 1, turns);
    const auto kept = countedWork(log, u'k', 1, turns);
    for (const auto& work : {gone.get(), cancelled.get(), kept.get()})
        work->schedule();
    gone.reset();
    cancelled->cancel();
    EXPECT_FALSE(cancelled->isScheduled());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(log, u"k"_s);
}

// Steps handed to a scheduler of the test's own run when it runs them, each timed for itself; a step handed
// out before another scheduler was given, or before the work went, does nothing.
TEST(IdleWorkTest, AGivenSchedulerRunsTheStepsAndForgetsThemWithTheWork)
{
    ManualClock clock(1ms);
    QString log;
    IdleTurns turns(clock);
    auto work = countedWork(log, u'w', 20, turns);
    std::vector<std::function<void()>> steps;
    work->setScheduler([&steps](std::function<void()> step) { steps.push_back(std::move(step)); }, clock);
    work->schedule();
    ASSERT_EQ(steps.size(), 1u);
    steps.back()();
    const qsizetype unitsInAStep = IdleTurns::defaultBudget / 1ms;
    EXPECT_EQ(log, QString(unitsInAStep, u'w'));
    ASSERT_EQ(steps.size(), 2u);

    std::vector<std::function<void()>> laterSteps;
    work->setScheduler([&laterSteps](std::function<void()> step) { laterSteps.push_back(std::move(step)); },
                       clock);
    ASSERT_EQ(laterSteps.size(), 1u);
    steps.back()();
    EXPECT_EQ(log.size(), unitsInAStep);
    work.reset();
    laterSteps.back()();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(log.size(), unitsInAStep);
}

}
