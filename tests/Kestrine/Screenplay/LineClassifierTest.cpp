#include "PatternMatching.h"
#include "Screenplay/FrontMatter.h"
#include "Screenplay/LineClassifier.h"
#include "Screenplay/ScriptPatterns.h"
#include "Screenplay/ScriptText.h"

#include "KestrinePrinters.h"

#include <gmock/gmock.h>

using namespace Screenplay;

namespace {

struct MarkerCase {
    QString line;
    std::optional<MarkedLine> expected;
};

MarkedLine marked(LineRole role, const QString& content)
{
    return MarkedLine{role, content};
}

// A lone surrogate, which a text view may hold: the patterns read it as one code point.
const QString loneSurrogate(1, QChar(char16_t(0xD800)));

}

TEST(LineRole, RawValuesAndTitlesRoundTrip)
{
    const QStringList titles = {u"单集"_qs, u"场景"_qs, u"动作"_qs, u"人物"_qs, u"台词"_qs, u"指示"_qs,
                                u"转场"_qs, u"字幕"_qs, u"备注"_qs, u"分页"_qs, u"封面"_qs, u"空行"_qs};
    const QStringList raws = {u"episode"_qs, u"scene"_qs, u"action"_qs, u"character"_qs,
                              u"dialogue"_qs, u"paren"_qs, u"transition"_qs, u"subtitle"_qs,
                              u"note"_qs, u"pagebreak"_qs, u"meta"_qs, u"blank"_qs};
    for (int position = 0; position < int(allLineRoles.size()); ++position) {
        const LineRole role = allLineRoles[position];
        EXPECT_EQ(rawValue(role), raws[position]);
        EXPECT_EQ(title(role), titles[position]);
        EXPECT_EQ(lineRoleFromRawValue(raws[position]), role);
    }
    EXPECT_EQ(lineRoleFromRawValue(u"Scene"), std::nullopt);
    EXPECT_EQ(lineRoleFromRawValue(u"人物"), std::nullopt);
    EXPECT_EQ(lineRoleFromRawValue(u""), std::nullopt);
}

