/*
 * Tests how screenplay text is read, from single lines up to whole scripts. Line tests cover the
 * explicit marker that gives a line its role and content, the role implied by context when there
 * is no marker, and the names found in cues and action lines. Text tests cover the cutting into
 * line ranges and the front matter block at the top, whose ranges are offsets and lengths in
 * UTF-16 units. The last tests run the regular expressions directly, since their treatment of line
 * ends, white space and lone surrogates shapes the results above them.
 */
#include "Kestrine/Foundation/PatternMatching.h"
#include "Kestrine/Screenplay/FrontMatter.h"
#include "Kestrine/Screenplay/LineClassifier.h"
#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Kestrine/Screenplay/ScriptPatterns.h"
#include "Kestrine/Screenplay/ScriptText.h"

#include "KestrinePrinters.h"

#include <gmock/gmock.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace Kestrine;

using namespace Screenplay;

namespace {

struct MarkerCase {
    QString line;
    // Absent when the line carries no marker. The content is the normalised form, not always a
    // slice of the line: "ep 3：归来" becomes "EP3 归来", with the prefix in capitals, the space before
    // the number dropped and the separator turned into one space. The number takes at most three
    // digits, so "EP0001" splits into "EP000" and the title "1".
    std::optional<MarkedLine> expected;
};

MarkedLine marked(LineRole role, const QString& content)
{
    return MarkedLine{role, content};
}

// A lone surrogate, which a text view may hold: the patterns read it as one code point.
const QString loneSurrogate(1, QChar(char16_t(0xD800)));

}

// Both lists are read by position in allLineRoles, so a role that is added or moved there needs
// its title and raw value at the same position here.
TEST(LineRole, RawValuesAndTitlesRoundTrip)
{
    const QStringList titles = {u"单集"_s, u"场景"_s, u"动作"_s, u"人物"_s, u"台词"_s, u"指示"_s,
                                u"转场"_s, u"字幕"_s, u"备注"_s, u"分页"_s, u"封面"_s, u"空行"_s};
    const QStringList raws = {u"episode"_s, u"scene"_s, u"action"_s, u"character"_s,
                              u"dialogue"_s, u"paren"_s, u"transition"_s, u"subtitle"_s,
                              u"note"_s, u"pagebreak"_s, u"meta"_s, u"blank"_s};
    for (int position = 0; position < int(allLineRoles.size()); ++position) {
        const LineRole role = allLineRoles[position];
        EXPECT_EQ(lineRoleRawValue(role), raws[position]);
        EXPECT_EQ(roleTitle(role), titles[position]);
        EXPECT_EQ(lineRoleFromRawValue(raws[position]), role);
    }
    // Raw values are matched exactly: a capital letter, a displayed title or an empty string gives
    // no role.
    EXPECT_EQ(lineRoleFromRawValue(u"Scene"), std::nullopt);
    EXPECT_EQ(lineRoleFromRawValue(u"人物"), std::nullopt);
    EXPECT_EQ(lineRoleFromRawValue(u""), std::nullopt);
}

