/*
 * Checks the rows of the scene, character and prop lists that NavigatorLists builds from a
 * script's text, its index and the names the user tagged. Rows found by the index come first and
 * tagged names follow, each with a number or sign, a count and the ranges to jump to. On top of
 * the built lists the tests cover filtering, finding the row at the caret, stepping through
 * occurrences, and movedNavigatorLists, which carries old rows over to an edited text. Text ranges
 * count UTF-16 units, while names are matched by whole characters, so both spellings of an
 * accented letter appear.
 */
#include "Norvelia/Editor/NavigatorLists.h"

#include "KestrinePrinters.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

namespace {

QStringList numbers(const QList<NavigatorEntry>& entries)
{
    QStringList result;
    for (const NavigatorEntry& entry : entries)
        result << entry.number;
    return result;
}

QStringList titles(const QList<NavigatorEntry>& entries)
{
    QStringList result;
    for (const NavigatorEntry& entry : entries)
        result << entry.title;
    return result;
}

// The index has to come from the very text that is passed along, since the rows' ranges point into
// it. It is a temporary, gone before the lists are looked at.
NavigatorLists listsOf(const QString& text, const QList<ScriptEntity>& tagged = {})
{
    return NavigatorLists::build(ScriptIndex(text), text, tagged);
}

}

TEST(NavigatorLists, ScenesAreNumberedWithEpisodesUnnumberedInBetween)
{
    // An episode row has an empty number and does not restart the count: 码头, the first scene of
    // EP2, is 03.
    const NavigatorLists lists = listsOf(u"EP1 开端\n! 客厅\n! 街道\nEP2 转折\n! 码头"_s);
    EXPECT_EQ(numbers(lists.scenes), (QStringList{u""_s, u"01"_s, u"02"_s, u""_s, u"03"_s}));
    EXPECT_EQ(titles(lists.scenes), (QStringList{u"EP1 开端"_s, u"客厅"_s, u"街道"_s, u"EP2 转折"_s, u"码头"_s}));
    EXPECT_EQ(lists.scenes[0].kind, NavigatorEntryKind::episode);
    EXPECT_EQ(lists.scenes[1].kind, NavigatorEntryKind::scene);
    const ScriptIndex index(u"EP1 开端\n! 客厅"_s);
    EXPECT_EQ(lists.scenes[1].location, index.lines()[1].bodyRange);
    EXPECT_TRUE(lists.scenes[1].occurrences.isEmpty()) << "a heading jumps to its location alone";
}

TEST(NavigatorLists, ScenesPastNinetyNineKeepCounting)
{
    // Numbers are padded to two digits, so scene 9 is 09, and scene 100 simply grows a third digit
    // instead of being cut.
    QStringList lines;
    for (int scene = 1; scene <= 100; ++scene)
        lines << u"! 场景"_s + QString::number(scene);
    const NavigatorLists lists = listsOf(lines.join(u'\n'));
    ASSERT_EQ(lists.scenes.size(), 100);
    EXPECT_EQ(lists.scenes[8].number, u"09"_s);
    EXPECT_EQ(lists.scenes[98].number, u"99"_s);
    EXPECT_EQ(lists.scenes[99].number, u"100"_s);
}

TEST(NavigatorLists, EmptyTextHasEmptyLists)
{
    const NavigatorLists lists = listsOf(QString());
    EXPECT_TRUE(lists.scenes.isEmpty());
    EXPECT_TRUE(lists.characters.isEmpty());
    EXPECT_TRUE(lists.props.isEmpty());
}