TEST(LineClassifier, MarkerGrammar)
{
    const std::vector<MarkerCase> cases = {
        // Placeholders of bare markers.
        {u"!"_qs, marked(LineRole::scene, u"内 地点 - 时间"_qs)},
        {u"+"_qs, marked(LineRole::action, u"动作描写。"_qs)},
        {u"#"_qs, marked(LineRole::dialogue, u"台词。"_qs)},
        {u"%"_qs, marked(LineRole::subtitle, u"字幕内容"_qs)},
        {u"//"_qs, marked(LineRole::note, u"备注"_qs)},
        {u"¥"_qs, marked(LineRole::paren, u"（轻声）"_qs)},
        // Full-width forms and contents.
        {u"！ 客厅"_qs, marked(LineRole::scene, u"客厅"_qs)},
        {u"＋走进来"_qs, marked(LineRole::action, u"走进来"_qs)},
        {u"％ 三年后"_qs, marked(LineRole::subtitle, u"三年后"_qs)},
        {u"￥ 笑"_qs, marked(LineRole::paren, u"（笑）"_qs)},
        {u"¥ (笑)"_qs, marked(LineRole::paren, u"(笑)"_qs)},
        {u"!!客厅"_qs, marked(LineRole::scene, u"!客厅"_qs)},
        {u"# 你好"_qs, marked(LineRole::dialogue, u"你好"_qs)},
        {u"## 客厅"_qs, marked(LineRole::scene, u"客厅"_qs)},
        {u"##客厅"_qs, marked(LineRole::dialogue, u"#客厅"_qs)},
        {u"＃ 你好"_qs, std::nullopt},
        {u"//注"_qs, marked(LineRole::note, u"注"_qs)},
        {u"/ 注"_qs, std::nullopt},
        {u"／／注"_qs, std::nullopt},
        // Episode headings.
        {u"EP01"_qs, marked(LineRole::episode, u"EP01"_qs)},
        {u"ep 3：归来"_qs, marked(LineRole::episode, u"EP3 归来"_qs)},
        {u"EP01：归来"_qs, marked(LineRole::episode, u"EP01 归来"_qs)},
        {u"ep 01 归来"_qs, marked(LineRole::episode, u"EP01 归来"_qs)},
        {u"EP01归来"_qs, marked(LineRole::episode, u"EP01 归来"_qs)},
        {u"Ep十二"_qs, marked(LineRole::episode, u"EP十二"_qs)},
        {u"ep1a"_qs, marked(LineRole::episode, u"EP1A"_qs)},
        {u"EP0001"_qs, marked(LineRole::episode, u"EP000 1"_qs)},
        {u"EP　3 — 风起"_qs, marked(LineRole::episode, u"EP3 风起"_qs)},
        {u"Episode 1"_qs, std::nullopt},
        {u"Eve"_qs, std::nullopt},
        {u"EPA"_qs, std::nullopt},
        // "." stops at U+000B and U+000C; "\s" is White_Space, which U+180E is not.
        {u"EP01 归来\f下集"_qs, std::nullopt},
        {u"EP\u180E01"_qs, std::nullopt},
        {u"EP01 归"_qs + loneSurrogate, marked(LineRole::episode, u"EP01 归"_qs + loneSurrogate)},
        // Interior / exterior headings.
        {u"内 客厅 日"_qs, marked(LineRole::scene, u"内 客厅 日"_qs)},
        {u"外　街道"_qs, marked(LineRole::scene, u"外　街道"_qs)},
        {u"内/外 车内"_qs, marked(LineRole::scene, u"内/外 车内"_qs)},
        {u"内外"_qs, marked(LineRole::scene, u"内外"_qs)},
        {u"内景 客厅"_qs, std::nullopt},
        {u"外面下雨了"_qs, std::nullopt},
        // Transitions pair their brackets by kind.
        {u"【切至】"_qs, marked(LineRole::transition, u"【切至】"_qs)},
        {u"[CUT TO]"_qs, marked(LineRole::transition, u"[CUT TO]"_qs)},
        {u"【】"_qs, std::nullopt},
        {u"[]"_qs, std::nullopt},
        {u"【切至"_qs, std::nullopt},
        {u"【切】至】"_qs, std::nullopt},
        {u"[切至】"_qs, std::nullopt},
        {u"【切至]"_qs, std::nullopt},
        // "@" lines: keywords (any case), cues and keyword contents as written.
        {u"@"_qs, marked(LineRole::character, QString())},
        {u"@分页"_qs, marked(LineRole::pagebreak, QString())},
        {u"@场景"_qs, marked(LineRole::scene, QString())},
        {u"@场景 内 客厅 日"_qs, marked(LineRole::scene, u"内 客厅 日"_qs)},
        {u"@SCENE 外 街道"_qs, marked(LineRole::scene, u"外 街道"_qs)},
        {u"@Scene: 外 街道"_qs, marked(LineRole::scene, u"外 街道"_qs)},
        {u"@备注：改"_qs, marked(LineRole::note, u"改"_qs)},
        {u"@台词描述 低头"_qs, marked(LineRole::paren, u"低头"_qs)},
        {u"@ep 3"_qs, marked(LineRole::episode, u"3"_qs)},
        {u"@字幕　三年后"_qs, marked(LineRole::subtitle, u"三年后"_qs)},
        {u"@人物 张三"_qs, marked(LineRole::character, u"人物 张三"_qs)},
        {u"@转场切至"_qs, marked(LineRole::character, u"转场切至"_qs)},
        {u"@张三（画外）"_qs, marked(LineRole::character, u"张三（画外）"_qs)},
        {u"@ 张三"_qs, marked(LineRole::character, u"张三"_qs)},
        {u"@scenery"_qs, marked(LineRole::character, u"scenery"_qs)},
        {u"@场景 内\v客厅"_qs, marked(LineRole::character, u"场景 内\v客厅"_qs)},
        {u"@场景\u180E内"_qs, marked(LineRole::scene, u"\u180E内"_qs)},
        {u"@场景 内"_qs + loneSurrogate, marked(LineRole::scene, u"内"_qs + loneSurrogate)},
        // A combining mark or an emoji makes the first or last character something else.
        {u"!\u0301客厅"_qs, std::nullopt},
        {u"【切至】\u0301"_qs, std::nullopt},
        {u"【👍】"_qs, marked(LineRole::transition, u"【👍】"_qs)},
        {u"👍 开场"_qs, std::nullopt},
        {u"@张三👨‍👩‍👧"_qs, marked(LineRole::character, u"张三👨‍👩‍👧"_qs)},
        {u"# 你好\u0301"_qs, marked(LineRole::dialogue, u"你好\u0301"_qs)},
        {u"平常的一句话"_qs, std::nullopt},
    };
    for (const MarkerCase& testCase : cases) {
        SCOPED_TRACE(testCase.line.toStdString());
        EXPECT_EQ(parseMarkedLine(testCase.line), testCase.expected);
    }
}

