/*
 * Checks that a document laid out lazily ends up as if it had been laid out in one go. The visible
 * blocks are laid out when the view paints and the rest in idle steps, which the fixtures hold
 * back and run on demand. One fixture applies edits to a finished layout and compares the result
 * with a full relayout. The other starts with most of a long text still waiting, and tests clicks,
 * carets, scrolling and a second view while parts are missing. Expected values come from the full
 * layout or from Qt's own geometry, so few pixel figures are written down.
 */
#include "Norvelia/View/ScriptDocumentLayout.h"

#include "Norvelia/View/ScriptTextView.h"
#include "ScriptDocumentLayoutTestSupport.h"
#include "ScriptViewTestSupport.h"

#include <gmock/gmock.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace Kestrine;
using namespace Norvelia;
using namespace ScriptViewTestSupport;
using namespace ScriptDocumentLayoutTestSupport;

namespace {

// A heading, then `count` times a cue, a dialogue line long enough to wrap, an action line and blank lines.
QString manuscript(int count)
{
    // After the heading and a blank line each exchange takes five blocks, so cues are blocks 2, 7,
    // 12 and so on, each with its dialogue right after it and its action line three further on.
    return repeatedLines({u"! 内 电台直播间 - 凌晨"_s, QString()},
                         {u"@许听"_s, u"# 这里是雾港夜航，下一封信。一位听众说她在码头等了三个晚上，船一直没有来，雾也一直没有散。"_s,
                          QString(), u"+ 海雾漫过栈桥，航标灯在灰白的水汽里明灭不定。"_s, QString()},
                         count);
}

// A block counts as laid out once its height is known, even if its lines were not kept, so this
// can reach the full block count while many blocks hold no lines.
int laidOutBlocks(const ScriptDocumentLayout& layout)
{
    int count = 0;
    for (QTextBlock block = layout.document()->firstBlock(); block.isValid(); block = block.next())
        count += layout.isLaidOut(block) ? 1 : 0;
    return count;
}

QTextBlock blockNumber(const ScriptTextView& view, int number)
{
    return view.document()->findBlockByNumber(number);
}

// Shows the view at `size` with `count` exchanges loaded, its layout's idle steps driven by `idle`.
void showLoaded(ScriptTextView& view, DrivenIdle& idle, QSize size, int count)
{
    view.resize(size);
    view.show();
    // Taken over before the text is loaded, so that the steps for it wait for the test.
    idle.install(layoutOf(view));
    view.setRawText(manuscript(count));
}

struct EditCase {
    const char* name;
    std::function<void(ScriptTextView&)> edit;
};

class ScriptDocumentLayoutEdits : public testing::TestWithParam<EditCase> {
protected:
    void SetUp() override
    {
        showLoaded(view, idle, QSize(900, 700), 60);
        styleAll(view);
        // The layout is finished before the edit, so whatever is left pending afterwards comes
        // from the edit.
        idle.runAll();
    }

