/*
 * Pins down what an index built from a script text contains: lines with their ranges and roles,
 * front matter values, notes, scenes, characters and counts. Most tests build an index from a
 * short literal and compare its lists with values worked out by hand, often taking the expected
 * ranges from the index's own lines. The later tests cover queries on a finished index, namely the
 * line at an offset, the next appearance of a character and the cleaned text. The last one builds
 * the same text on several threads and compares the results with a single build.
 */
#include "Kestrine/Screenplay/ScriptIndex.h"

#include "KestrinePrinters.h"

#include <gmock/gmock.h>

#include <future>

using namespace Qt::StringLiterals;
using namespace Kestrine;

using testing::ElementsAre;

namespace {

QList<LineRole> rolesOf(const ScriptIndex& index)
{
    QList<LineRole> roles;
    for (const ScriptLine& line : index.lines())
        roles.append(line.role);
    return roles;
}

// What a line's content leaves out depends on its role: a cue "@张三" gives 张三, but the same text
// inside front matter keeps its marker.
QStringList contentsOf(const ScriptIndex& index)
{
    QStringList contents;
    for (const ScriptLine& line : index.lines())
        contents.append(line.content);
    return contents;
}

}

TEST(ScriptIndex, EmptyTextHasOneBlankLine)
{
    // Braces are needed: with parentheses, index(QString()) would declare a function instead of an
    // object.
    const ScriptIndex index{QString()};
    EXPECT_THAT(index.lines(), ElementsAre(ScriptLine{LineRole::blank, QString(), {0, 0}, {0, 0}}));
    EXPECT_TRUE(index.scenes().isEmpty());
    EXPECT_TRUE(index.characters().isEmpty());
    EXPECT_TRUE(index.metadata().isEmpty());
    EXPECT_TRUE(index.noteRanges().isEmpty());
    EXPECT_EQ(index.characterCount(), 0);
}

TEST(ScriptIndex, LinesTileTheTextWithEveryLineBreak)
{
    const QString text = u"! 内 客厅 日\r\n@张三\r你好\u2028\n"_s;
    const ScriptIndex index(text);
    qsizetype next = 0;
    for (const ScriptLine& line : index.lines()) {
        EXPECT_EQ(line.range.location, next);
        EXPECT_EQ(line.bodyRange.location, line.range.location);
        EXPECT_LE(line.bodyRange.length, line.range.length);
        next = line.range.end();
    }
    EXPECT_EQ(next, text.size());
    EXPECT_THAT(rolesOf(index), ElementsAre(LineRole::scene, LineRole::character, LineRole::dialogue,
                                            LineRole::blank, LineRole::blank));
    // A text that ends in a line break has one more line, empty and placed at the end of the text.
    EXPECT_EQ(index.lines().last().range, (TextRange{text.size(), 0}));
    EXPECT_EQ(index.scenes(), QList<ScriptLine>{index.lines().first()});
}

