#include "View/IdleSteps.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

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

TEST(IdleStepsTest, AStepWaitingWhenItsOwnerGoesNeverRuns)
{
    auto steps = std::make_unique<IdleSteps>();
    bool hasRun = false;
    steps->post([&hasRun] { hasRun = true; });
    steps.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(hasRun);
}

}
