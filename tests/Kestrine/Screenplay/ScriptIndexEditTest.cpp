/*
 * Checks that an index brought up to date from a text edit equals an index built from the whole
 * edited text. A table of single edits goes through a helper that builds the old index and the
 * full one, runs both update forms and compares the results field by field. A second test chains
 * random edits, each result being the start of the next, so an error left behind by one update can
 * still show up later. Positions and lengths are UTF-16 units, as QString counts them.
 */
#include "Kestrine/Screenplay/ScriptIndex.h"

#include "KestrinePrinters.h"

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

// The range must lie inside the text: QString::replace cuts an overlong removal at the end, while
// the same numbers go unchanged to afterEdit, and the two would then describe different edits.
struct Edit {
    qsizetype position = 0;
    qsizetype removed = 0;
    QString inserted;

    QString appliedTo(const QString& text) const
    {
        QString result = text;
        return result.replace(position, removed, inserted);
    }
};

// EXPECT rather than ASSERT, so one run shows each field that differs; a caller that has to stop
// must ask for failures itself.
void expectSameIndex(const ScriptIndex& actual, const ScriptIndex& expected)
{
    EXPECT_EQ(actual.source(), expected.source());
    EXPECT_EQ(actual.lines(), expected.lines());
    EXPECT_EQ(actual.metadata(), expected.metadata());
    EXPECT_EQ(actual.scenes(), expected.scenes());
    EXPECT_EQ(actual.characters(), expected.characters());
    EXPECT_EQ(actual.characterLocations(), expected.characterLocations());
    EXPECT_EQ(actual.characterAppearances(), expected.characterAppearances());
    EXPECT_EQ(actual.noteRanges(), expected.noteRanges());
    EXPECT_EQ(actual.characterCount(), expected.characterCount());
}

// Both forms of the update: with the edit given, and with the edit found by comparing the texts.
void expectUpdateMatchesFullBuild(const QString& before, const Edit& edit)
{
    const ScriptIndex previous(before);
    const QString after = edit.appliedTo(before);
    const ScriptIndex full(after);
    {
        SCOPED_TRACE("edit given");
        // The range refers to the old text and the last argument to the new one: typing 丰 at 3
        // passes {3, 0} and 1.
        expectSameIndex(previous.afterEdit(after, TextRange{edit.position, edit.removed}, edit.inserted.size()),
                        full);
    }
    {
        SCOPED_TRACE("edit found");
        expectSameIndex(previous.afterEdit(after), full);
    }
}

}

