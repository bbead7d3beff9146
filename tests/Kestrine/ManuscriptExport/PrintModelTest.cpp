/*
 * Checks how a manuscript text becomes the printed model: its running header, its cover rows and
 * its body paragraphs. The tests go from the smallest piece to the whole, first the print styles
 * and their layouts, then the splitting of a line into bold and plain runs, then whole manuscripts
 * passed to buildPrintParagraphs. Expected paragraphs are built by small helpers and compared as
 * whole values, so a wrong style, run, scene number or page start fails a case. The last test
 * covers the codes, texts and equality of the export error.
 */
#include "Kestrine/ManuscriptExport/ManuscriptExportError.h"
#include "Kestrine/ManuscriptExport/PrintModel.h"
#include "Kestrine/Screenplay/LineRole.h"

#include "KestrinePrinters.h"

#include <gmock/gmock.h>

#include <vector>

using namespace Qt::StringLiterals;
using namespace Kestrine;

inline void PrintTo(PrintStyle style, std::ostream* out)
{
    *out << printStyleRawValue(style).toStdString();
}

// The weight comes before the text because two runs may differ in nothing else. Without it a
// failed comparison could show two equal-looking values.
inline void PrintTo(const ManuscriptRun& run, std::ostream* out)
{
    *out << (run.bold ? "bold " : "plain ");
    PrintTo(run.text, out);
}

// Writes the style, the runs in brackets, and then just those extras that are set. A scene
// numbered 2 that opens a page reads "scene [plain ...; ] scene 2 starts page".
inline void PrintTo(const PrintParagraph& paragraph, std::ostream* out)
{
    *out << printStyleRawValue(paragraph.style).toStdString() << " [";
    for (const ManuscriptRun& run : paragraph.runs) {
        PrintTo(run, out);
        *out << "; ";
    }
    *out << "]";
    // Tests whether a number is present, not whether it is nonzero, so a scene wrongly numbered 0
    // would still show up in the output.
    if (paragraph.sceneNumber)
        *out << " scene " << *paragraph.sceneNumber;
    if (paragraph.startsPage)
        *out << " starts page";
}

namespace {

ManuscriptRun plain(const QString& text)
{
    return ManuscriptRun{text, false};
}

ManuscriptRun bold(const QString& text)
{
    return ManuscriptRun{text, true};
}

// Wraps the text in exactly one plain run and does not look for bold markers. Expected paragraphs
// with bold parts therefore have to list their runs themselves, as the bold cases below do. An
// empty text still gives one run with empty text, not an empty list, which is what the cases for
// bare markers compare against.
PrintParagraph paragraph(PrintStyle style, const QString& text, std::optional<int> sceneNumber = std::nullopt,
                         bool startsPage = false)
{
    return PrintParagraph{style, {plain(text)}, sceneNumber, startsPage};
}

// Leaves the scene number unset, so a scene that opens a page cannot be expected through this
// helper and is written out in full in its case.
PrintParagraph pageOpening(PrintStyle style, const QString& text)
{
    return paragraph(style, text, std::nullopt, true);
}

// A manuscript and the body paragraphs it prints.
struct BodyCase {
    const char* name;
    QString text;
    QList<PrintParagraph> expected;
};

// Compares just the body; the header and cover have their own test. A failed case does not stop
// the ones after it, and the trace names the case that failed.
void expectBodies(const std::vector<BodyCase>& cases)
{
    for (const BodyCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(ManuscriptExport::buildPrintParagraphs(testCase.text).body, testCase.expected);
    }
}

}

// The position of a style in allPrintStyles is compared with this list, so reordering or inserting
// a style means changing the list in the same way.
TEST(PrintStyle, RawValuesRoundTripInDeclarationOrder)
{
    const QStringList raws = {u"episode"_s, u"scene"_s,    u"action"_s,          u"character"_s, u"dialogue"_s,
                              u"paren"_s,   u"transition"_s, u"subtitle"_s,      u"brand"_s,     u"title"_s,
                              u"subtitleOnCover"_s, u"draft"_s, u"contact"_s};
    // Has to stop the test on a mismatch, because the loop uses positions from raws to index
    // allPrintStyles and could otherwise read past its end.
    ASSERT_EQ(allPrintStyles.size(), size_t(raws.size()));
    for (int position = 0; position < raws.size(); ++position) {
        const PrintStyle style = allPrintStyles[position];
        EXPECT_EQ(printStyleRawValue(style), raws[position]);
        EXPECT_EQ(printStyleFromRawValue(raws[position]), style);
        // A style hashes like its raw string under the same seed. The 7 is just a sample seed that
        // shows the seed is passed on.
        EXPECT_EQ(qHash(style, 7), qHash(raws[position], 7));
    }
    // The lookup is exact: "scene" is a style but "Scene" is not, and an unknown word gives no
    // value instead of a default style.
    EXPECT_EQ(printStyleFromRawValue(u"Scene"), std::nullopt);
    EXPECT_EQ(printStyleFromRawValue(u"note"), std::nullopt);
    EXPECT_EQ(printStyleFromRawValue(u""), std::nullopt);
}

