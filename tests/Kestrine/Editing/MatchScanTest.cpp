#include "Kestrine/Editing/MatchScan.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

// Scans to the end in stretches of `stretch` places, counting the steps.
struct Scanned {
    MatchScan scan;
    int steps = 0;
};

Scanned scanToEnd(MatchScan scan, QStringView text, qsizetype stretch)
{
    Scanned result{std::move(scan)};
    while (result.scan.scan(text, stretch))
        ++result.steps;
    return result;
}

std::optional<qsizetype> at(qsizetype found)
{
    return found < 0 ? std::nullopt : std::optional<qsizetype>(found);
}

// What a whole-text search answers at once: the same matches, around the end or the start of the text.
std::optional<qsizetype> wholeNext(const QString& text, const QString& needle, qsizetype from)
{
    const qsizetype found = text.indexOf(needle, from, Qt::CaseInsensitive);
    return at(found >= 0 ? found : text.indexOf(needle, 0, Qt::CaseInsensitive));
}

std::optional<qsizetype> wholePrevious(const QString& text, const QString& needle, qsizetype from)
{
    const qsizetype found = from > 0 ? text.lastIndexOf(needle, from - 1, Qt::CaseInsensitive) : -1;
    return at(found >= 0 ? found : text.lastIndexOf(needle, -1, Qt::CaseInsensitive));
}

qsizetype wholeCount(const QString& text, const QString& needle)
{
    qsizetype count = 0;
    for (qsizetype found = text.indexOf(needle, 0, Qt::CaseInsensitive); found >= 0;
         found = text.indexOf(needle, found + needle.size(), Qt::CaseInsensitive))
        ++count;
    return count;
}

// Every search, from every place and in stretches short enough that matches straddle them, finds what the
// whole-text search finds.
TEST(MatchScan, FindsAndCountsWhatTheWholeTextSearchDoesWhateverTheStretch)
{
    const QString text = u"海雾漫过栈桥。Fade in。雾气\n海雾散了。FADE OUT。aaaa"_s;
    const struct {
        const char* row;
        QString needle;
    } cases[] = {
        {"TwoCharacters", u"海雾"_s},
        {"OtherCase", u"fade"_s},
        {"Overlapping", u"aa"_s},
        {"AtTheVeryEnd", u"aaaa"_s},
        {"AtTheVeryStart", u"海雾漫"_s},
        {"NoMatch", u"鲸鱼"_s},
        {"LongerThanTheText", QString(text.size() + 1, u'a')},
        {"Empty", QString()},
    };
    for (const auto& row : cases) {
        for (const qsizetype stretch : {1, 2, 5, 1000}) {
            SCOPED_TRACE(testing::Message() << row.row << " in stretches of " << stretch);
            for (qsizetype from = 0; from <= text.size(); ++from) {
                const std::optional<qsizetype> expectedNext = row.needle.isEmpty() ? std::nullopt : wholeNext(text, row.needle, from);
                const std::optional<qsizetype> expectedPrevious = row.needle.isEmpty() ? std::nullopt : wholePrevious(text, row.needle, from);
                EXPECT_EQ(scanToEnd(MatchScan::nextMatch(row.needle, from), text, stretch).scan.match(), expectedNext)
                    << "next from " << from;
                EXPECT_EQ(scanToEnd(MatchScan::previousMatch(row.needle, from), text, stretch).scan.match(),
                          expectedPrevious)
                    << "previous from " << from;
            }
            const qsizetype expectedCount = row.needle.isEmpty() ? 0 : wholeCount(text, row.needle);
            EXPECT_EQ(scanToEnd(MatchScan::matchCount(row.needle), text, stretch).scan.count(), expectedCount);
        }
    }
}

// Each step looks at a bounded stretch: the steps a scan takes grow with the text, and a match near the start
// ends it early.
TEST(MatchScan, EachStepLooksAtOneStretch)
{
    const QString text = QString(10000, u'甲') + u"尾声"_s;
    EXPECT_EQ(scanToEnd(MatchScan::nextMatch(u"尾声"_s, 0), text, 1000).steps, 10);
    EXPECT_EQ(scanToEnd(MatchScan::matchCount(u"尾声"_s), text, 1000).steps, 10);
    EXPECT_EQ(scanToEnd(MatchScan::nextMatch(u"甲甲"_s, 0), text, 1000).steps, 0);
    // Backwards from the start goes around to the end first.
    const Scanned previous = scanToEnd(MatchScan::previousMatch(u"尾声"_s, 0), text, 1000);
    EXPECT_EQ(previous.steps, 0);
    EXPECT_EQ(previous.scan.match(), text.size() - 2);
}

}