TEST(ScriptIndex, DialogueContextGivesUnmarkedLinesTheirRole)
{
    // A cue or a parenthetical makes the unmarked line after it dialogue, and unmarked dialogue
    // carries this on. A blank line, a note, a transition or dialogue marked with # ends it, so
    // the next unmarked line is action. An empty 【】 is no transition and stays dialogue. The two
    // Eve lines are identical, so only their context can tell them apart.
    const struct {
        QString text;
        QList<LineRole> roles;
    } cases[] = {
        {u"@张三\n你好\n(笑)\n再见\n\n走开"_s,
         {LineRole::character, LineRole::dialogue, LineRole::paren, LineRole::dialogue, LineRole::blank,
          LineRole::action}},
        {u"@张三\n# 你好\n再见"_s, {LineRole::character, LineRole::dialogue, LineRole::action}},
        {u"@张三\n// 改\n再见"_s, {LineRole::character, LineRole::note, LineRole::action}},
        {u"¥ 低头\n你好"_s, {LineRole::paren, LineRole::dialogue}},
        {u"@（画外）\n你好\n@\n（笑）"_s,
         {LineRole::character, LineRole::dialogue, LineRole::character, LineRole::paren}},
        {u"@张三\n【】\n【切至】\n你好"_s,
         {LineRole::character, LineRole::dialogue, LineRole::transition, LineRole::action}},
        {u"@张三\n  \t\n你好"_s, {LineRole::character, LineRole::blank, LineRole::action}},
        {u"Eve\n@张三\nEve"_s, {LineRole::action, LineRole::character, LineRole::dialogue}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        EXPECT_EQ(rolesOf(ScriptIndex(testCase.text)), testCase.roles);
    }
}

TEST(ScriptIndex, FrontMatterLinesAreMetaAndFeedMetadata)
{
    // The opening --- may follow blank lines. Until the closing ---, lines that would be a cue or
    // a note elsewhere are meta.
    const QString text = u"\n---\ntitle: 甲\n// 草稿\n@张三\ntitle: 乙\n标题：丙\n---\n@张三\n你好"_s;
    const ScriptIndex index(text);
    // The later title replaces the earlier one, and 标题：丙 gives no entry because its colon is
    // full-width.
    EXPECT_EQ(index.metadata(), (QHash<QString, QString>{{u"title"_s, u"乙"_s}}));
    EXPECT_THAT(rolesOf(index),
                ElementsAre(LineRole::blank, LineRole::meta, LineRole::meta, LineRole::meta, LineRole::meta,
                            LineRole::meta, LineRole::meta, LineRole::meta, LineRole::character,
                            LineRole::dialogue));
    EXPECT_EQ(contentsOf(index),
              (QStringList{QString(), u"---"_s, u"title: 甲"_s, u"// 草稿"_s, u"@张三"_s, u"title: 乙"_s,
                           u"标题：丙"_s, u"---"_s, u"张三"_s, u"你好"_s}));
    // A note inside front matter has the role meta but is still listed among the note ranges.
    EXPECT_EQ(index.noteRanges(), QList<TextRange>{index.lines()[3].range});
    EXPECT_EQ(index.characters(), QStringList{u"张三"_s}) << "a cue inside the front matter names nobody";
    EXPECT_EQ(index.characterLocations()[u"张三"_s], index.lines()[8].bodyRange);
    // The cue's @ counts, so "@张三" gives 3 and 你好 gives 2; the front matter adds nothing.
    EXPECT_EQ(index.characterCount(), 3 + 2);
}

TEST(ScriptIndex, CharactersLocationsAndAppearancesPerScene)
{
    const QString text = u"+ @李四，出门。\n"
                         u"! 客厅\n"
                         u"@张三（画外）\n"
                         u"你好\n"
                         u"\n"
                         u"! 街道\n"
                         u"@张三\n"
                         u"# 走\n"
                         u"@张三\n"
                         u"# 你好 @王五\n"
                         u"+ @张三 和 @ 。\n"
                         u"@（画外）\n"_s;
    const ScriptIndex index(text);
    const QList<ScriptLine>& lines = index.lines();

    // A mention runs on past a space, so "@张三 和 @" names "张三 和", a character of its own. The bare
    // @ before 。 and the cue with only （画外） name nobody.
    EXPECT_EQ(index.characters(), (QStringList{u"李四"_s, u"张三"_s, u"张三 和"_s}));
    EXPECT_EQ(index.characterLocations()[u"张三"_s], lines[2].bodyRange);
    EXPECT_EQ(index.characterLocations()[u"李四"_s], lines[0].bodyRange);
    // Scene number 0 stands for the text before the first heading.
    EXPECT_EQ(index.characterAppearances()[u"李四"_s],
              (QList<CharacterAppearance>{{0, lines[0].bodyRange}}));
    // One appearance is kept per scene, the first: the second 张三 cue in scene 2, at lines[8], is
    // not listed.
    EXPECT_EQ(index.characterAppearances()[u"张三"_s],
              (QList<CharacterAppearance>{{1, lines[2].bodyRange}, {2, lines[6].bodyRange}}));
    EXPECT_FALSE(index.characterLocations().contains(u"王五"_s)) << "dialogue lines mention nobody";
    EXPECT_EQ(index.scenes().size(), 2);
}

TEST(ScriptIndex, NamesSortInPinyinOrder)
{
    // The expected order differs both from the order in the text and from code point order, which
    // would give 张三, 李四, 白.
    const ScriptIndex index(u"@张三\n\n@白\n\n@李四"_s);
    EXPECT_EQ(index.characters(), (QStringList{u"白"_s, u"李四"_s, u"张三"_s}));
}

TEST(ScriptIndex, CharacterCountSkipsWhiteSpaceNotesMetaAndBlankLines)
{
    const std::pair<QString, qsizetype> cases[] = {
        {u"@张三"_s, 3},
        {u"# 你好"_s, 3},
        {u"EP01 归来"_s, 6},
        {u"!"_s, 1},
        {u"+ 走 进来"_s, 4},
        {u"// 备注 abc"_s, 0},
        {u"   \u3000"_s, 0},
        {u"+ 😀"_s, 3},
        {u"\uFEFF+ 走\uFEFF进\u00A0来"_s, 4},
        {u"---\ntitle: 甲\n---\n# 你好\n\n+ 走"_s, 5},
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(ScriptIndex(text).characterCount(), count) << text.toStdString();
}

TEST(ScriptIndex, LineAtOffset)
{
    // Offsets 3 and 4 are the \r\n and belong to the first line. Offset 8 is the text's size and
    // finds the empty last line; 9 is outside.
    const QString text = u"@张三\r\n你好\n"_s;
    const ScriptIndex index(text);
    const QList<ScriptLine>& lines = index.lines();
    const std::pair<qsizetype, std::optional<ScriptLine>> cases[] = {
        {-1, std::nullopt}, {0, lines[0]}, {3, lines[0]}, {4, lines[0]}, {5, lines[1]},
        {7, lines[1]},      {8, lines[2]}, {9, std::nullopt},
    };
    for (const auto& [offset, expected] : cases)
        EXPECT_EQ(index.line(offset), expected) << offset;
    // Without a final line break, the offset at the end belongs to the last line with text.
    EXPECT_EQ(ScriptIndex(u"abc"_s).line(3), ScriptIndex(u"abc"_s).lines().first());
}

TEST(ScriptIndex, NextAppearanceStepsThroughAndWraps)
{
    // The cues start at 4, 11 and 18. The search is strictly after the offset: 10 finds the
    // second, 11 the third, and 18 wraps round to the first.
    const ScriptIndex index(u"! 一\n@甲\n! 二\n@甲\n! 三\n@甲"_s);
    const QList<CharacterAppearance> appearances = index.characterAppearances()[u"甲"_s];
    ASSERT_EQ(appearances.size(), 3);

    const struct {
        qsizetype offset;
        int ordinal;
    } cases[] = {
        {-1, 1},
        {0, 1},
        {appearances[0].range.location, 2},
        {appearances[1].range.location - 1, 2},
        {appearances[1].range.location, 3},
        {appearances[2].range.location, 1},
        {10000, 1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.offset);
        const auto next = index.nextAppearance(u"甲"_s, testCase.offset);
        // ASSERT, because the lines below dereference the result.
        ASSERT_TRUE(next);
        EXPECT_EQ(next->ordinal, testCase.ordinal);
        EXPECT_EQ(next->total, 3);
        EXPECT_EQ(next->appearance, appearances[testCase.ordinal - 1]);
    }
    EXPECT_FALSE(index.nextAppearance(u"乙"_s, 0));
}

TEST(ScriptIndex, CleanMarkdownDropsNotesAndBoldMarkers)
{
    // A note goes together with its line break, but the break before it stays, so a note on the
    // last line leaves the text ending in \n. Bold markers go only as a pair within one line;
    // triple stars, single stars and a pair split over two lines stay as they are.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {u"---\ntitle: 甲\n// 草稿\n---\n! 客厅\r\n// 改\r\n+ **重点**来了\n// 末行"_s,
         u"---\ntitle: 甲\n---\n! 客厅\r\n+ 重点来了\n"_s},
        {u"***重点***\n**重\n点**\n* 单个 *\n**a** and **b**"_s,
         u"***重点***\n**重\n点**\n* 单个 *\na and b"_s},
        {u"@张三\n# 他说**没有*星**号"_s, u"@张三\n# 他说没有*星号"_s},
        {u"// 只有备注"_s, QString()},
        {u"**重点**\n"_s + QChar(char16_t(0xDC00)), u"重点\n"_s + QChar(char16_t(0xDC00))},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        const ScriptIndex index(testCase.text);
        EXPECT_EQ(index.cleanMarkdown(testCase.text), testCase.expected);
        EXPECT_EQ(ScriptIndex().cleanMarkdown(testCase.text), testCase.expected)
            << "another index re-indexes the given text";
    }
}

