#include "Norvelia/Kit/IdleSteps.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

class PaintRecorder : public QWidget {
public:
    explicit PaintRecorder(QStringList& order)
        : order(order)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override { order.append(u"paint"_s); }

private:
    QStringList& order;
};

// A slice of background work waiting when a key asks for a paint must not hold the paint back, and work
// cut into slices gives the event loop a turn between them.
TEST(IdleStepsTest, AStepRunsAfterAPaintAskedForLaterAndOnePerTurn)
{
    QStringList order;
    PaintRecorder widget(order);
    widget.resize(100, 100);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QCoreApplication::processEvents();
    order.clear();

    IdleSteps steps;
    steps.post([&] {
        order.append(u"first step"_s);
        steps.post([&] { order.append(u"second step"_s); });
    });
    widget.update();
    QMetaObject::invokeMethod(&widget, [&] { order.append(u"queued call"_s); }, Qt::QueuedConnection);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(order, (QStringList{u"queued call"_s, u"paint"_s, u"first step"_s}));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(order.last(), u"second step"_s);
}

// At the program's start the first window has no paint pending until the window system exposes it: the work
// posted while it waits, and posted after, runs in its order once it has painted. Later, a window that is
// shown but not exposed (on another workspace) holds nothing back.
TEST(IdleStepsTest, StepsWaitForTheFirstPaintOfTheWindowShownAtTheStartOnly)
{
    QStringList order;
    IdleSteps steps;
    PaintRecorder widget(order);
    widget.resize(100, 100);
    IdleSteps::holdAllUntilNextPaint();
    widget.show();
    ASSERT_FALSE(widget.windowHandle()->isExposed());
    steps.post([&] { order.append(u"first step"_s); });
    QCoreApplication::sendPostedEvents();
    steps.post([&] { order.append(u"second step"_s); });
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(order, QStringList {});

    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (QStringList {u"paint"_s, u"first step"_s, u"second step"_s}));

    PaintRecorder another(order);
    another.show();
    ASSERT_FALSE(another.windowHandle()->isExposed());
    steps.post([&] { order.append(u"third step"_s); });
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(order.last(), u"third step"_s);
}

TEST(IdleStepsTest, AStepWaitingWhenItsOwnerGoesNeverRuns)
{
    auto steps = std::make_unique<IdleSteps>();
    bool hasRun = false;
    steps->post([&hasRun] { hasRun = true; });
    steps.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(hasRun);

    QStringList order;
    PaintRecorder widget(order);
    IdleSteps::holdAllUntilNextPaint();
    widget.show();
    steps = std::make_unique<IdleSteps>();
    steps->post([&hasRun] { hasRun = true; });
    QCoreApplication::sendPostedEvents();
    steps.reset();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !order.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(hasRun) << "nor one held for a window's first paint";
}

}