TEST(LineClassifier, TrimmingNeverChangesRoleOrContent)
{
    const QStringList padded = {u"  ! 客厅\t"_qs, u"\uFEFF! 客厅"_qs, u"\u3000! 客厅\u3000"_qs,
                                u"\u00A0! 客厅 \u2028"_qs};
    for (const QString& line : padded) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(trimmed(line), u"! 客厅");
        EXPECT_EQ(parseMarkedLine(trimmed(line)), marked(LineRole::scene, u"客厅"_qs));
    }
    EXPECT_EQ(trimmed(u"\u200B甲\u200B"), u"\u200B甲\u200B") << "a zero-width space is no white space";
    EXPECT_TRUE(trimmed(u" \t\uFEFF\u3000").isEmpty());
}

TEST(LineClassifier, ImplicitRoleFollowsDialogueContext)
{
    const struct {
        QString line;
        bool isDialogueContext;
        LineRole expected;
    } cases[] = {
        {QString(), true, LineRole::blank},   {QString(), false, LineRole::blank},
        {u"你好"_qs, true, LineRole::dialogue}, {u"(笑)"_qs, true, LineRole::paren},
        {u"（笑）"_qs, true, LineRole::paren},  {u"你好"_qs, false, LineRole::action},
        {u"(笑)"_qs, false, LineRole::action},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.line.toStdString());
        EXPECT_EQ(implicitRole(testCase.line, testCase.isDialogueContext), testCase.expected);
    }
}