TEST(ScriptIndex, ConcurrentBuildsOfOneTextAgree)
{
    QString text;
    for (int scene = 1; scene <= 200; ++scene) {
        // The first arg() fills both %1 places. The remainders give 7 and 5 different numbers, so
        // the same names come back in many scenes.
        text += u"! 内 房间%1 日\n+ @甲%2 推门。\n@乙%3（画外）\n你好\n（笑）\nEP%1 归来\n【切至】\n\n"_s.arg(scene)
                    .arg(scene % 7)
                    .arg(scene % 5);
    }
    const ScriptIndex reference(text);

    std::vector<std::future<ScriptIndex>> builds;
    // launch::async forces real threads; the default policy could run the builds one after another
    // inside get(). The lambda refers to text, which is declared before the futures and so
    // outlives them.
    for (int thread = 0; thread < 8; ++thread)
        builds.push_back(std::async(std::launch::async, [&text] { return ScriptIndex(text); }));
    for (auto& build : builds) {
        const ScriptIndex index = build.get();
        EXPECT_EQ(index.lines(), reference.lines());
        EXPECT_EQ(index.characters(), reference.characters());
        EXPECT_EQ(index.characterAppearances(), reference.characterAppearances());
        EXPECT_EQ(index.characterCount(), reference.characterCount());
    }
}