TEST(NavigatorLists, TaggedNamesJoinTheirTabs)
{
    // 客厅 is both a heading and a tagged scene, so it gets two rows, and the tagged row counts the
    // word in the heading as well as in the action line. 信封 and 李四 do not occur in the text but
    // keep their rows, with a count of 0.
    const QString text = u"! 客厅\n@张三\n# 把钥匙给我。\n+ 钥匙落在客厅。"_s;
    const NavigatorLists lists = listsOf(text, {{u"客厅"_s, ScriptEntityKind::scene},
                                                {u"钥匙"_s, ScriptEntityKind::prop},
                                                {u"信封"_s, ScriptEntityKind::prop},
                                                {u"李四"_s, ScriptEntityKind::character}});

    ASSERT_EQ(lists.scenes.size(), 2);
    EXPECT_EQ(lists.scenes[1].number, u"景"_s);
    EXPECT_EQ(lists.scenes[1].kind, NavigatorEntryKind::taggedScene);
    EXPECT_EQ(lists.scenes[1].count, 2);

    ASSERT_EQ(lists.props.size(), 2);
    EXPECT_EQ(lists.props[0].number, u"器"_s);
    EXPECT_EQ(lists.props[0].location, (TextRange{text.indexOf(u"钥匙"_s), 2}));
    EXPECT_EQ(lists.props[0].count, 2);
    EXPECT_EQ(lists.props[1].location, TextRange{}) << "a name that does not occur";
    EXPECT_EQ(lists.props[1].count, 0);
    EXPECT_EQ(navigatorPositionText(lists.props[0]), u"共 2 处"_s);
    EXPECT_EQ(navigatorTooltip(lists.props[0]), u"钥匙（道具）· 正文共 2 处 · 右键可取消标记"_s);

    EXPECT_EQ(titles(lists.characters), (QStringList{u"张三"_s, u"李四"_s}));
    EXPECT_EQ(lists.characters[1].number, u"人"_s);
    EXPECT_EQ(lists.characters[1].count, 0);
}

TEST(NavigatorLists, IndexedCharacterRowsCountTheirScenes)
{
    // A character from the index is counted by scenes (场), not by places in the text (处) as tagged
    // names are. 张三 has a cue in both scenes, which gives 2, and the cue lines themselves are the
    // ranges to step through.
    const QString text = u"! 客厅\n@张三\n# 你好\n! 街道\n@张三\n# 再见"_s;
    const ScriptIndex index(text);
    const NavigatorLists lists = NavigatorLists::build(index, text, {});
    ASSERT_EQ(lists.characters.size(), 1);
    const NavigatorEntry& zhang = lists.characters[0];
    EXPECT_EQ(zhang.number, u"01"_s);
    EXPECT_EQ(zhang.count, 2);
    EXPECT_EQ(zhang.location, index.lines()[1].bodyRange);
    EXPECT_EQ(zhang.occurrences, (QList<TextRange>{index.lines()[1].bodyRange, index.lines()[4].bodyRange}));
    EXPECT_EQ(navigatorPositionText(zhang), u"共 2 场"_s);
    EXPECT_EQ(navigatorTooltip(zhang), u"张三 · 共出场 2 场 · 点击跳到下一场"_s);
}