TEST(LineClassifier, WrapParentheticalAddsOnlyMissingSides)
{
    const std::pair<QString, QString> cases[] = {
        {QString(), u"（轻声）"_qs},  {u"小声"_qs, u"（小声）"_qs}, {u"(小声"_qs, u"(小声）"_qs},
        {u"（小声）"_qs, u"（小声）"_qs}, {u"小声)"_qs, u"（小声)"_qs}, {u"(小声)"_qs, u"(小声)"_qs},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(wrapParenthetical(text), expected) << text.toStdString();
}

TEST(LineClassifier, MentionsInActionLines)
{
    const std::pair<QString, QStringList> cases[] = {
        {u"张三走进来"_qs, {}},
        {u"@张三，走进来"_qs, {u"张三"_qs}},
        {u"@张三走进来。"_qs, {u"张三走进来"_qs}},
        {u"@李四 和 @王五"_qs, {u"李四 和"_qs, u"王五"_qs}},
        {u"@李四，@王五。"_qs, {u"李四"_qs, u"王五"_qs}},
        {u"写信给 li@example.com 了"_qs, {}},
        {u"@ ，"_qs, {QString()}},
        {u"@Anna-Lee·王，进门"_qs, {u"Anna-Lee·王"_qs}},
        {u"@张三\u180E李四"_qs, {u"张三"_qs}},
        {u"@张三\u3000和\u000B李四"_qs, {u"张三\u3000和\u000B李四"_qs}},
        {u"@张三"_qs + loneSurrogate + u"，@李四"_qs, {u"张三"_qs, u"李四"_qs}},
    };
    for (const auto& [content, names] : cases)
        EXPECT_EQ(mentionedCharacters(content), names) << content.toStdString();
}

TEST(LineClassifier, MentionRunsStopAfterThirtyTwoCodePoints)
{
    const QString longName(40, QChar(u'甲'));
    EXPECT_EQ(mentionedCharacters(u'@' + longName), QStringList{QString(32, QChar(u'甲'))});
}

TEST(LineClassifier, CueNameDropsParentheticalGroups)
{
    const std::pair<QString, QString> cases[] = {
        {u"张三（画外）"_qs, u"张三"_qs}, {u"张三 (V.O.)"_qs, u"张三"_qs}, {u"（画外）"_qs, QString()},
        {u"张三(画外"_qs, u"张三(画外"_qs}, {u"张三（画外)"_qs, u"张三"_qs},  {u"张三"_qs, u"张三"_qs},
        {u"（旁白）李四（冷笑）"_qs, u"李四"_qs},
        {u"张三（画\f外）"_qs, u"张三（画\f外）"_qs},
        {u"张三（画\u2028外）"_qs, u"张三（画\u2028外）"_qs},
        {u"张三（"_qs + loneSurrogate + u"）"_qs, u"张三"_qs},
    };
    for (const auto& [content, name] : cases)
        EXPECT_EQ(cueName(content), name) << content.toStdString();
}

TEST(ScriptText, LineBoundsKeepCarriageReturnLineFeedTogether)
{
    const QString text = u"ab\r\ncd\ne"_qs;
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
    EXPECT_EQ(lineBounds(u"a\n", 2), (LineBounds{{2, 0}, {2, 0}}));
    EXPECT_EQ(lineBounds(u"", 0), (LineBounds{{0, 0}, {0, 0}}));
}

TEST(ScriptText, LineWalkTilesTheText)
{
    const struct {
        QString text;
        QList<LineBounds> expected;
    } cases[] = {
        {QString(), {{{0, 0}, {0, 0}}}},
        {u"a\n"_qs, {{{0, 2}, {0, 1}}, {{2, 0}, {2, 0}}}},
        {u"a\r\nb\rc\u2028d\u0085e\u2029"_qs,
         {{{0, 3}, {0, 1}}, {{3, 2}, {3, 1}}, {{5, 2}, {5, 1}}, {{7, 2}, {7, 1}}, {{9, 2}, {9, 1}},
          {{11, 0}, {11, 0}}}},
        {u"\n\n"_qs, {{{0, 1}, {0, 0}}, {{1, 1}, {1, 0}}, {{2, 0}, {2, 0}}}},
        {u"\r\r\n"_qs, {{{0, 1}, {0, 0}}, {{1, 2}, {1, 0}}, {{3, 0}, {3, 0}}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        QList<LineBounds> lines;
        forEachLine(testCase.text, [&](const LineBounds& bounds) { lines.append(bounds); });
        EXPECT_EQ(lines, testCase.expected);
        for (const LineBounds& line : lines)
            EXPECT_EQ(lineBounds(testCase.text, line.full.location), line);
    }
}

TEST(FrontMatter, RangeOfTheOpeningBlock)
{
    const struct {
        QString text;
        std::optional<TextRange> expected;
    } cases[] = {
        {QString(), std::nullopt},
        {u"---\ntitle: 甲\n---\n! 客厅"_qs, TextRange{0, 17}},
        {u"\n  \n---\ntitle: 甲\n--- \r\n正文"_qs, TextRange{4, 19}},
        {u"---\ntitle: 甲\n---"_qs, TextRange{0, 16}},
        {u"---\ntitle: 甲\n"_qs, std::nullopt},
        {u"title: X\n---\na\n---\n"_qs, std::nullopt},
        {u"----\na\n----\n"_qs, std::nullopt},
        {u"- - -\na\n- - -\n"_qs, std::nullopt},
        {u"---\n---\n"_qs, TextRange{0, 8}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        EXPECT_EQ(frontMatterRange(testCase.text), testCase.expected);
    }
}

TEST(FrontMatter, EntriesSplitAtTheFirstAsciiColon)
{
    using Entry = std::optional<std::pair<QString, QString>>;
    const std::pair<QString, Entry> cases[] = {
        {u"title: 归来"_qs, std::pair{u"title"_qs, u"归来"_qs}},
        {u"Header :  《甲》之《乙》 "_qs, std::pair{u"Header"_qs, u"《甲》之《乙》"_qs}},
        {u"url: https://x.example/a"_qs, std::pair{u"url"_qs, u"https://x.example/a"_qs}},
        {u"draft:"_qs, std::pair{u"draft"_qs, QString()}},
        {u"标题：X"_qs, std::nullopt},
        {u": x"_qs, std::nullopt},
        {u"---"_qs, std::nullopt},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(frontMatterEntry(line), expected) << line.toStdString();
}

TEST(ScriptPatterns, MatchAsIcuDoes)
{
    const struct {
        const QRegularExpression* pattern;
        QString text;
        QStringList groups; // empty: no match
    } cases[] = {
        // "$" also matches before one line terminator at the end, a CR LF pair taken whole.
        {&Patterns::episodeHeading(), u"EP01 归来\u2028"_qs, {u"EP01 归来"_qs, u"EP01"_qs, u"归来"_qs}},
        {&Patterns::episodeHeading(), u"EP01 归来\r\n"_qs, {u"EP01 归来"_qs, u"EP01"_qs, u"归来"_qs}},
        {&Patterns::episodeHeading(), u"EP01 归来\n\n"_qs, {}},
        {&Patterns::roleKeyword(), u"场景 客厅\u0085"_qs, {u"场景 客厅"_qs, u"场景"_qs, u"客厅"_qs}},
        {&Patterns::roleKeyword(), u"场景 客\r厅"_qs, {}},
        // Case-insensitive: the letter after the number may be any case, "EP" too.
        {&Patterns::episodeHeading(), u"eP12b 终"_qs, {u"eP12b 终"_qs, u"eP12b"_qs, u"终"_qs}},
        {&Patterns::parentheticalGroup(), u"甲(乙\u000B丙)"_qs, {}},
        {&Patterns::boldSpan(), u"**重"_qs + loneSurrogate + u"**"_qs,
         {u"**重"_qs + loneSurrogate + u"**"_qs, u"重"_qs + loneSurrogate}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        const QRegularExpressionMatch match = PatternMatching::match(*testCase.pattern, testCase.text);
        QStringList groups;
        for (int group = 0; match.hasMatch() && group <= match.lastCapturedIndex(); ++group)
            groups.append(PatternMatching::captured(testCase.text, match, group).toString());
        EXPECT_EQ(groups, testCase.groups);
    }
}

TEST(ScriptPatterns, EveryPatternCompiles)
{
    for (const QRegularExpression* pattern :
         {&Patterns::episodeHeading(), &Patterns::roleKeyword(), &Patterns::parentheticalGroup(),
          &Patterns::mention(), &Patterns::boldSpan()})
        EXPECT_TRUE(pattern->isValid()) << pattern->pattern().toStdString() << ": "
                                        << pattern->errorString().toStdString();
}
