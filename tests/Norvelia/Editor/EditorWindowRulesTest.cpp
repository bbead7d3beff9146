/*
 * Checks the editor's rules that can be computed without a window: which side panels fit a width,
 * what the footer labels say, how two pages scroll side by side, and which file name a new
 * document gets. Each test passes plain values to a function and compares the result, so nothing
 * is shared between tests. The tables hold the edges of each rule, with a case name that shows up
 * in the test's name or its failure trace.
 */
#include "Norvelia/Editor/DualPageScroll.h"
#include "Norvelia/Editor/EditorFooterTexts.h"
#include "Norvelia/Editor/LibraryFileNames.h"
#include "Norvelia/Editor/SidePanelRule.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

struct PanelCase {
    const char* name;
    double width;
    bool wantsLibrary;
    bool wantsOutline;
    EditorPanel preferred;
    SidePanels expected;
};

class SidePanelRule : public testing::TestWithParam<PanelCase> {};

TEST_P(SidePanelRule, ShowsWhatFits)
{
    const PanelCase& row = GetParam();
    const SidePanels shown = sidePanelsForWidth(row.width, row.wantsLibrary, row.wantsOutline, row.preferred);
    EXPECT_EQ(shown.showsLibrary, row.expected.showsLibrary);
    EXPECT_EQ(shown.showsOutline, row.expected.showsOutline);
}

