#include "ManuscriptExport/ManuscriptExportError.h"
#include "ManuscriptExport/PrintModel.h"
#include "Screenplay/LineRole.h"

#include "KestrinePrinters.h"

#include <gmock/gmock.h>

#include <vector>

inline void PrintTo(PrintStyle style, std::ostream* out)
{
    *out << rawValue(style).toStdString();
}

inline void PrintTo(const ManuscriptRun& run, std::ostream* out)
{
    *out << (run.bold ? "bold " : "plain ");
    PrintTo(run.text, out);
}

inline void PrintTo(const PrintParagraph& paragraph, std::ostream* out)
{
    *out << rawValue(paragraph.style).toStdString() << " [";
    for (const ManuscriptRun& run : paragraph.runs) {
        PrintTo(run, out);
        *out << "; ";
    }
    *out << "]";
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

PrintParagraph paragraph(PrintStyle style, const QString& text, std::optional<int> sceneNumber = std::nullopt,
                         bool startsPage = false)
{
    return PrintParagraph{style, {plain(text)}, sceneNumber, startsPage};
}

PrintParagraph pageOpening(PrintStyle style, const QString& text)
{
    return paragraph(style, text, std::nullopt, true);
}

}

TEST(PrintStyle, RawValuesRoundTripInDeclarationOrder)
{
    const QStringList raws = {u"episode"_qs, u"scene"_qs,    u"action"_qs,          u"character"_qs, u"dialogue"_qs,
                              u"paren"_qs,   u"transition"_qs, u"subtitle"_qs,      u"brand"_qs,     u"title"_qs,
                              u"subtitleOnCover"_qs, u"draft"_qs, u"contact"_qs};
    ASSERT_EQ(allPrintStyles.size(), size_t(raws.size()));
    for (int position = 0; position < raws.size(); ++position) {
        const PrintStyle style = allPrintStyles[position];
        EXPECT_EQ(rawValue(style), raws[position]);
        EXPECT_EQ(printStyleFromRawValue(raws[position]), style);
        EXPECT_EQ(qHash(style, 7), qHash(raws[position], 7));
    }
    EXPECT_EQ(printStyleFromRawValue(u"Scene"), std::nullopt);
    EXPECT_EQ(printStyleFromRawValue(u"note"), std::nullopt);
    EXPECT_EQ(printStyleFromRawValue(u""), std::nullopt);
}

TEST(PrintStyle, EveryPrintedLineRoleHasTheStyleOfItsName)
{
    const std::vector<LineRole> printed = {LineRole::episode,  LineRole::scene, LineRole::action,
                                           LineRole::character, LineRole::dialogue, LineRole::paren,
                                           LineRole::transition, LineRole::subtitle};
    for (LineRole role : allLineRoles) {
        SCOPED_TRACE(rawValue(role).toStdString());
        const bool isPrinted = std::find(printed.begin(), printed.end(), role) != printed.end();
        EXPECT_EQ(printStyleFromRawValue(rawValue(role)).has_value(), isPrinted);
    }
}

TEST(PrintStyle, OnlyRunningTextIsJustified)
{
    for (PrintStyle style : allPrintStyles) {
        SCOPED_TRACE(rawValue(style).toStdString());
        const bool isRunningText =
            style == PrintStyle::action || style == PrintStyle::dialogue || style == PrintStyle::subtitle;
        EXPECT_EQ(layout(style).alignment == PrintAlignment::justified, isRunningText);
    }
    EXPECT_EQ(layout(PrintStyle::scene),
              (PrintLayout{12, 31, 31, 19.5, 5.25, true, PrintAlignment::left, true}));
    EXPECT_EQ(layout(PrintStyle::contact), (PrintLayout{9, 0, 0, 1, 1, false, PrintAlignment::right, false}));
}

TEST(ParseBoldRuns, SplitsAtCompletePairsOnly)
{
    struct Case {
        QString text;
        QList<ManuscriptRun> expected;
    };
    const std::vector<Case> cases = {
        {u""_qs, {plain(u""_qs)}},
        {u"没有加粗"_qs, {plain(u"没有加粗"_qs)}},
        {u"他说**现在**就走"_qs, {plain(u"他说"_qs), bold(u"现在"_qs), plain(u"就走"_qs)}},
        {u"**全部**"_qs, {bold(u"全部"_qs)}},
        {u"**甲**和**乙**"_qs, {bold(u"甲"_qs), plain(u"和"_qs), bold(u"乙"_qs)}},
        {u"**甲****乙**"_qs, {bold(u"甲"_qs), bold(u"乙"_qs)}},
        {u"**"_qs, {plain(u"**"_qs)}},
        {u"****"_qs, {plain(u"****"_qs)}},
        {u"**a*b**"_qs, {plain(u"**a*b**"_qs)}},
        {u"只有开头**没有结尾"_qs, {plain(u"只有开头**没有结尾"_qs)}},
        {u"***三个***"_qs, {plain(u"*"_qs), bold(u"三个"_qs), plain(u"*"_qs)}},
        {u"表情**😀**"_qs, {plain(u"表情"_qs), bold(u"😀"_qs)}},
    };
    EXPECT_TRUE(ManuscriptExport::boldRunPattern().isValid());
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        EXPECT_EQ(ManuscriptExport::parseBoldRuns(testCase.text), testCase.expected);
    }
}