// One marker is taken off and the rest is content, so "!!客厅" is a scene named "!客厅". A space
// decides between the two readings of a double hash: "## 客厅" is a scene, while "##客厅" is dialogue
// that begins with "#". A bare marker yields placeholder content, except "@", which yields an
// empty character name. Not each marker has a full-width twin: "！" works, "＃" and "／／" do not.
TEST(LineClassifier, MarkerGrammar)
{
    // After "@", a keyword counts only when it ends the line or a separator follows it. "@场景 内 客厅
    // 日" is a scene, but "@转场切至" has no separator and becomes a character cue with the whole text
    // as its name. The same fallback catches "@场景 内\v客厅", where the vertical tab stops the keyword
    // pattern from matching. "@人物 张三" is a cue too and keeps both words in its name.
    const std::vector<MarkerCase> cases = {
        // Placeholders of bare markers.
        {u"!"_s, marked(LineRole::scene, u"内 地点 - 时间"_s)},
        {u"+"_s, marked(LineRole::action, u"动作描写。"_s)},
        {u"#"_s, marked(LineRole::dialogue, u"台词。"_s)},
        {u"%"_s, marked(LineRole::subtitle, u"字幕内容"_s)},
        {u"//"_s, marked(LineRole::note, u"备注"_s)},
        {u"¥"_s, marked(LineRole::paren, u"（轻声）"_s)},
        // Full-width forms and contents.
        {u"！ 客厅"_s, marked(LineRole::scene, u"客厅"_s)},
        {u"＋走进来"_s, marked(LineRole::action, u"走进来"_s)},
        {u"％ 三年后"_s, marked(LineRole::subtitle, u"三年后"_s)},
        {u"￥ 笑"_s, marked(LineRole::paren, u"（笑）"_s)},
        {u"¥ (笑)"_s, marked(LineRole::paren, u"(笑)"_s)},
        {u"!!客厅"_s, marked(LineRole::scene, u"!客厅"_s)},
        {u"# 你好"_s, marked(LineRole::dialogue, u"你好"_s)},
        {u"## 客厅"_s, marked(LineRole::scene, u"客厅"_s)},
        {u"##客厅"_s, marked(LineRole::dialogue, u"#客厅"_s)},
        {u"＃ 你好"_s, std::nullopt},
        {u"//注"_s, marked(LineRole::note, u"注"_s)},
        {u"/ 注"_s, std::nullopt},
        {u"／／注"_s, std::nullopt},
        // Episode headings.
        {u"EP01"_s, marked(LineRole::episode, u"EP01"_s)},
        {u"ep 3：归来"_s, marked(LineRole::episode, u"EP3 归来"_s)},
        {u"EP01：归来"_s, marked(LineRole::episode, u"EP01 归来"_s)},
        {u"ep 01 归来"_s, marked(LineRole::episode, u"EP01 归来"_s)},
        {u"EP01归来"_s, marked(LineRole::episode, u"EP01 归来"_s)},
        {u"Ep十二"_s, marked(LineRole::episode, u"EP十二"_s)},
        {u"ep1a"_s, marked(LineRole::episode, u"EP1A"_s)},
        {u"EP0001"_s, marked(LineRole::episode, u"EP000 1"_s)},
        {u"EP　3 — 风起"_s, marked(LineRole::episode, u"EP3 风起"_s)},
        {u"Episode 1"_s, std::nullopt},
        {u"Eve"_s, std::nullopt},
        {u"EPA"_s, std::nullopt},
        // "." stops at U+000B and U+000C; "\s" is White_Space, which U+180E is not.
        {u"EP01 归来\f下集"_s, std::nullopt},
        {u"EP\u180E01"_s, std::nullopt},
        {u"EP01 归"_s + loneSurrogate, marked(LineRole::episode, u"EP01 归"_s + loneSurrogate)},
        // Interior / exterior headings.
        {u"内 客厅 日"_s, marked(LineRole::scene, u"内 客厅 日"_s)},
        {u"外　街道"_s, marked(LineRole::scene, u"外　街道"_s)},
        {u"内/外 车内"_s, marked(LineRole::scene, u"内/外 车内"_s)},
        {u"内外"_s, marked(LineRole::scene, u"内外"_s)},
        {u"内景 客厅"_s, std::nullopt},
        {u"外面下雨了"_s, std::nullopt},
        // Transitions pair their brackets by kind.
        {u"【切至】"_s, marked(LineRole::transition, u"【切至】"_s)},
        {u"[CUT TO]"_s, marked(LineRole::transition, u"[CUT TO]"_s)},
        {u"【】"_s, std::nullopt},
        {u"[]"_s, std::nullopt},
        {u"【切至"_s, std::nullopt},
        {u"【切】至】"_s, std::nullopt},
        {u"[切至】"_s, std::nullopt},
        {u"【切至]"_s, std::nullopt},
        // "@" lines: keywords (any case), cues and keyword contents as written.
        {u"@"_s, marked(LineRole::character, QString())},
        {u"@分页"_s, marked(LineRole::pagebreak, QString())},
        {u"@场景"_s, marked(LineRole::scene, QString())},
        {u"@场景 内 客厅 日"_s, marked(LineRole::scene, u"内 客厅 日"_s)},
        {u"@SCENE 外 街道"_s, marked(LineRole::scene, u"外 街道"_s)},
        {u"@Scene: 外 街道"_s, marked(LineRole::scene, u"外 街道"_s)},
        {u"@备注：改"_s, marked(LineRole::note, u"改"_s)},
        {u"@台词描述 低头"_s, marked(LineRole::paren, u"低头"_s)},
        {u"@ep 3"_s, marked(LineRole::episode, u"3"_s)},
        {u"@字幕　三年后"_s, marked(LineRole::subtitle, u"三年后"_s)},
        {u"@人物 张三"_s, marked(LineRole::character, u"人物 张三"_s)},
        {u"@转场切至"_s, marked(LineRole::character, u"转场切至"_s)},
        {u"@张三（画外）"_s, marked(LineRole::character, u"张三（画外）"_s)},
        {u"@ 张三"_s, marked(LineRole::character, u"张三"_s)},
        {u"@scenery"_s, marked(LineRole::character, u"scenery"_s)},
        {u"@场景 内\v客厅"_s, marked(LineRole::character, u"场景 内\v客厅"_s)},
        {u"@场景\u180E内"_s, marked(LineRole::scene, u"\u180E内"_s)},
        {u"@场景 内"_s + loneSurrogate, marked(LineRole::scene, u"内"_s + loneSurrogate)},
        // A combining mark or an emoji makes the first or last character something else.
        {u"!\u0301客厅"_s, std::nullopt},
        {u"【切至】\u0301"_s, std::nullopt},
        {u"【👍】"_s, marked(LineRole::transition, u"【👍】"_s)},
        {u"👍 开场"_s, std::nullopt},
        {u"@张三👨‍👩‍👧"_s, marked(LineRole::character, u"张三👨‍👩‍👧"_s)},
        {u"# 你好\u0301"_s, marked(LineRole::dialogue, u"你好\u0301"_s)},
        {u"平常的一句话"_s, std::nullopt},
    };
    for (const MarkerCase& testCase : cases) {
        SCOPED_TRACE(testCase.line.toStdString());
        EXPECT_EQ(parseMarkedLine(testCase.line), testCase.expected);
    }
}