    // Declared before the view, which is built with these turns and must go first.
    SteppedIdleTurns idleTurns;
    ScriptTextView view{idleTurns.turns};
    DrivenIdle idle;
};

TEST_P(ScriptDocumentLayoutEdits, BlocksAndHitsAfterTheEditEqualAFullRelayout)
{
    ScriptDocumentLayout& layout = layoutOf(view);
    GetParam().edit(view);
    // The edit may change the roles of lines, so styles are brought up to date before the
    // remaining steps run; otherwise the layout would be measured with old formats.
    restyle(view);
    idle.runAll();
    EXPECT_FALSE(layout.hasPendingLayout());
    // Read before fullRelayout, which overwrites the state being tested.
    const LaidOutText edited = laidOutText(layout);
    const LaidOutText full = fullRelayout(layout);
    // Stops here if the block counts differ, as comparing the contents would then add nothing.
    ASSERT_EQ(edited.blocks.size(), full.blocks.size());
    EXPECT_EQ(edited.blocks, full.blocks);
    EXPECT_EQ(edited.hits, full.hits);
}

// The cases change a block's height, split a block, remove and add many blocks, change a role
// without typing, and change the font scale for the whole text.
INSTANTIATE_TEST_SUITE_P(
    Edits, ScriptDocumentLayoutEdits,
    testing::Values(
        EditCase{"TypingThatWrapsTheLine",
                 [](ScriptTextView& view) {
                     putCaret(view, offsetOf(view, u"下一封信"_s));
                     typeText(view, u"甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉戌亥"_s);
                 }},
        EditCase{"Return",
                 [](ScriptTextView& view) {
                     putCaret(view, blockNumber(view, 12).position() + 6);
                     QTest::keyClick(&view, Qt::Key_Return);
                 }},
        EditCase{"DeletingAcrossBlocks",
                 [](ScriptTextView& view) {
                     QTextCursor cursor = view.textCursor();
                     cursor.setPosition(blockNumber(view, 8).position() + 3);
                     // Selects from the second dialogue line into a block some forty further on,
                     // so the blocks after it must move up by a long way.
                     cursor.setPosition(blockNumber(view, 47).position() + 5, QTextCursor::KeepAnchor);
                     view.setTextCursor(cursor);
                     QTest::keyClick(&view, Qt::Key_Delete);
                 }},
        EditCase{"PastingManyLines",
                 [](ScriptTextView& view) {
                     putCaret(view, blockNumber(view, 30).position());
                     // Adds about fifty blocks in one edit; the closing line break keeps the old
                     // block 30 apart from the last pasted line.
                     view.insertPlainText(manuscript(10) + u"\n"_s);
                 }},
        EditCase{"RoleChange",
                 [](ScriptTextView& view) {
                     putCaret(view, offsetOf(view, u"海雾"_s));
                     view.applyLineRole(LineRole::character);
                 }},
        EditCase{"FontStep", [](ScriptTextView& view) { view.setFontScale(1.2); }}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// 400 exchanges make about 2000 blocks, far more than a window 600 high can show, so most of them
// are still waiting when a test begins.
class ScriptDocumentLayoutView : public testing::Test {
protected:
    void SetUp() override
    {
        showLoaded(view, idle, QSize(900, 600), 400);
    }

    // Clicks the viewport just right of where the caret stands at `position` and answers where the
    // caret went.
    static qsizetype clickAt(ScriptTextView& page, qsizetype position)
    {
        // Works on a copy of the cursor, so the view's caret moves only through the click. The
        // position must be visible, since the click is sent to a point of the viewport.
        QTextCursor cursor = page.textCursor();
        cursor.setPosition(int(position));
        const QRect caret = page.cursorRect(cursor);
        // Two pixels right of the caret is still nearer to this position than to the next one, so
        // a correct hit test answers the position itself.
        QTest::mouseClick(page.viewport(), Qt::LeftButton, {}, QPoint(caret.left() + 2, caret.center().y()));
        return page.textCursor().position();
    }

    SteppedIdleTurns idleTurns;
    ScriptTextView view{idleTurns.turns};
    DrivenIdle idle;
};

TEST_F(ScriptDocumentLayoutView, LaysOutWhatIsShownFirstAndTheRestInIdleSteps)
{
    const ScriptDocumentLayout& layout = layoutOf(view);
    view.viewport()->grab();
    const QTextBlock last = view.document()->lastBlock();
    EXPECT_TRUE(layout.isLaidOut(view.document()->firstBlock()));
    EXPECT_FALSE(layout.isLaidOut(last));
    const int shown = laidOutBlocks(layout);
    // Only a small share of the blocks may be laid out by painting; one idle step then adds some,
    // but not all.
    EXPECT_LT(shown, 100);

    ASSERT_TRUE(idle.hasStep());
    idle.runOne();
    const int afterOneStep = laidOutBlocks(layout);
    EXPECT_GT(afterOneStep, shown);
    EXPECT_LT(afterOneStep, view.document()->blockCount());

    idle.runAll();
    EXPECT_FALSE(layout.hasPendingLayout());
    EXPECT_EQ(laidOutBlocks(layout), view.document()->blockCount());
    // Blocks laid out in idle steps keep their height, not their lines.
    EXPECT_EQ(last.layout()->lineCount(), 0);
    const LaidOutText lazily = laidOutText(layout);
    EXPECT_EQ(lazily, fullRelayout(layoutOf(view)));
    EXPECT_EQ(view.verticalScrollBar()->maximum(),
              int(std::ceil(layout.documentSize().height())) - view.viewport()->height());
}

// Each look at the clock takes a millisecond: a step lays out a block a millisecond of its budget, far fewer
// than its length of text, and the steps still end where a full layout does.
TEST_F(ScriptDocumentLayoutView, AStepEndsWhenItsTimeIsSpentAndTheStepsEndAsAFullLayout)
{
    // Set before the first step, so that this step is already timed by the new clock. Only the
    // blocks it adds are counted, without those the paint laid out.
    idle.setClock(1ms);
    ScriptDocumentLayout& layout = layoutOf(view);
    view.viewport()->grab();
    const int shown = laidOutBlocks(layout);
    ASSERT_TRUE(idle.hasStep());
    idle.runOne();
    EXPECT_EQ(laidOutBlocks(layout) - shown, IdleTurns::defaultBudget / 1ms);
    idle.runAll();
    EXPECT_FALSE(layout.hasPendingLayout());
    const LaidOutText inSteps = laidOutText(layout);
    EXPECT_EQ(inSteps, fullRelayout(layout));
}

TEST_F(ScriptDocumentLayoutView, ClicksAndCaretRectanglesMeetTheLaidOutLines)
{
    view.viewport()->grab();
    // Two cues and the dialogue line between them that wraps; the middle of the wrapped one checks
    // a hit with several lines to choose from.
    for (int number : {2, 3, 7}) {
        const QTextBlock block = blockNumber(view, number);
        const qsizetype position = block.position() + block.length() / 2;
        EXPECT_EQ(clickAt(view, position), position) << number;
        const QRectF box = view.document()->documentLayout()->blockBoundingRect(block);
        const QTextLine line = block.layout()->lineForTextPosition(int(position - block.position()));
        // The line's place is relative to its block and the block's to the document; taking off
        // the scroll offset gives viewport coordinates, in which the caret is reported.
        EXPECT_EQ(view.cursorRect().top(), int(box.top() + line.y()) - view.verticalScrollBar()->value());
    }
}

TEST_F(ScriptDocumentLayoutView, ScrollsAFarCaretToTheReadingLineBeforeTheRestIsLaidOut)
{
    // Lies far below the part painted first, so the caret's place has to be found while blocks
    // above it are still waiting.
    const QTextBlock far = blockNumber(view, 1500);
    putCaret(view, far.position() + 4);
    view.scrollCaretToReadingLine();
    const QRect caret = view.cursorRect();
    EXPECT_NEAR(caret.center().y(), 0.42 * view.viewport()->height(), caret.height());
    // A click four characters further on shows that the lines there can be hit as well as
    // measured.
    EXPECT_EQ(clickAt(view, far.position() + 8), far.position() + 8);
}

// From the middle of the text and near its end, where a text that shrinks above also narrows the scroll range.
class ScriptDocumentLayoutViewScrolled : public ScriptDocumentLayoutView, public testing::WithParamInterface<double> { };

TEST_P(ScriptDocumentLayoutViewScrolled, TextShownStaysInPlaceWhileTheBlocksAboveAreLaidOut)
{
    view.viewport()->grab();
    QScrollBar* scroller = view.verticalScrollBar();
    // The parameter is a share of the scroll range. The range itself rests on heights not yet
    // final, so it may change as the steps run.
    scroller->setValue(int(scroller->maximum() * GetParam()));
    view.viewport()->grab();
    const QTextCursor shown = view.cursorForPosition(QPoint(300, 40));
    const int top = view.cursorRect(shown).top();
    const int offset = scroller->value();
    QSignalSpy scrolls(scroller, &QScrollBar::valueChanged);
    while (idle.hasStep()) {
        // Counted anew for each step, so the limit of one scroll holds per step and not for the
        // whole run.
        const qsizetype before = scrolls.count();
        idle.runOne();
        // One scroll for a whole slice of blocks, not one for each.
        EXPECT_LE(scrolls.count() - before, 1);
        EXPECT_NEAR(view.cursorRect(shown).top(), top, 1);
    }
    // Without a changed offset the blocks above would have kept their assumed heights, and the
    // text would have stayed in place by itself.
    EXPECT_NE(scroller->value(), offset);
}

INSTANTIATE_TEST_SUITE_P(Places, ScriptDocumentLayoutViewScrolled, testing::Values(0.5, 0.95));

TEST_F(ScriptDocumentLayoutView, TheSecondPageOnTheSameDocumentShowsAndTakesClicksToo)
{
    // Shares the fixture view's document. As a local it is destroyed at the end of the test,
    // before the view that the document came from.
    ScriptTextView companion(view.scriptDocument());
    companion.setSecondaryMirror(true);
    companion.resize(view.size());
    companion.show();
    companion.viewport()->grab();
    const QTextBlock block = blockNumber(view, 3);
    const qsizetype position = block.position() + 5;
    // Each view has a caret of its own: clicks on the companion must leave this one where it was.
    const int firstPageCaret = view.textCursor().position();
    EXPECT_EQ(clickAt(companion, position), position);
    EXPECT_EQ(view.textCursor().position(), firstPageCaret);
    companion.verticalScrollBar()->setValue(companion.verticalScrollBar()->maximum() / 2);
    // The hit test takes document coordinates, so the scroll offset is added to a point 100 pixels
    // down the viewport. FuzzyHit answers the nearest position even where the point is beside the
    // text.
    const QTextBlock middle = view.document()->findBlock(
        view.document()->documentLayout()->hitTest(QPointF(300, companion.verticalScrollBar()->value() + 100),
                                                   Qt::FuzzyHit));
    const qsizetype inMiddle = middle.position() + 2;
    EXPECT_EQ(clickAt(companion, inMiddle), inMiddle);
}

}