// Both wanted panels show from a width of 862 on; at 861.9 only the preferred one stays. A panel
// wanted alone is shown even at 630 or 700, whichever panel is preferred.
INSTANTIATE_TEST_SUITE_P(Widths, SidePanelRule,
    testing::Values(PanelCase {"BothAt862", 862, true, true, EditorPanel::library, {true, true}},
        PanelCase {"LibraryJustBelow862", 861.9, true, true, EditorPanel::library, {true, false}},
        PanelCase {"OutlinePreferredBelow862", 700, true, true, EditorPanel::outline, {false, true}},
        PanelCase {"SingleOutlineAnyWidth", 700, false, true, EditorPanel::library, {false, true}},
        PanelCase {"SingleLibraryNarrow", 630, true, false, EditorPanel::outline, {true, false}},
        PanelCase {"NoneWanted", 1400, false, false, EditorPanel::library, {false, false}}),
    [](const testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

struct LabelCase {
    const char* name;
    QString text;
    bool isNoteMode;
    QString count;
    QString corner;
};

class FooterTexts : public testing::TestWithParam<LabelCase> {};

TEST_P(FooterTexts, CountAndCornerFollowTheIndex)
{
    const LabelCase& row = GetParam();
    const Kestrine::ScriptIndex index(row.text);
    EXPECT_EQ(countLabelText(index, row.isNoteMode), row.count);
    EXPECT_EQ(cornerLabelText(index, row.isNoteMode), row.corner);
}

// The empty screenplay counts 0 scenes in the count label but reads 01 in the corner, which pads
// to two digits. Notes leave the scenes out. The third case takes its character count from an
// index of the same text, so it checks the wording and not the counting.
INSTANTIATE_TEST_SUITE_P(Texts, FooterTexts,
    testing::Values(LabelCase {"EmptyScreenplay", {}, false, u"·  0 场  ·  0 字"_s, u"01 场 · 0 字"_s},
        LabelCase {"EmptyNote", {}, true, u"·  0 字"_s, u"笔记 · 0 字"_s},
        LabelCase {"ThreeScenes", u"!内 客厅 日\n!外 街道 夜\n!内 车里 夜\n"_s, false,
            u"·  3 场  ·  %1 字"_s.arg(Kestrine::ScriptIndex(u"!内 客厅 日\n!外 街道 夜\n!内 车里 夜\n"_s).characterCount()),
            u"03 场 · %1 字"_s.arg(Kestrine::ScriptIndex(u"!内 客厅 日\n!外 街道 夜\n!内 车里 夜\n"_s).characterCount())}),
    [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST(FooterTexts, LocationCountsLinesStartingAtOrBeforeTheCaret)
{
    const Kestrine::ScriptIndex index(u"!内 客厅 日\n+他走进来。\n@小林\n"_s);
    EXPECT_EQ(locationLabelText(linesStartingAtOrBefore(index, 0)), u"第 1 行"_s);
    EXPECT_EQ(linesStartingAtOrBefore(index, 7), 1);
    EXPECT_EQ(linesStartingAtOrBefore(index, 8), 2);
    EXPECT_EQ(locationLabelText(linesStartingAtOrBefore(Kestrine::ScriptIndex(), 0)), u"第 1 行"_s);
}

TEST(FooterTexts, EntityKeyNamesTheFileOrTheDocument)
{
    // A path wins over the display name and is cleaned first, so that two spellings of one path
    // give one key.
    EXPECT_EQ(entityDocumentKey(u"/home/a/../b/剧本.md"_s, u"剧本.md"_s), u"file:/home/b/剧本.md"_s);
    EXPECT_EQ(entityDocumentKey({}, u"未命名 2"_s), u"doc:未命名 2"_s);
    EXPECT_EQ(entityDocumentKey({}, {}), u"doc:untitled"_s);
}

TEST(DualPageScroll, ContinuousFlowShowsThePageAboveTheRightOne)
{
    // A page is as high as the view but at least 240. The expected number is the offset less one
    // page, never below 0: with a height of 200, offset 500 gives 500 - 240 = 260, and 500 / 240 =
    // 2 whole pages make the left page 03.
    const struct {
        const char* name;
        int visibleHeight;
        int offset;
        DualPageScroll expected;
    } cases[] = {
        {"AtTheTopBothStartAtTheBeginning", 600, 0, {0, u"01"_s, u"02"_s}},
        {"ShortViewUsesPagesOf240", 200, 500, {260, u"03"_s, u"04"_s}},
        {"WithinTheFirstPage", 600, 599, {0, u"01"_s, u"02"_s}},
        {"OnePageDown", 600, 600, {0, u"02"_s, u"03"_s}},
        {"BouncingAboveTheTop", 600, -40, {0, u"01"_s, u"02"_s}},
        {"PastPageNinetyNine", 240, 240 * 120, {240 * 119, u"121"_s, u"122"_s}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(continuousDualPageScroll(testCase.visibleHeight, testCase.offset), testCase.expected);
    }
    EXPECT_EQ(independentDualPageLabels().leftLabel, u"对照"_s);
    EXPECT_EQ(independentDualPageLabels().rightLabel, u"续写"_s);
}

TEST(DualPageScroll, PanelsStayFrom1380)
{
    EXPECT_FALSE(dualPageKeepsPanels(0));
    EXPECT_FALSE(dualPageKeepsPanels(1379));
    EXPECT_TRUE(dualPageKeepsPanels(1380));
    EXPECT_TRUE(dualPageKeepsPanels(2400));
}

TEST(LibraryFileNames, TheFirstFreeCandidateIsTaken)
{
    // The first name carries no number and the next one is 2. The lowest free number is taken, so
    // a gap is filled, and notes and screenplays count apart because their base names differ.
    const struct {
        const char* name;
        DocumentMode mode;
        QSet<QString> taken;
        QString expected;
    } cases[] = {
        {"FirstScreenplay", DocumentMode::screenplay, {}, u"未命名剧本.md"_s},
        {"SecondScreenplay", DocumentMode::screenplay, {u"未命名剧本.md"_s}, u"未命名剧本 2.md"_s},
        {"FirstNote", DocumentMode::note, {u"未命名剧本.md"_s}, u"未命名笔记.md"_s},
        {"GapBetweenOneAndThree", DocumentMode::screenplay, {u"未命名剧本.md"_s, u"未命名剧本 3.md"_s},
            u"未命名剧本 2.md"_s},
        {"NoteAfterTwo", DocumentMode::note, {u"未命名笔记.md"_s, u"未命名笔记 2.md"_s}, u"未命名笔记 3.md"_s},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(firstFreeLibraryFileName(
                      testCase.mode, [&](const QString& name) { return testCase.taken.contains(name); }),
            testCase.expected);
    }
}

}
