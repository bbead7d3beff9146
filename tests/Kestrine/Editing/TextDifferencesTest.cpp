/*
 * Checks that textDifferences finds the replacements that turn one text into another, and that
 * these can be applied, undone and used to carry positions across. The usual path is to compare
 * two texts, rebuild the later one with replacedText, and rebuild the earlier one from the result
 * of undoneReplacements. Fixed cases pin down the exact replacements, long texts show how changes
 * are split or merged, and random edits test the round trip.
 */
#include "Kestrine/Editing/TextDifferences.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

// The line number makes each line different from the others, and a mark changes all of them by the
// same text.
QString numberedLines(int count, const QString& mark = {})
{
    QString text;
    for (int line = 0; line < count; ++line)
        text += u"第%1行%2。\n"_s.arg(line).arg(mark);
    return text;
}

struct DifferenceCase {
    const char* name;
    QString before;
    QString after;
    TextReplacements expected;
};

class TextDifferencesCases : public testing::TestWithParam<DifferenceCase> {};

// The exact list is compared first, then applied forwards to the old text and, undone, to the new
// one.
TEST_P(TextDifferencesCases, EachDifferenceIsNarrowedToItsCharacters)
{
    const DifferenceCase& example = GetParam();
    const TextReplacements found = textDifferences(example.before, example.after);
    EXPECT_EQ(found, example.expected);
    EXPECT_EQ(replacedText(example.before, found), example.after);
    EXPECT_EQ(replacedText(example.after, undoneReplacements(found)), example.before);
}

const QString lines = u"甲\n乙\n丙\n丁\n戊\n"_s;
// A character outside the basic plane: U+20000 and U+20001 share their high surrogate.
const QString wide = QString::fromUcs4(U"\U00020000");
const QString otherWide = QString::fromUcs4(U"\U00020001");

// Positions refer to the text before any replacement. In "lineAddedAndLineRemoved" the removed "丁"
// is at 6, its place in the old text, although two units were inserted ahead of it. In the last
// case only the low surrogate differs, yet the whole pair is expected.
INSTANTIATE_TEST_SUITE_P(
    TextDifferences, TextDifferencesCases,
    testing::Values(
        DifferenceCase {"equal", lines, lines, {}},
        DifferenceCase {"oneCharacterInTheMiddle", lines, u"甲\n乙\n两\n丁\n戊\n"_s, {{4, u"丙"_s, u"两"_s}}},
        DifferenceCase {"lineAddedAtTheStart", lines, u"零\n"_s + lines, {{0, {}, u"零\n"_s}}},
        DifferenceCase {"lastLineRemoved", lines, u"甲\n乙\n丙\n丁\n"_s, {{8, u"戊\n"_s, {}}}},
        DifferenceCase {"twoLinesApart", lines, u"甲\n一\n丙\n丁\n五\n"_s, {{2, u"乙"_s, u"一"_s}, {8, u"戊"_s, u"五"_s}}},
        DifferenceCase {"lineAddedAndLineRemoved", lines, u"甲\n新\n乙\n丙\n戊\n"_s, {{2, {}, u"新\n"_s}, {6, u"丁\n"_s, {}}}},
        DifferenceCase {"noLineBreakAtTheEnd", u"甲\n乙"_s, u"甲\n乙丙"_s, {{3, {}, u"丙"_s}}},
        DifferenceCase {"fromEmpty", {}, lines, {{0, {}, lines}}},
        DifferenceCase {"toEmpty", lines, {}, {{0, lines, {}}}},
        DifferenceCase {"surrogatePairKeptWhole", u"甲"_s + wide + u"\n"_s, u"甲"_s + otherWide + u"\n"_s,
                        {{1, wide, otherWide}}}),
    [](const testing::TestParamInfo<DifferenceCase>& info) { return std::string(info.param.name); });