TEST(ScriptIndexEdit, UpdateEqualsFullBuild)
{
    const QString dialogue = u"@张三\n你好\n（笑）\n再见\n\n走开"_s;
    // Offset 5 is 好 and offset 14 is 李, so DeletingAcrossBlocks with {5, 10} joins 你 to 四 and
    // takes the blank line and the 客厅 heading with it.
    const QString scenes = u"@张三\n你好\n\n! 客厅\n@李四\n@张三\n再见\n\n! 街\n@张三\n走"_s;
    // The closing --- starts at 18, so {18, 4} removes it with its line break; the // line starts
    // at 13, where two units become "note:".
    const QString frontMatter = u"---\ntitle: 甲\n// 注\n---\n@张三\n你好"_s;
    const struct {
        const char* name;
        QString text;
        Edit edit;
    } cases[] = {
        {"TypingInACue", dialogue, {3, 0, u"丰"_s}},
        {"ReturnAfterACue", dialogue, {3, 0, u"\n"_s}},
        {"CueMarkerRemoved", dialogue, {0, 1, {}}},
        {"CueMarkerTyped", u"张三\n你好\n（笑）\n\n走开"_s, {0, 0, u"@"_s}},
        {"BlankLineBetweenCueAndSpeechRemoved", u"@张三\n\n你好\n再见"_s, {3, 1, {}}},
        {"DeletingAcrossBlocks", scenes, {5, 10, {}}},
        {"SceneHeadingTurnedIntoAction", scenes, {8, 2, {}}},
        {"ActionTurnedIntoSceneHeading", u"@张三\n你好\n\n客厅\n@李四\n@张三\n走\n\n! 街\n@张三"_s, {8, 0, u"! "_s}},
        {"SceneHeadingAddedBeforeLaterMention", u"+ @张三，坐下\n+ @李四，走来\n+ @张三，起身"_s, {9, 0, u"! 客厅\n"_s}},
        {"FirstMentionOfSceneRemoved", u"! 客厅\n+ @张三，坐下\n+ @张三，起身\n! 街\n+ @张三，走"_s, {4, 9, {}}},
        {"FrontMatterOpened", u"title: 甲\n---\n@张三\n你好"_s, {0, 0, u"---\n"_s}},
        {"FrontMatterOpenedAfterBlankLines", u"\n\ntitle: 甲\n---\n正文"_s, {1, 0, u"---"_s}},
        {"FrontMatterClosingRemoved", frontMatter, {18, 4, {}}},
        {"FrontMatterClosingTyped", u"---\ntitle: 甲\n@张三\n你好\n\n// 注"_s, {10, 0, u"\n---"_s}},
        {"FrontMatterValueTyped", frontMatter, {12, 0, u"乙"_s}},
        {"FrontMatterNoteTurnedIntoEntry", frontMatter, {13, 2, u"note:"_s}},
        {"TextBeforeFrontMatterTyped", frontMatter, {0, 0, u"x"_s}},
        {"EditAtTheStart", scenes, {0, 0, u"@王五\n"_s}},
        {"EditAtTheEnd", scenes, {scenes.size(), 0, u"\n\n+ @赵六"_s}},
        {"LastCharacterRemoved", scenes, {scenes.size() - 1, 1, {}}},
        {"EverythingReplaced", scenes, {0, scenes.size(), dialogue}},
        {"EverythingRemoved", scenes, {0, scenes.size(), {}}},
        {"LineFeedJoinsCarriageReturn", u"@张三\r你好\r"_s, {7, 0, u"\n"_s}},
        {"LineFeedOfPairRemoved", u"@张三\r\n你好\r\n\r\n走"_s, {4, 1, {}}},
        {"TextBetweenCarriageReturnAndLineFeed", u"@张三\r\n你好"_s, {4, 0, u"x"_s}},
        {"CarriageReturnBeforeLineFeed", u"@张三\n你好\n\n走"_s, {3, 0, u"\r"_s}},
        {"MentionOrderOnOneLine", u"+ @李四，坐下\n+ @张三，@李四，走来"_s, {0, 8, {}}},
        {"MentionsSwapped", u"+ @张三，@李四，走来\n@李四"_s, {3, 2, u"王五"_s}},
        {"NoteTurnedIntoDialogue", u"@张三\n// 你好\n再见"_s, {4, 3, {}}},
        {"MarkedDialogueEndsContext", u"@张三\n你好\n再见\n走"_s, {4, 0, u"# "_s}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        expectUpdateMatchesFullBuild(row.text, row.edit);
    }
}

// A chain of random edits, each index worked out from the last one: every step equals a full build.
TEST(ScriptIndexEdit, RandomEditChainEqualsFullBuilds)
{
    const QStringList pieces = {u"\n"_s, u"\n\n"_s, u"@张三\n"_s, u"@李四（画外）\n"_s, u"你好"_s, u"（笑）\n"_s,
                                u"# 再见\n"_s, u"! 内 客厅 日\n"_s, u"内 街 夜\n"_s, u"+ @王五，和@张三，走来\n"_s,
                                u"---\n"_s, u"title: 甲\n"_s, u"// 注\n"_s, u"EP01 第一集\n"_s, u"【切至】\n"_s,
                                u"\r"_s, u"\r\n"_s, u"@"_s, u"!"_s, u"  "_s, u"¥ 低头\n"_s};
    // A fixed seed repeats the same edits on each run with one standard library, so a failing step
    // can be reproduced.
    std::mt19937 random(20261216);
    // The bound is included, which is why list indexes are drawn with size() - 1 and positions
    // with size(), the latter allowing an edit at the very end.
    const auto below = [&random](qsizetype bound) {
        return std::uniform_int_distribution<qsizetype>(0, bound)(random);
    };
    QString text;
    for (int piece = 0; piece < 40; ++piece)
        text += pieces[below(pieces.size() - 1)];
    ScriptIndex index(text);
    for (int step = 0; step < 400; ++step) {
        const qsizetype position = below(text.size());
        // The removal is cut to what is left: in a text of 100 units, position 95 and a draw of 9
        // remove 5. About one step in four inserts nothing.
        const Edit edit{position, std::min(below(12), text.size() - position),
                        below(3) == 0 ? QString() : pieces[below(pieces.size() - 1)]};
        text = edit.appliedTo(text);
        index = index.afterEdit(text, TextRange{edit.position, edit.removed}, edit.inserted.size());
        SCOPED_TRACE(step);
        expectSameIndex(index, ScriptIndex(text));
        // Later steps start from this index, so after a mismatch they would mostly report its
        // consequences.
        if (testing::Test::HasFailure())
            return;
    }
}