// Lines are trimmed before they are parsed, and trimming must leave the marker first. A byte order
// mark, a no-break space, an ideographic space and U+2028 all go; a zero-width space stays and so
// belongs to the content.
TEST(LineClassifier, TrimmingNeverChangesRoleOrContent)
{
    const QStringList padded = {u"  ! 客厅\t"_s, u"\uFEFF! 客厅"_s, u"\u3000! 客厅\u3000"_s,
                                u"\u00A0! 客厅 \u2028"_s};
    for (const QString& line : padded) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(trimmed(line), u"! 客厅");
        EXPECT_EQ(parseMarkedLine(trimmed(line)), marked(LineRole::scene, u"客厅"_s));
    }
    EXPECT_EQ(trimmed(u"\u200B甲\u200B"), u"\u200B甲\u200B") << "a zero-width space is no white space";
    EXPECT_TRUE(trimmed(u" \t\uFEFF\u3000").isEmpty());
}

// Gives a role to a line without a marker. An empty line is blank in either context. Inside
// dialogue, text in brackets of either width is a parenthetical and other text is dialogue;
// outside dialogue both are action.
TEST(LineClassifier, ImplicitRoleFollowsDialogueContext)
{
    const struct {
        QString line;
        bool isDialogueContext;
        LineRole expected;
    } cases[] = {
        {QString(), true, LineRole::blank},   {QString(), false, LineRole::blank},
        {u"你好"_s, true, LineRole::dialogue}, {u"(笑)"_s, true, LineRole::paren},
        {u"（笑）"_s, true, LineRole::paren},  {u"你好"_s, false, LineRole::action},
        {u"(笑)"_s, false, LineRole::action},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.line.toStdString());
        EXPECT_EQ(implicitRole(testCase.line, testCase.isDialogueContext), testCase.expected);
    }
}