TEST(BuildPrintParagraphs, BodyFromScriptLines)
{
    struct Case {
        const char* name;
        QString text;
        QList<PrintParagraph> expected;
    };
    const std::vector<Case> cases = {
        {"empty text", u""_qs, {}},
        {"roles map to styles",
         u"! 内 客厅 日\n+ 走进来\n@张三（画外）\n（笑）\n你好\n【切至】\n% 三年后\n"_qs,
         {paragraph(PrintStyle::scene, u"内 客厅 日"_qs, 1), paragraph(PrintStyle::action, u"走进来"_qs),
          paragraph(PrintStyle::character, u"张三（画外）"_qs), paragraph(PrintStyle::paren, u"（笑）"_qs),
          paragraph(PrintStyle::dialogue, u"你好"_qs), paragraph(PrintStyle::transition, u"【切至】"_qs),
          paragraph(PrintStyle::subtitle, u"三年后"_qs)}},
        {"notes, front matter and blank lines are left out",
         u"---\ntitle: 归来\n---\n\n// 备注\n+ 动作\n\n@备注：改\n"_qs,
         {paragraph(PrintStyle::action, u"动作"_qs)}},
        {"bold runs in a body line",
         u"+ 他**猛地**回头"_qs,
         {PrintParagraph{PrintStyle::action, {plain(u"他"_qs), bold(u"猛地"_qs), plain(u"回头"_qs)}, {}, false}}},
        {"scene numbers run over episodes without reset",
         u"EP01 开始\n! 甲\n! 乙\nEP02 继续\n! 丙\n@场景\n"_qs,
         {paragraph(PrintStyle::episode, u"EP01 开始"_qs), paragraph(PrintStyle::scene, u"甲"_qs, 1),
          paragraph(PrintStyle::scene, u"乙"_qs, 2), pageOpening(PrintStyle::episode, u"EP02 继续"_qs),
          paragraph(PrintStyle::scene, u"丙"_qs, 3), paragraph(PrintStyle::scene, u""_qs, 4)}},
        {"an episode opens a page unless it comes first",
         u"+ 序\nEP01 归来\n"_qs,
         {paragraph(PrintStyle::action, u"序"_qs), pageOpening(PrintStyle::episode, u"EP01 归来"_qs)}},
        {"a page break before the first paragraph does nothing",
         u"@分页\n\n// 注\n+ 第一行\n"_qs,
         {paragraph(PrintStyle::action, u"第一行"_qs)}},
        {"two page breaks in a row make one",
         u"+ 甲\n@分页\n@分页\n+ 乙\n+ 丙\n"_qs,
         {paragraph(PrintStyle::action, u"甲"_qs), pageOpening(PrintStyle::action, u"乙"_qs),
          paragraph(PrintStyle::action, u"丙"_qs)}},
        {"a note between a page break and the next line keeps the break",
         u"+ 甲\n@分页\n// 注\n\n+ 乙\n"_qs,
         {paragraph(PrintStyle::action, u"甲"_qs), pageOpening(PrintStyle::action, u"乙"_qs)}},
        {"a page break before an episode makes one break",
         u"+ 甲\n@pagebreak\nEP02\n"_qs,
         {paragraph(PrintStyle::action, u"甲"_qs), pageOpening(PrintStyle::episode, u"EP02"_qs)}},
        {"a page break at the end is dropped",
         u"+ 甲\n@分页\n"_qs,
         {paragraph(PrintStyle::action, u"甲"_qs)}},
        {"a page break opens a scene too, which keeps its number",
         u"! 甲\n@分页\n! 乙\n"_qs,
         {paragraph(PrintStyle::scene, u"甲"_qs, 1), PrintParagraph{PrintStyle::scene, {plain(u"乙"_qs)}, 2, true}}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const PrintModel model = ManuscriptExport::buildPrintParagraphs(testCase.text);
        EXPECT_EQ(model.body, testCase.expected);
    }
}

TEST(BuildPrintParagraphs, CoverAndRunningHeaderFromFrontMatter)
{
    struct Case {
        const char* name;
        QString frontMatter;
        QString header;
        QList<PrintParagraph> cover;
    };
    const std::vector<Case> cases = {
        {"no front matter", u""_qs, u""_qs, {}},
        {"a title alone prints a cover", u"title: 归来\n"_qs, u"归来"_qs,
         {paragraph(PrintStyle::title, u"归来"_qs)}},
        {"series and title", u"title: 归来\nseries: 山 海 之 间\n"_qs, u"《山海之间》之《归来》"_qs,
         {paragraph(PrintStyle::title, u"山 海 之 间"_qs), paragraph(PrintStyle::subtitleOnCover, u"归来"_qs)}},
        {"a title equal to the series has no subtitle", u"title: 归来\nseries: 归来\n"_qs,
         u"《归来》之《归来》"_qs, {paragraph(PrintStyle::title, u"归来"_qs)}},
        {"a series alone is the header but prints no cover", u"series: 山 海\n"_qs, u"山海"_qs, {}},
        {"the header key wins", u"header: 内部资料 请勿外传\ntitle: 归来\n"_qs, u"内部资料 请勿外传"_qs,
         {paragraph(PrintStyle::title, u"归来"_qs)}},
        {"a header alone prints no cover", u"header: 页眉\n"_qs, u"页眉"_qs, {}},
        {"every cover row in order",
         u"address: 北京\nemail: a@b.cn\nphone: 123\nproducer: 王一\ndraft: 第一稿\nbrand: 诺维影业\n"
         u"title: 归来\nseries: 山海\n"_qs,
         u"《山海》之《归来》"_qs,
         {paragraph(PrintStyle::brand, u"诺维影业"_qs), paragraph(PrintStyle::title, u"山海"_qs),
          paragraph(PrintStyle::subtitleOnCover, u"归来"_qs), paragraph(PrintStyle::draft, u"第一稿"_qs),
          paragraph(PrintStyle::contact, u"王一"_qs), paragraph(PrintStyle::contact, u"123"_qs),
          paragraph(PrintStyle::contact, u"a@b.cn"_qs), paragraph(PrintStyle::contact, u"北京"_qs)}},
        {"cover rows take bold runs", u"title: **新**版\n"_qs, u"**新**版"_qs,
         {PrintParagraph{PrintStyle::title, {bold(u"新"_qs), plain(u"版"_qs)}, {}, false}}},
        {"cover: no", u"title: 归来\ncover: no\n"_qs, u"归来"_qs, {}},
        {"cover: off", u"title: 归来\ncover: off\n"_qs, u"归来"_qs, {}},
        {"an empty cover value is not a switch word", u"title: 归来\ncover:\n"_qs, u"归来"_qs, {}},
        {"cover: TRUE", u"title: 归来\ncover: TRUE\n"_qs, u"归来"_qs, {paragraph(PrintStyle::title, u"归来"_qs)}},
        {"cover: 是", u"title: 归来\ncover: 是\n"_qs, u"归来"_qs, {paragraph(PrintStyle::title, u"归来"_qs)}},
        {"cover: 开启 without a title", u"cover: 开启\ndraft: 二稿\n"_qs, u""_qs,
         {paragraph(PrintStyle::draft, u"二稿"_qs)}},
        {"cover: Y with nothing to print", u"cover: Y\n"_qs, u""_qs, {}},
        {"other switch words", u"cover: on\nseries: 山海\n"_qs, u"山海"_qs, {paragraph(PrintStyle::title, u"山海"_qs)}},
        {"the last value of a key wins", u"title: 甲\ntitle: 乙\n"_qs, u"乙"_qs, {paragraph(PrintStyle::title, u"乙"_qs)}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString text = testCase.frontMatter.isEmpty()
            ? u"+ 正文"_qs
            : u"---\n"_qs + testCase.frontMatter + u"---\n+ 正文"_qs;
        const PrintModel model = ManuscriptExport::buildPrintParagraphs(text);
        EXPECT_EQ(model.header, testCase.header);
        EXPECT_EQ(model.cover, testCase.cover);
        EXPECT_EQ(model.body, QList<PrintParagraph>{paragraph(PrintStyle::action, u"正文"_qs)});
    }
}

TEST(ManuscriptExportError, DomainCodeAndDescription)
{
    const ManuscriptExportError tooLarge(ManuscriptExportError::Case::tooLarge);
    EXPECT_EQ(tooLarge.domain(), u"ManuscriptExportError"_qs);
    EXPECT_EQ(tooLarge.code(), 0);
    EXPECT_EQ(tooLarge.description(), u"剧本超出了单个 Word 文件可以容纳的大小。"_qs);

    const ManuscriptExportError cannotCreatePDF(ManuscriptExportError::Case::cannotCreatePDF);
    EXPECT_EQ(cannotCreatePDF.domain(), u"ManuscriptExportError"_qs);
    EXPECT_EQ(cannotCreatePDF.code(), 1);
    EXPECT_EQ(cannotCreatePDF.description(), u"系统未能创建 PDF。"_qs);
    EXPECT_STREQ(cannotCreatePDF.what(), "系统未能创建 PDF。");
    EXPECT_FALSE(tooLarge == cannotCreatePDF);
}