// Names are compared with their case when duplicates are dropped, so a tagged LEE stands beside
// the cue's Lee. The filter, in contrast, ignores case.
TEST(NavigatorLists, TaggedCharacterEqualToAnIndexedOneIsListedOnce)
{
    const QString text = u"! 客厅\n@Lee\n# 你好"_s;
    struct Case {
        const char* name;
        QString tagged;
        QStringList expected;
    };
    const Case cases[] = {
        {"SameName", u"Lee"_s, {u"Lee"_s}},
        {"OtherCase", u"LEE"_s, {u"Lee"_s, u"LEE"_s}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(titles(listsOf(text, {{row.tagged, ScriptEntityKind::character}}).characters), row.expected);
    }
}

TEST(NavigatorLists, TaggedNamesOccurInAnySpellingOfTheirCharacters)
{
    // The heading spells the é as e plus a combining mark, five units from offset 2; the action
    // line has the single letter, four units from offset 15. The tag matches both, and each range
    // keeps the length of the spelling it found. In the last line the mark belongs to 三, so that
    // place is no occurrence of 张三.
    const QString text = u"! Cafe\u0301\n+ 张三走进 Caf\u00e9。\n@Zoe\u0301\n# 张三\u0301？"_s;
    const NavigatorLists lists = listsOf(text, {{u"Caf\u00e9"_s, ScriptEntityKind::scene},
                                                {u"Cafe"_s, ScriptEntityKind::prop},
                                                {u"Zo\u00e9"_s, ScriptEntityKind::character},
                                                {u"张三"_s, ScriptEntityKind::character}});
    const qsizetype second = text.indexOf(u"Caf\u00e9"_s);
    ASSERT_EQ(lists.scenes.size(), 2);
    EXPECT_EQ(lists.scenes[1].occurrences, (QList<TextRange>{{2, 5}, {second, 4}}));
    EXPECT_EQ(lists.scenes[1].location, (TextRange{2, 5}));
    EXPECT_EQ(lists.scenes[1].count, 2);
    ASSERT_EQ(lists.props.size(), 1);
    EXPECT_EQ(lists.props[0].count, 0) << "no whole character ends where the e does";
    // The tagged spelling of the cue's name is the indexed name; the name with a mark is another character.
    EXPECT_EQ(titles(lists.characters), (QStringList{u"Zoe\u0301"_s, u"张三"_s}));
    EXPECT_EQ(lists.characters[1].occurrences, (QList<TextRange>{{text.indexOf(u"张三"_s), 2}}));
}

TEST(NavigatorLists, Filter)
{
    // The 26 repeated scenes bring the numbers up to 30 before Office and Café follow. 街道 is scene
    // 03, and 13, 23 and 30 exist too, so a filter of 3 that looked inside numbers would find far
    // more than the one title it should.
    const NavigatorLists lists = listsOf(u"! 王府\n! 客厅\n! 街道\n! 王宫 03号\n"_s + u"! 码头\n"_s.repeated(26)
                                         + u"! Office\n! Cafe\u0301"_s);
    struct Case {
        const char* name;
        QString filter;
        QStringList expected;
    };
    const Case cases[] = {
        {"TrimmedAtBothEnds", u"  王\n"_s, {u"王府"_s, u"王宫 03号"_s}},
        {"ExactSceneNumberOrTitle", u"03"_s, {u"街道"_s, u"王宫 03号"_s}},
        {"NumberOnlyExactly", u"3"_s, {u"王宫 03号"_s}},
        {"CaseInsensitive", u"office"_s, {u"Office"_s}},
        {"OtherCaseAndSpelling", u"CAF\u00c9"_s, {u"Cafe\u0301"_s}},
        {"WholeCharactersOnly", u"cafe"_s, {}},
        {"NothingMatches", u"火车"_s, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(titles(filteredNavigatorEntries(lists.scenes, row.filter)), row.expected);
    }
    EXPECT_EQ(filteredNavigatorEntries(lists.scenes, u"   "_s).size(), lists.scenes.size()) << "a blank filter";
}

TEST(NavigatorLists, NumbersFilterOnlyScenes)
{
    // 码头 is scene 03, but the filter runs over the characters here and finds 阿03 through its
    // title.
    const NavigatorLists lists = listsOf(u"! 客厅\n@阿03\n# 你好\n! 街道\n! 码头\n@张三\n# 好"_s);
    EXPECT_EQ(titles(filteredNavigatorEntries(lists.characters, u"03"_s)), QStringList{u"阿03"_s});
}

// The tagged 动作 stands behind the headings as row 3 and begins inside the first scene. A caret at
// that word still belongs to row 1, because tagged rows are passed over.
TEST(NavigatorLists, HeadingRowAtTheCaret)
{
    const QString text = u"+ 序\nEP1\n! 客厅\n+ 动作\n! 街道"_s;
    const NavigatorLists lists = listsOf(text, {{u"动作"_s, ScriptEntityKind::scene}});
    const qsizetype episode = text.indexOf(u"EP1"_s);
    const qsizetype street = text.indexOf(u"! 街道"_s);
    struct Case {
        const char* name;
        qsizetype offset;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"BeforeTheFirstHeading", 0, std::nullopt},
        {"AtTheEpisodesFirstCharacter", episode, 0},
        {"InsideTheFirstScene", text.indexOf(u"动作"_s), 1},
        {"AtTheLastHeading", street, 2},
        {"PastTheEnd", text.size(), 2},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(navigatorHeadingRow(lists.scenes, row.offset), row.expected);
    }
}

// The search is strictly after the caret. At 10, where an occurrence starts, the answer is 50, so
// repeated jumps move on instead of staying put; behind the last one it wraps to the first, and an
// empty list gives nothing.
TEST(NavigatorLists, NextOccurrenceWrapsAfterTheCaret)
{
    const QList<TextRange> occurrences = {{10, 2}, {50, 2}};
    struct Case {
        const char* name;
        qsizetype caret;
        qsizetype expected;
    };
    const Case cases[] = {
        {"BeforeTheFirst", 9, 10},
        {"AtTheFirst", 10, 50},
        {"AtTheLast", 50, 10},
        {"PastTheLast", 80, 10},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(nextOccurrenceAfter(occurrences, row.caret)->location, row.expected);
    }
    EXPECT_FALSE(nextOccurrenceAfter({}, 0));
}

TEST(NavigatorLists, RowsLookTheSameWhenOnlyPositionsMoved)
{
    const NavigatorLists before = listsOf(u"! 客厅\n@张三\n# 你好"_s);
    // The added line shifts the ranges, which are not part of what a row shows.
    const NavigatorLists moved = listsOf(u"+ 新的一行\n! 客厅\n@张三\n# 你好"_s);
    const NavigatorLists renamed = listsOf(u"! 客房\n@张三\n# 你好"_s);
    EXPECT_TRUE(navigatorRowsLookSame(before.scenes, moved.scenes));
    EXPECT_TRUE(navigatorRowsLookSame(before.characters, moved.characters));
    EXPECT_FALSE(navigatorRowsLookSame(before.scenes, renamed.scenes));
    EXPECT_FALSE(navigatorRowsLookSame(before.scenes, {}));
}

// movedNavigatorLists either returns the old rows with new positions or nullopt once a row would
// look different. Counts are visible too: removing a cue takes 张三 from 2 scenes to 1, and another
// 钥匙 takes the prop from 1 place to 2, so both refuse.
TEST(NavigatorLists, MovedListsFollowPositionsUntilARowLooksDifferent)
{
    const QString text = u"EP1 开端\n! 客厅\n@张三\n# 钥匙呢？\n! 码头\n@张三\n# 走吧。"_s;
    const QList<ScriptEntity> tagged = {{u"钥匙"_s, ScriptEntityKind::prop}, {u"码头"_s, ScriptEntityKind::scene}};
    const NavigatorLists lists = listsOf(text, tagged);
    struct Case {
        const char* name;
        QString text;
        bool looksSame;
    };
    const Case cases[] = {
        {"LineAddedBeforeEverything", u"+ 新的一行\n"_s + text, true},
        {"BodyEditShiftsLaterRows", QString(text).replace(u"钥匙呢？"_s, u"钥匙呢？到底在哪？"_s), true},
        {"SceneRenamed", QString(text).replace(u"! 码头"_s, u"! 渡口"_s), false},
        {"EpisodeBecomesScene", QString(text).replace(u"EP1 开端"_s, u"! 开端"_s), false},
        {"SceneAdded", text + u"\n! 街道"_s, false},
        {"SceneRemoved", QString(text).remove(u"! 客厅\n"_s), false},
        {"CharacterLeavesAScene", QString(text).replace(u"@张三\n# 走吧。"_s, u"# 走吧。"_s), false},
        {"TaggedNameOccursAgain", text + u"\n# 钥匙拿好。"_s, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const ScriptIndex index(row.text);
        const std::optional<NavigatorLists> moved = movedNavigatorLists(lists, index, row.text, tagged);
        ASSERT_EQ(moved.has_value(), row.looksSame);
        if (!moved)
            continue;
        // A full build is the measure: moved lists must equal it field by field, ranges included,
        // or a row would jump to an old place.
        const NavigatorLists rebuilt = NavigatorLists::build(index, row.text, tagged);
        EXPECT_EQ(moved->scenes, rebuilt.scenes);
        EXPECT_EQ(moved->characters, rebuilt.characters);
        EXPECT_EQ(moved->props, rebuilt.props);
    }
}