// Each side is checked separately, and a bracket of either width counts as present. Added brackets
// are full-width, so "(小声" ends up with mixed kinds as "(小声）". Empty text gives the same
// placeholder as a bare "¥".
TEST(LineClassifier, WrapParentheticalAddsOnlyMissingSides)
{
    const std::pair<QString, QString> cases[] = {
        {QString(), u"（轻声）"_s},  {u"小声"_s, u"（小声）"_s}, {u"(小声"_s, u"(小声）"_s},
        {u"（小声）"_s, u"（小声）"_s}, {u"小声)"_s, u"（小声)"_s}, {u"(小声)"_s, u"(小声)"_s},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(wrapParenthetical(text), expected) << text.toStdString();
}

TEST(LineClassifier, MentionsInActionLines)
{
    const std::pair<QString, QStringList> cases[] = {
        {u"张三走进来"_s, {}},
        {u"@张三，走进来"_s, {u"张三"_s}},
        {u"@张三走进来。"_s, {u"张三走进来"_s}},
        {u"@李四 和 @王五"_s, {u"李四 和"_s, u"王五"_s}},
        {u"@李四，@王五。"_s, {u"李四"_s, u"王五"_s}},
        {u"写信给 li@example.com 了"_s, {}},
        {u"@ ，"_s, {QString()}},
        {u"@Anna-Lee·王，进门"_s, {u"Anna-Lee·王"_s}},
        {u"@张三\u180E李四"_s, {u"张三"_s}},
        {u"@张三\u3000和\u000B李四"_s, {u"张三\u3000和\u000B李四"_s}},
        {u"@张三"_s + loneSurrogate + u"，@李四"_s, {u"张三"_s, u"李四"_s}},
    };
    for (const auto& [content, names] : cases)
        EXPECT_EQ(mentionedCharacters(content), names) << content.toStdString();
}

// Of forty characters the first 32 form the name; the other eight are dropped and do not come back
// as a second mention.
TEST(LineClassifier, MentionRunsStopAfterThirtyTwoCodePoints)
{
    const QString longName(40, QChar(u'甲'));
    EXPECT_EQ(mentionedCharacters(u'@' + longName), QStringList{QString(32, QChar(u'甲'))});
}

// Bracketed groups are removed wherever they stand and the rest is trimmed, so a cue that is
// nothing but a group has an empty name. Unlike transitions, groups may close with the other width
// of bracket, as "张三（画外)" does. An unclosed group, or one with a form feed or U+2028 inside, stays
// in the name.
TEST(LineClassifier, CueNameDropsParentheticalGroups)
{
    const std::pair<QString, QString> cases[] = {
        {u"张三（画外）"_s, u"张三"_s}, {u"张三 (V.O.)"_s, u"张三"_s}, {u"（画外）"_s, QString()},
        {u"张三(画外"_s, u"张三(画外"_s}, {u"张三（画外)"_s, u"张三"_s},  {u"张三"_s, u"张三"_s},
        {u"（旁白）李四（冷笑）"_s, u"李四"_s},
        {u"张三（画\f外）"_s, u"张三（画\f外）"_s},
        {u"张三（画\u2028外）"_s, u"张三（画\u2028外）"_s},
        {u"张三（"_s + loneSurrogate + u"）"_s, u"张三"_s},
    };
    for (const auto& [content, name] : cases)
        EXPECT_EQ(cueName(content), name) << content.toStdString();
}

// Expected bounds give the line with its terminator, then without it, each as location and length.
// Offset 3 lies between CR and LF yet still belongs to the first line, {0, 4} and {0, 2}. Offset 8
// is the end of the text and belongs to the last line.
TEST(ScriptText, LineBoundsKeepCarriageReturnLineFeedTogether)
{
    const QString text = u"ab\r\ncd\ne"_s;
    const struct {
        qsizetype location;
        LineBounds expected;
    } cases[] = {
        {0, {{0, 4}, {0, 2}}}, {2, {{0, 4}, {0, 2}}}, {3, {{0, 4}, {0, 2}}},
        {4, {{4, 3}, {4, 2}}}, {6, {{4, 3}, {4, 2}}}, {7, {{7, 1}, {7, 1}}},
        {8, {{7, 1}, {7, 1}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.location);
        EXPECT_EQ(lineBounds(text, testCase.location), testCase.expected);
    }
    // Past a final terminator there is one more, empty line, and an empty text also has one line,
    // so a lookup at the end of the text has a line to return.
    EXPECT_EQ(lineBounds(u"a\n", 2), (LineBounds{{2, 0}, {2, 0}}));
    EXPECT_EQ(lineBounds(u"", 0), (LineBounds{{0, 0}, {0, 0}}));
}

// The walk must cover the text without gap or overlap. In "\r\r\n" the first CR ends a line by
// itself at {0, 1}, the next CR joins the LF as {1, 2}, and an empty line follows at {3, 0}.
TEST(ScriptText, LineWalkTilesTheText)
{
    const struct {
        QString text;
        QList<LineBounds> expected;
    } cases[] = {
        {QString(), {{{0, 0}, {0, 0}}}},
        {u"a\n"_s, {{{0, 2}, {0, 1}}, {{2, 0}, {2, 0}}}},
        {u"a\r\nb\rc\u2028d\u0085e\u2029"_s,
         {{{0, 3}, {0, 1}}, {{3, 2}, {3, 1}}, {{5, 2}, {5, 1}}, {{7, 2}, {7, 1}}, {{9, 2}, {9, 1}},
          {{11, 0}, {11, 0}}}},
        {u"\n\n"_s, {{{0, 1}, {0, 0}}, {{1, 1}, {1, 0}}, {{2, 0}, {2, 0}}}},
        {u"\r\r\n"_s, {{{0, 1}, {0, 0}}, {{1, 2}, {1, 0}}, {{3, 0}, {3, 0}}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        QList<LineBounds> lines;
        forEachLine(testCase.text, [&](const LineBounds& bounds) { lines.append(bounds); });
        EXPECT_EQ(lines, testCase.expected);
        // Looking up each line by its start must give the bounds the walk reported, so the two
        // ways of cutting lines cannot drift apart.
        for (const LineBounds& line : lines)
            EXPECT_EQ(lineBounds(testCase.text, line.full.location), line);
    }
}

// The block must open on the first line that is not blank and close on a later "---", which may
// have trailing spaces; an unclosed block is no block. The range starts at the opening dashes and
// includes the closing line's terminator. In the third row the blank lines take 4 units, then 4 +
// 9 + 6 gives the length 19.
TEST(FrontMatter, RangeOfTheOpeningBlock)
{
    const struct {
        QString text;
        std::optional<TextRange> expected;
    } cases[] = {
        {QString(), std::nullopt},
        {u"---\ntitle: 甲\n---\n! 客厅"_s, TextRange{0, 17}},
        {u"\n  \n---\ntitle: 甲\n--- \r\n正文"_s, TextRange{4, 19}},
        {u"---\ntitle: 甲\n---"_s, TextRange{0, 16}},
        {u"---\ntitle: 甲\n"_s, std::nullopt},
        {u"title: X\n---\na\n---\n"_s, std::nullopt},
        {u"----\na\n----\n"_s, std::nullopt},
        {u"- - -\na\n- - -\n"_s, std::nullopt},
        {u"---\n---\n"_s, TextRange{0, 8}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        EXPECT_EQ(frontMatterRange(testCase.text), testCase.expected);
    }
}

// Read from the first lines alone, the body is the line the whole text's index gives as the first one that is
// neither front matter nor blank.
TEST(FrontMatter, BodyIsTheFirstLineAfterTheBlockThatIsNotBlank)
{
    const struct {
        const char* row;
        QString text;
        std::optional<TextRange> expected;
    } cases[] = {
        {"BlankLinesBetween", u"---\ntitle: 甲\n---\n\n  \n! 客厅\n+ 他走进来。"_s, TextRange{21, 4}},
        {"BlankLinesBeforeAndWideSpace", u"\n---\na\n---\r\n\u3000\r\n@张三"_s, TextRange{15, 3}},
        {"NothingButBlankLinesAfter", u"---\na\n---\n\n"_s, std::nullopt},
        {"BlockEndsTheText", u"---\na\n---"_s, std::nullopt},
        {"BlockNeverCloses", u"---\na\n! 客厅\n"_s, std::nullopt},
        {"TextBeforeTheBlock", u"! 客厅\n---\na\n---\n正文"_s, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.row);
        EXPECT_EQ(bodyAfterFrontMatter(testCase.text), testCase.expected);
        // Indexing the whole text gives a second, independent answer that the shortcut has to
        // agree with.
        const ScriptIndex index(testCase.text);
        const QList<ScriptLine>& lines = index.lines();
        // Needed because a text without front matter still has a first line that is not blank,
        // while the shortcut returns nothing for it.
        const bool hasFrontMatter =
            std::ranges::any_of(lines, [](const ScriptLine& line) { return line.role == LineRole::meta; });
        const auto body = std::ranges::find_if(lines, [](const ScriptLine& line) {
            return line.role != LineRole::meta && line.role != LineRole::blank;
        });
        // The iterator is dereferenced only after the check against end(), which the rows with
        // nothing after the block rely on.
        EXPECT_EQ(hasFrontMatter && body != lines.end() ? std::optional(body->bodyRange) : std::nullopt,
                  testCase.expected);
    }
}

// Key and value are trimmed, and later colons stay in the value, as in the url row. An empty value
// still makes an entry, but an empty key does not, and a full-width colon separates nothing.
TEST(FrontMatter, EntriesSplitAtTheFirstAsciiColon)
{
    using Entry = std::optional<std::pair<QString, QString>>;
    const std::pair<QString, Entry> cases[] = {
        {u"title: 归来"_s, std::pair{u"title"_s, u"归来"_s}},
        {u"Header :  《甲》之《乙》 "_s, std::pair{u"Header"_s, u"《甲》之《乙》"_s}},
        {u"url: https://x.example/a"_s, std::pair{u"url"_s, u"https://x.example/a"_s}},
        {u"draft:"_s, std::pair{u"draft"_s, QString()}},
        {u"标题：X"_s, std::nullopt},
        {u": x"_s, std::nullopt},
        {u"---"_s, std::nullopt},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(frontMatterEntry(line), expected) << line.toStdString();
}

// Groups list the whole match first, then the captures. One terminator at the end is tolerated but
// left out of the captured text; two make the match fail.
TEST(ScriptPatterns, MatchAsIcuDoes)
{
    const struct {
        // Points at the object the accessor returns by reference, so the table holds no copies of
        // the patterns.
        const QRegularExpression* pattern;
        QString text;
        QStringList groups; // empty: no match
    } cases[] = {
        // "$" also matches before one line terminator at the end, a CR LF pair taken whole.
        {&Patterns::episodeHeading(), u"EP01 归来\u2028"_s, {u"EP01 归来"_s, u"EP01"_s, u"归来"_s}},
        {&Patterns::episodeHeading(), u"EP01 归来\r\n"_s, {u"EP01 归来"_s, u"EP01"_s, u"归来"_s}},
        {&Patterns::episodeHeading(), u"EP01 归来\n\n"_s, {}},
        {&Patterns::roleKeyword(), u"场景 客厅\u0085"_s, {u"场景 客厅"_s, u"场景"_s, u"客厅"_s}},
        {&Patterns::roleKeyword(), u"场景 客\r厅"_s, {}},
        // Case-insensitive: the letter after the number may be any case, "EP" too.
        {&Patterns::episodeHeading(), u"eP12b 终"_s, {u"eP12b 终"_s, u"eP12b"_s, u"终"_s}},
        {&Patterns::parentheticalGroup(), u"甲(乙\u000B丙)"_s, {}},
        {&Patterns::boldSpan(), u"**重"_s + loneSurrogate + u"**"_s,
         {u"**重"_s + loneSurrogate + u"**"_s, u"重"_s + loneSurrogate}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        const QRegularExpressionMatch match = PatternMatching::match(*testCase.pattern, testCase.text);
        QStringList groups;
        // Without a match the list stays empty. A match always contributes group 0, so an empty
        // list cannot mean anything else.
        for (int group = 0; match.hasMatch() && group <= match.lastCapturedIndex(); ++group)
            groups.append(PatternMatching::captured(testCase.text, match, group).toString());
        EXPECT_EQ(groups, testCase.groups);
    }
}

// A pattern that fails to compile matches nothing, so rows that expect no match would still pass;
// this test reports the broken pattern itself.
TEST(ScriptPatterns, EveryPatternCompiles)
{
    for (const QRegularExpression* pattern :
         {&Patterns::episodeHeading(), &Patterns::roleKeyword(), &Patterns::parentheticalGroup(),
          &Patterns::mention(), &Patterns::boldSpan(), &Patterns::boldRun()})
        EXPECT_TRUE(pattern->isValid()) << pattern->pattern().toStdString() << ": "
                                        << pattern->errorString().toStdString();
}
