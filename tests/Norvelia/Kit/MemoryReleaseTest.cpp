/*
 * Checks that closing a text at or above a set length asks for a release, which runs as a callback
 * on a later turn of the event loop. Requests made before that turn are merged, and destroying the
 * object drops one still waiting. The tests turn the queue by hand with sendPostedEvents, so a
 * release cannot run between two closes.
 */
#include "Norvelia/Kit/MemoryRelease.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QStringList>

#include <vector>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

constexpr qsizetype longText = 1000;

// Closing a long text asks for one release, on the idle turn after the work already waiting; a short text
// asks for none, and asks before the turn share one release.
TEST(MemoryReleaseTest, ALongTextClosedAsksForOneReleaseOnTheNextIdleTurn)
{
    struct Case {
        const char* name;
        std::vector<qsizetype> closedLengths;
        int releases;
    };
    // The limit itself counts as long: with longText at 1000, a length of 999 gives no release and
    // 1000 gives one.
    const std::vector<Case> cases = {
        {"a short text", {longText - 1}, 0},
        {"no text", {0}, 0},
        {"a long text", {longText}, 1},
        {"two long texts closed in one turn", {longText, longText * 3}, 1},
        {"a short and a long text", {12, longText + 1}, 1},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QStringList order;
        MemoryRelease release([&] { order.append(u"release"_s); }, longText);
        QObject receiver;
        // Queued before any text is closed, so it must come first; it also leaves order.first()
        // something to return where no release is expected.
        QMetaObject::invokeMethod(&receiver, [&] { order.append(u"waiting work"_s); }, Qt::QueuedConnection);

        for (const qsizetype length : testCase.closedLengths)
            release.noteClosedText(length);
        EXPECT_TRUE(order.isEmpty());
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(order.count(u"release"_s), testCase.releases);
        EXPECT_EQ(order.first(), u"waiting work"_s);
    }
}

TEST(MemoryReleaseTest, EachTurnAfterALongTextReleasesAgain)
{
    int releases = 0;
    MemoryRelease release([&] { ++releases; }, longText);
    release.noteClosedText(longText);
    QCoreApplication::sendPostedEvents();
    // The first release has already run, so this close must post a new one.
    release.noteClosedText(longText);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(releases, 2);
}

TEST(MemoryReleaseTest, AReleaseWaitingWhenItGoesNeverRuns)
{
    int releases = 0;
    {
        MemoryRelease release([&] { ++releases; }, longText);
        release.noteClosedText(longText);
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(releases, 0);
}

}