TEST(TextDifferences, FewChangesInALongTextAreFoundWhereverTheyLie)
{
    const QString before = numberedLines(20000);
    // The three changes lie near the start, in the middle and near the end, so a common beginning
    // and end alone cannot separate them.
    QString after = before;
    after.insert(after.indexOf(u"第19990行"_s), u"尾前\n"_s);
    after.replace(u"第10000行"_s, u"第一万行"_s);
    after.insert(after.indexOf(u"第10行"_s), u"头后\n"_s);

    const TextReplacements found = textDifferences(before, after);
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0], (TextReplacement {before.indexOf(u"第10行"_s), {}, u"头后\n"_s}));
    EXPECT_EQ(found[1].inserted, u"一万"_s);
    EXPECT_EQ(found[2].inserted, u"尾前\n"_s);
    EXPECT_EQ(replacedText(before, found), after);
}

TEST(TextDifferences, TextsThatDifferEverywhereAreOneReplacementFromTheFirstDifferenceToTheLast)
{
    const QString before = numberedLines(5000, u"甲"_s);
    const QString after = numberedLines(5000, u"乙"_s);
    const TextReplacements found = textDifferences(before, after);
    // Each of the 5000 lines differs by one character, and a single replacement is expected
    // instead of 5000. It still leaves out the common "第0行" at the start and "。\n" at the end.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front().position, before.indexOf(u"甲"_s));
    EXPECT_EQ(found.front().removedRange().end(), before.lastIndexOf(u"甲"_s) + 1);
    EXPECT_EQ(replacedText(before, found), after);
}

TEST(TextDifferences, RandomLineEditsAreUndoneAndRedoneExactly)
{
    // The fixed seed gives the same texts on every run, so a failing round number can be
    // reproduced. Few and partly empty words make repeated lines likely, where more than one
    // alignment is possible.
    QRandomGenerator random(46);
    const QStringList words {u"甲"_s, u"乙乙"_s, u"丙"_s, {}, u"丁。"_s, wide};
    for (int round = 0; round < 300; ++round) {
        QStringList beforeLines;
        for (int line = int(random.bounded(30)); line > 0; --line)
            beforeLines << words[random.bounded(int(words.size()))];
        QStringList afterLines = beforeLines;
        for (int edit = int(random.bounded(6)); edit > 0; --edit) {
            const int at = int(random.bounded(int(afterLines.size()) + 1));
            // An index equal to the size can only be an insertion, as there is no line to remove
            // there. This also covers an empty list.
            if (random.bounded(2) == 0 || at == afterLines.size())
                afterLines.insert(at, words[random.bounded(int(words.size()))]);
            else
                afterLines.removeAt(at);
        }
        const QString before = beforeLines.join(u'\n');
        const QString after = afterLines.join(u'\n');
        const TextReplacements found = textDifferences(before, after);
        ASSERT_EQ(replacedText(before, found), after) << round;
        ASSERT_EQ(replacedText(after, undoneReplacements(found)), before) << round;
        // The comparison is strict, so at least one unchanged unit must lie between two
        // neighbouring replacements; touching ones have to be merged.
        for (qsizetype index = 1; index < found.size(); ++index)
            ASSERT_GT(found[index].position, found[index - 1].removedRange().end()) << round;
    }
}

TEST(TextReplacements, PositionsFollowEveryReplacement)
{
    // "甲乙丙丁戊" with 乙 replaced by three characters and 丁 removed.
    const TextReplacements replacements {{1, u"乙"_s, u"一二三"_s}, {3, u"丁"_s, {}}};
    struct Row {
        qsizetype before;
        qsizetype after;
    };
    // A position at the start of replaced text stays there, and later ones shift by the sum of the
    // changes before them. Position 4 gains two units and loses one, which gives 5, the same as
    // position 3, where the removed text began.
    for (const Row row : {Row {0, 0}, Row {1, 1}, Row {2, 4}, Row {3, 5}, Row {4, 5}, Row {5, 6}})
        EXPECT_EQ(followedPosition(row.before, replacements), row.after) << row.before;
    EXPECT_EQ(followedSelection({0, 5}, replacements), (TextRange {0, 6}));
}

}
