/*
 * Checks which lines need new styling after a change, by comparing the script indexes of the text
 * before and after it. The edited range is passed along because a line can be edited and still
 * compare equal. Two helpers are checked on their own: the one that merges successive edits into
 * one range, and the one that maps a position to its line.
 */
#include "Norvelia/View/RestyleSpan.h"

#include "Kestrine/Screenplay/ScriptIndex.h"
#include "KestrinePrinters.h"

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;
using RestyleSpan::LineSpan;

namespace {

// Six lines, numbered 0 to 5. Spans are half-open, so {3, 4} is the dialogue line alone and {6, 6}
// is empty.
const QString before = u"! 内 码头 - 夜\n\n@沈默\n# 有人吗？\n\n+ 海雾。"_s;

LineSpan spanBetween(const QString& first, const QString& second, std::optional<TextRange> edited)
{
    return RestyleSpan::changedLines(ScriptIndex(first).lines(), ScriptIndex(second).lines(), edited);
}

LineSpan spanAfter(const QString& after, std::optional<TextRange> edited)
{
    return spanBetween(before, after, edited);
}

TEST(RestyleSpan, TypingInsideALineChangesThatLineOnly)
{
    QString after = before;
    after.insert(before.indexOf(u"有人"_s), u"喂，"_s);
    EXPECT_EQ(spanAfter(after, TextRange{before.indexOf(u"有人"_s), 2}), (LineSpan{3, 4}));
}

TEST(RestyleSpan, LinesAfterAnInsertedLineOnlyMoved)
{
    QString after = before;
    const qsizetype end = before.indexOf(u"\n"_s, before.indexOf(u"有人"_s));
    after.insert(end, u"\n# 回答我。"_s);
    EXPECT_EQ(spanAfter(after, TextRange{end, 7}), (LineSpan{3, 5}));
}

TEST(RestyleSpan, LinesWhoseRoleChangedAreRestyledBeyondTheEdit)
{
    // A cue put above two unmarked lines turns both into dialogue.
    const QString unmarked = u"! 内 码头 - 夜\n\n有人吗？\n喂？\n\n+ 海雾。"_s;
    QString after = unmarked;
    const qsizetype cue = unmarked.indexOf(u"有人"_s);
    after.insert(cue, u"@沈默\n"_s);
    EXPECT_EQ(spanBetween(unmarked, after, TextRange{cue, 4}), (LineSpan{2, 5}));
    EXPECT_EQ(ScriptIndex(after).lines()[4].role, LineRole::dialogue);
}

TEST(RestyleSpan, WithoutAnEditedRangeOnlyTheDifferingLinesCount)
{
    QString after = before;
    after.replace(u"海雾"_s, u"汽笛"_s);
    EXPECT_EQ(spanAfter(after, std::nullopt), (LineSpan{5, 6}));
    EXPECT_EQ(spanAfter(before, std::nullopt), (LineSpan{6, 6}));
}

TEST(RestyleSpan, EditedLinesAreRestyledEvenWhenTheyLookAlike)
{
    // The same character typed over itself leaves the line as it was.
    EXPECT_EQ(spanAfter(before, TextRange{before.indexOf(u"有人"_s), 1}), (LineSpan{3, 4}));
}

// The earlier range is first moved by the length change, then joined with the new one: 40 to 42
// becomes 43 to 45 after three characters at 10, and the union 10 to 45 is {10, 35}. A deletion
// inside does not shrink the range.
TEST(RestyleSpan, EditedRangeGrowsWithEveryEdit)
{
    struct Row {
        const char* name;
        std::optional<TextRange> edited;
        TextRange changed;
        qsizetype lengthChange;
        TextRange widened;
    };
    const Row rows[] = {
        {"FirstEdit", std::nullopt, {40, 1}, 1, {40, 1}},
        {"TypingOnward", TextRange{40, 1}, {41, 1}, 1, {40, 2}},
        {"EditBeforeShiftsTheEarlierOne", TextRange{40, 2}, {10, 3}, 3, {10, 35}},
        {"DeletionInside", TextRange{40, 5}, {42, 0}, -2, {40, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RestyleSpan::widenedEditedRange(row.edited, row.changed, row.lengthChange, 100), row.widened);
    }
    // The last argument caps the end: 45 moved by 1 would be 46, past a text of 45.
    EXPECT_EQ(RestyleSpan::widenedEditedRange(TextRange{40, 5}, TextRange{44, 1}, 1, 45), (TextRange{40, 5}));
}

TEST(RestyleSpan, PositionsFallInTheLastLineStartingAtOrBeforeThem)
{
    const QList<ScriptLine> lines = ScriptIndex(u"甲\n乙\n"_s).lines();
    EXPECT_EQ(RestyleSpan::lineIndexAt({}, 0), std::nullopt);
    EXPECT_EQ(RestyleSpan::lineIndexAt(lines, 0), 0);
    EXPECT_EQ(RestyleSpan::lineIndexAt(lines, 1), 0);
    EXPECT_EQ(RestyleSpan::lineIndexAt(lines, 2), 1);
    // The end of a text that ends with a line break is its last, empty line.
    EXPECT_EQ(RestyleSpan::lineIndexAt(lines, 4), 2);
    EXPECT_EQ(RestyleSpan::lineIndexAt(lines, -1), 0);
}

}