// Roles and styles are tied together by their raw names alone. The loop runs over allLineRoles, so
// it works both ways: a role listed as printed must find a style, and one that is not listed must
// find none. A new role whose name matches a style fails here until it is added to the list.
TEST(PrintStyle, EveryPrintedLineRoleHasTheStyleOfItsName)
{
    const std::vector<LineRole> printed = {LineRole::episode,  LineRole::scene, LineRole::action,
                                           LineRole::character, LineRole::dialogue, LineRole::paren,
                                           LineRole::transition, LineRole::subtitle};
    for (LineRole role : allLineRoles) {
        SCOPED_TRACE(lineRoleRawValue(role).toStdString());
        const bool isPrinted = std::find(printed.begin(), printed.end(), role) != printed.end();
        EXPECT_EQ(printStyleFromRawValue(lineRoleRawValue(role)).has_value(), isPrinted);
    }
}

TEST(PrintStyle, OnlyRunningTextIsJustified)
{
    for (PrintStyle style : allPrintStyles) {
        SCOPED_TRACE(printStyleRawValue(style).toStdString());
        // Comparing two booleans checks both directions: these three styles must be justified, and
        // the remaining ones must not be.
        const bool isRunningText =
            style == PrintStyle::action || style == PrintStyle::dialogue || style == PrintStyle::subtitle;
        EXPECT_EQ(printStyleLayout(style).alignment == PrintAlignment::justified, isRunningText);
    }
    // The extra parentheses around the expected layout are needed because the preprocessor would
    // take the commas between the braces as separators of macro arguments.
    EXPECT_EQ(printStyleLayout(PrintStyle::scene),
              (PrintLayout{12, 31, 31, 19.5, 5.25, true, PrintAlignment::left, true}));
    EXPECT_EQ(printStyleLayout(PrintStyle::contact), (PrintLayout{9, 0, 0, 1, 1, false, PrintAlignment::right, false}));
}

