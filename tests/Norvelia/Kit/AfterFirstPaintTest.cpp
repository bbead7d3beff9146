/*
 * Checks that runAfterFirstPaint holds its work back until a window has painted, runs it a single
 * time however many paints follow, and drops it when the context object is destroyed first.
 */
#include "../Document/DocumentTestSupport.h"
#include "Norvelia/Kit/AfterFirstPaint.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace DocumentTestSupport;

namespace {

TEST(AfterFirstPaintTest, TheWorkWaitsForAPaintAndRunsOnce)
{
    QObject context;
    int runs = 0;
    runAfterFirstPaint(context, [&runs] { ++runs; });
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0) << "nothing painted yet";

    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(waitUntil([&runs] { return runs == 1; }));

    QWidget second;
    second.show();
    window.repaint();
    second.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST(AfterFirstPaintTest, NothingRunsOnceTheContextIsGone)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto context = std::make_unique<QObject>();
    int runs = 0;
    runAfterFirstPaint(*context, [&runs] { ++runs; });
    // repaint() paints at once, so the context goes between the paint and the next turn of the
    // event loop, and the work must not run after that.
    window.repaint();
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

}