TEST(ParseBoldRuns, SplitsAtCompletePairsOnly)
{
    struct Case {
        QString text;
        QList<ManuscriptRun> expected;
    };
    // A bold part needs two stars, at least one character that is not a star, and two stars again.
    // That is why "****" and "**a*b**" stay plain, markers included. In "***三个***" the pair cannot
    // start at the first star, since a third star follows it, so it starts at the second and
    // leaves one plain star on each side. Neighbouring bold parts stay separate runs with no empty
    // run between them, and a line without a pair is one plain run.
    const std::vector<Case> cases = {
        {u""_s, {plain(u""_s)}},
        {u"没有加粗"_s, {plain(u"没有加粗"_s)}},
        {u"他说**现在**就走"_s, {plain(u"他说"_s), bold(u"现在"_s), plain(u"就走"_s)}},
        {u"**全部**"_s, {bold(u"全部"_s)}},
        {u"**甲**和**乙**"_s, {bold(u"甲"_s), plain(u"和"_s), bold(u"乙"_s)}},
        {u"**甲****乙**"_s, {bold(u"甲"_s), bold(u"乙"_s)}},
        {u"**"_s, {plain(u"**"_s)}},
        {u"****"_s, {plain(u"****"_s)}},
        {u"**a*b**"_s, {plain(u"**a*b**"_s)}},
        {u"只有开头**没有结尾"_s, {plain(u"只有开头**没有结尾"_s)}},
        {u"***三个***"_s, {plain(u"*"_s), bold(u"三个"_s), plain(u"*"_s)}},
        {u"表情**😀**"_s, {plain(u"表情"_s), bold(u"😀"_s)}},
        // A lone surrogate elsewhere on the line is a character like any other (the Markdown export agrees).
        {u"\xD800他说**现在**"_s, {plain(u"\xD800他说"_s), bold(u"现在"_s)}},
        {u"**现\xDC00在**"_s, {bold(u"现\xDC00在"_s)}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        EXPECT_EQ(ManuscriptExport::parseBoldRuns(testCase.text), testCase.expected);
    }
}

// Covers which lines print, how scenes are numbered and where pages start. Markers such as "+" and
// "%" are gone from the printed text, while the brackets of （笑） and 【切至】 stay.
TEST(BuildPrintParagraphs, BodyFromScriptLines)
{
    // A page break prints nothing itself; it marks the next paragraph that does print. Notes and
    // blank lines in between leave the mark standing, a second break adds nothing, and a break
    // with no printed paragraph before it or after it has no effect. An episode opens a page on
    // its own account unless it is the first paragraph. The scene count runs through the whole
    // text: the cases with EP01 and EP02 number their scenes 1, 2, 3 and 4, the last one having no
    // text.
    const std::vector<BodyCase> cases = {
        {"empty text", u""_s, {}},
        {"roles map to styles",
         u"! 内 客厅 日\n+ 走进来\n@张三（画外）\n（笑）\n你好\n【切至】\n% 三年后\n"_s,
         {paragraph(PrintStyle::scene, u"内 客厅 日"_s, 1), paragraph(PrintStyle::action, u"走进来"_s),
          paragraph(PrintStyle::character, u"张三（画外）"_s), paragraph(PrintStyle::paren, u"（笑）"_s),
          paragraph(PrintStyle::dialogue, u"你好"_s), paragraph(PrintStyle::transition, u"【切至】"_s),
          paragraph(PrintStyle::subtitle, u"三年后"_s)}},
        {"notes, front matter and blank lines are left out",
         u"---\ntitle: 归来\n---\n\n// 备注\n+ 动作\n\n@备注：改\n"_s,
         {paragraph(PrintStyle::action, u"动作"_s)}},
        {"bold runs in a body line",
         u"+ 他**猛地**回头"_s,
         {PrintParagraph{PrintStyle::action, {plain(u"他"_s), bold(u"猛地"_s), plain(u"回头"_s)}, {}, false}}},
        {"scene numbers run over episodes without reset",
         u"EP01 开始\n! 甲\n! 乙\nEP02 继续\n! 丙\n@场景\n"_s,
         {paragraph(PrintStyle::episode, u"EP01 开始"_s), paragraph(PrintStyle::scene, u"甲"_s, 1),
          paragraph(PrintStyle::scene, u"乙"_s, 2), pageOpening(PrintStyle::episode, u"EP02 继续"_s),
          paragraph(PrintStyle::scene, u"丙"_s, 3), paragraph(PrintStyle::scene, u""_s, 4)}},
        {"an episode opens a page unless it comes first",
         u"+ 序\nEP01 归来\n"_s,
         {paragraph(PrintStyle::action, u"序"_s), pageOpening(PrintStyle::episode, u"EP01 归来"_s)}},
        {"a page break before the first paragraph does nothing",
         u"@分页\n\n// 注\n+ 第一行\n"_s,
         {paragraph(PrintStyle::action, u"第一行"_s)}},
        {"two page breaks in a row make one",
         u"+ 甲\n@分页\n@分页\n+ 乙\n+ 丙\n"_s,
         {paragraph(PrintStyle::action, u"甲"_s), pageOpening(PrintStyle::action, u"乙"_s),
          paragraph(PrintStyle::action, u"丙"_s)}},
        {"a note between a page break and the next line keeps the break",
         u"+ 甲\n@分页\n// 注\n\n+ 乙\n"_s,
         {paragraph(PrintStyle::action, u"甲"_s), pageOpening(PrintStyle::action, u"乙"_s)}},
        {"a page break before an episode makes one break",
         u"+ 甲\n@pagebreak\nEP02\n"_s,
         {paragraph(PrintStyle::action, u"甲"_s), pageOpening(PrintStyle::episode, u"EP02"_s)}},
        {"a page break at the end is dropped",
         u"+ 甲\n@分页\n"_s,
         {paragraph(PrintStyle::action, u"甲"_s)}},
        {"a page break opens a scene too, which keeps its number",
         u"! 甲\n@分页\n! 乙\n"_s,
         {paragraph(PrintStyle::scene, u"甲"_s, 1), PrintParagraph{PrintStyle::scene, {plain(u"乙"_s)}, 2, true}}},
    };
    expectBodies(cases);
}

// A line holding just its marker still yields a paragraph of its style with empty text. It is not
// dropped, so a bare "!" between two scenes takes number 2 and the next scene gets 3.
TEST(BuildPrintParagraphs, LinesHoldingOnlyTheirMarkerPrintNoWords)
{
    // The "¥" marker adds full-width brackets around its words, so "¥ 轻声" prints （轻声）, but with no
    // words it prints no empty pair of brackets. Half-width and full-width markers act alike, also
    // with tabs or ideographic spaces around them.
    const std::vector<BodyCase> cases = {
        {"\"+ \" as Return leaves it after a line of dialogue",
         u"@张三\n# 你好。\n+ \n"_s,
         {paragraph(PrintStyle::character, u"张三"_s), paragraph(PrintStyle::dialogue, u"你好。"_s),
          paragraph(PrintStyle::action, u""_s)}},
        {"\"#\"", u"@张三\n#\n"_s,
         {paragraph(PrintStyle::character, u"张三"_s), paragraph(PrintStyle::dialogue, u""_s)}},
        {"\"%\"", u"%\n"_s, {paragraph(PrintStyle::subtitle, u""_s)}},
        {"\"¥\"", u"@张三\n¥\n# 嗯。\n"_s,
         {paragraph(PrintStyle::character, u"张三"_s), paragraph(PrintStyle::paren, u""_s),
          paragraph(PrintStyle::dialogue, u"嗯。"_s)}},
        {"\"!\" keeps its place in the scene numbers",
         u"! 甲\n!\n! 乙\n"_s,
         {paragraph(PrintStyle::scene, u"甲"_s, 1), paragraph(PrintStyle::scene, u""_s, 2),
          paragraph(PrintStyle::scene, u"乙"_s, 3)}},
        {"full-width markers with white space around them",
         u"\t！ \n＋\u3000\n ￥\n％\n"_s,
         {paragraph(PrintStyle::scene, u""_s, 1), paragraph(PrintStyle::action, u""_s),
          paragraph(PrintStyle::paren, u""_s), paragraph(PrintStyle::subtitle, u""_s)}},
        {"words that read like a placeholder are the author's",
         u"! 内 地点 - 时间\n+ 动作描写。\n# 台词。\n¥ 轻声\n% 字幕内容\n"_s,
         {paragraph(PrintStyle::scene, u"内 地点 - 时间"_s, 1), paragraph(PrintStyle::action, u"动作描写。"_s),
          paragraph(PrintStyle::dialogue, u"台词。"_s), paragraph(PrintStyle::paren, u"（轻声）"_s),
          paragraph(PrintStyle::subtitle, u"字幕内容"_s)}},
    };
    expectBodies(cases);
}

// The header and the cover come from the same keys but follow different rules, so each case states
// both.
TEST(BuildPrintParagraphs, CoverAndRunningHeaderFromFrontMatter)
{
    struct Case {
        const char* name;
        QString frontMatter;
        QString header;
        QList<PrintParagraph> cover;
    };
    // The header takes the header key first, then 《series》之《title》, then whichever of the two
    // exists. Spaces inside the series are removed there but kept on the cover, and bold markers
    // stay as typed. Without a cover key, a title is what brings a cover; a switch word such as
    // "on" or 是 allows one without a title, and other values turn it off. Contact rows keep the
    // order producer, phone, email, address, however the front matter orders them.
    const std::vector<Case> cases = {
        {"no front matter", u""_s, u""_s, {}},
        {"a title alone prints a cover", u"title: 归来\n"_s, u"归来"_s,
         {paragraph(PrintStyle::title, u"归来"_s)}},
        {"series and title", u"title: 归来\nseries: 山 海 之 间\n"_s, u"《山海之间》之《归来》"_s,
         {paragraph(PrintStyle::title, u"山 海 之 间"_s), paragraph(PrintStyle::subtitleOnCover, u"归来"_s)}},
        {"a title equal to the series has no subtitle", u"title: 归来\nseries: 归来\n"_s,
         u"《归来》之《归来》"_s, {paragraph(PrintStyle::title, u"归来"_s)}},
        {"a series alone is the header but prints no cover", u"series: 山 海\n"_s, u"山海"_s, {}},
        {"the header key wins", u"header: 内部资料 请勿外传\ntitle: 归来\n"_s, u"内部资料 请勿外传"_s,
         {paragraph(PrintStyle::title, u"归来"_s)}},
        {"a header alone prints no cover", u"header: 页眉\n"_s, u"页眉"_s, {}},
        {"every cover row in order",
         u"address: 北京\nemail: a@b.cn\nphone: 123\nproducer: 王一\ndraft: 第一稿\nbrand: 诺维影业\n"
         u"title: 归来\nseries: 山海\n"_s,
         u"《山海》之《归来》"_s,
         {paragraph(PrintStyle::brand, u"诺维影业"_s), paragraph(PrintStyle::title, u"山海"_s),
          paragraph(PrintStyle::subtitleOnCover, u"归来"_s), paragraph(PrintStyle::draft, u"第一稿"_s),
          paragraph(PrintStyle::contact, u"王一"_s), paragraph(PrintStyle::contact, u"123"_s),
          paragraph(PrintStyle::contact, u"a@b.cn"_s), paragraph(PrintStyle::contact, u"北京"_s)}},
        {"cover rows take bold runs", u"title: **新**版\n"_s, u"**新**版"_s,
         {PrintParagraph{PrintStyle::title, {bold(u"新"_s), plain(u"版"_s)}, {}, false}}},
        {"cover: no", u"title: 归来\ncover: no\n"_s, u"归来"_s, {}},
        {"cover: off", u"title: 归来\ncover: off\n"_s, u"归来"_s, {}},
        {"an empty cover value is not a switch word", u"title: 归来\ncover:\n"_s, u"归来"_s, {}},
        {"cover: TRUE", u"title: 归来\ncover: TRUE\n"_s, u"归来"_s, {paragraph(PrintStyle::title, u"归来"_s)}},
        {"cover: 是", u"title: 归来\ncover: 是\n"_s, u"归来"_s, {paragraph(PrintStyle::title, u"归来"_s)}},
        {"cover: 开启 without a title", u"cover: 开启\ndraft: 二稿\n"_s, u""_s,
         {paragraph(PrintStyle::draft, u"二稿"_s)}},
        {"cover: Y with nothing to print", u"cover: Y\n"_s, u""_s, {}},
        {"other switch words", u"cover: on\nseries: 山海\n"_s, u"山海"_s, {paragraph(PrintStyle::title, u"山海"_s)}},
        {"the last value of a key wins", u"title: 甲\ntitle: 乙\n"_s, u"乙"_s, {paragraph(PrintStyle::title, u"乙"_s)}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each front matter sample ends with a line break, which puts the closing fence on a line
        // of its own. A case without front matter gets no fences at all.
        const QString text = testCase.frontMatter.isEmpty()
            ? u"+ 正文"_s
            : u"---\n"_s + testCase.frontMatter + u"---\n+ 正文"_s;
        const PrintModel model = ManuscriptExport::buildPrintParagraphs(text);
        EXPECT_EQ(model.header, testCase.header);
        EXPECT_EQ(model.cover, testCase.cover);
        // The body is the same in each case: no key leaks into it, and its first paragraph is not
        // marked as opening a page even when a cover precedes it.
        EXPECT_EQ(model.body, QList<PrintParagraph>{paragraph(PrintStyle::action, u"正文"_s)});
    }
}

TEST(ManuscriptExportError, DomainCodeAndDescription)
{
    const ManuscriptExportError tooLarge(ManuscriptExportError::Case::tooLarge);
    EXPECT_EQ(tooLarge.domain(), u"ManuscriptExportError"_s);
    EXPECT_EQ(tooLarge.code(), 0);
    EXPECT_EQ(tooLarge.description(), u"剧本超出了单个 Word 文件可以容纳的大小。"_s);

    const ManuscriptExportError cannotCreatePDF(ManuscriptExportError::Case::cannotCreatePDF);
    EXPECT_EQ(cannotCreatePDF.domain(), u"ManuscriptExportError"_s);
    EXPECT_EQ(cannotCreatePDF.code(), 1);
    EXPECT_EQ(cannotCreatePDF.description(), u"系统未能创建 PDF。"_s);
    EXPECT_STREQ(cannotCreatePDF.what(), "系统未能创建 PDF。");
    EXPECT_FALSE(tooLarge == cannotCreatePDF);

    // When the PDF writer's module cannot be loaded, the author reads what is missing, not a fault of the system.
    const ManuscriptExportError missingWriter(
        ManuscriptExportError::Case::cannotCreatePDF, u"找不到程序组件 kestrine-pdf.so（查找位置：/opt/lib/norvelia）"_s);
    // The detail passed in replaces the general sentence. It is set between a fixed opening and a
    // closing full stop, so callers pass it without final punctuation.
    EXPECT_EQ(missingWriter.description(), u"未能创建 PDF：找不到程序组件 kestrine-pdf.so（查找位置：/opt/lib/norvelia）。"_s);
    // Equality looks at the case and not at the detail, so code that compares against a plain
    // cannotCreatePDF also matches an error that carries an explanation.
    EXPECT_TRUE(missingWriter == cannotCreatePDF);
}
