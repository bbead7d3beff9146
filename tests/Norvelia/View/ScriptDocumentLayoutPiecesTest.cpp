/*
 * Checks the layout of one very long line that is laid out in pieces instead of all at once. The
 * fixture shows a manuscript with such a line and holds back the idle steps, so a test decides
 * when each further piece is laid out. The tests look at the half-finished state through
 * scrolling, caret moves, clicks, composed text and edits, then run the remaining steps. Several
 * of them end by comparing the outcome with a full layout made from nothing, which must be the
 * same.
 */
#include "Norvelia/View/ScriptDocumentLayout.h"

#include "Norvelia/View/ScriptTextView.h"
#include "ScriptDocumentLayoutTestSupport.h"
#include "ScriptViewTestSupport.h"

#include <gmock/gmock.h>

#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <functional>

using namespace Qt::StringLiterals;
using namespace Norvelia;
using namespace ScriptViewTestSupport;
using namespace ScriptDocumentLayoutTestSupport;

namespace {

// Found once, near the end of the long line.
const QString marker = u"【灯塔守夜人】"_s;

// A line of about `characters` characters without a line break, the marker near its end.
QString longLine(int characters)
{
    const QString sentence = u"海雾漫过栈桥，航标灯在灰白的水汽里明灭不定，她数着浪头，一直等到天亮。"_s;
    QString line;
    while (line.size() < characters)
        line += sentence;
    // The marker goes in three sentences before the end. The line must hold at least three
    // sentences, or this position would be negative.
    line.insert(line.size() - 3 * sentence.size(), marker);
    return line;
}

// A heading, a line laid out in pieces, and enough short lines after it to scroll below it.
QString manuscript()
{
    // Two pieces and 2000 characters more, so that a few steps still leave the line unfinished,
    // which the tests rely on.
    const QString line = longLine(2 * ScriptDocumentLayout::pieceCharacters + 2000);
    return repeatedLines({u"! 内 码头 - 夜"_s, QString(), line}, {QString(), u"+ 雾散了。"_s}, 150);
}

// The heading is block 0 and the blank line block 1.
constexpr int longBlockNumber = 2;

// Each line of a block: where its text starts and ends, and its rectangle.
struct LineGeometry {
    int start = 0;
    int length = 0;
    QRectF rect;
    friend bool operator==(const LineGeometry&, const LineGeometry&) = default;
};

// Reads only the lines the layout holds at the moment: for a block still in pieces that is the
// part laid out so far.
QList<LineGeometry> linesOf(const QTextBlock& block)
{
    QList<LineGeometry> lines;
    const QTextLayout* layout = block.layout();
    for (int index = 0; index < layout->lineCount(); ++index) {
        const QTextLine line = layout->lineAt(index);
        lines.append({line.textStart(), line.textLength(), line.rect()});
    }
    return lines;
}

// What a view of the text shows and answers: the layout's blocks and hits, the long block's lines, and
// the caret's rectangle at a few places along the long line.
struct ShownText {
    LaidOutText laidOut;
    QList<LineGeometry> longLines;
    QList<QRect> carets;
    friend bool operator==(const ShownText&, const ShownText&) = default;
};

class ScriptDocumentLayoutPieces : public testing::Test {
protected:
    void SetUp() override
    {
        // The text's margins follow the view's width: a scroll bar coming and going would change them.
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view.resize(900, 700);
        view.show();
        // The idle steps are taken over before the text is set, so that none of the layout's work
        // for it runs unasked. The grab at the end then paints once, which lays out what is
        // visible.
        idle.install(layoutOf(view));
        view.setRawText(manuscript());
        view.viewport()->grab();
    }

    QTextBlock longBlock() const { return view.document()->findBlockByNumber(longBlockNumber); }
    ScriptDocumentLayout& layout() const { return layoutOf(view); }

    ShownText shownText()
    {
        ShownText shown;
        shown.laidOut = laidOutText(layout());
        shown.longLines = linesOf(longBlock());
        // Percentages of the block's length: near its start, in the middle and near its end.
        for (const int share : {1, 40, 99}) {
            QTextCursor cursor(view.document());
            cursor.setPosition(longBlock().position() + longBlock().length() * share / 100);
            // cursorRect answers in viewport coordinates. Adding the scroll offset makes the
            // rectangles comparable between two states scrolled differently.
            shown.carets.append(view.cursorRect(cursor).translated(0, view.verticalScrollBar()->value()));
        }
        return shown;
    }

    // The text laid out again from nothing, in one go, and what the view then shows.
    ShownText shownAfterFullRelayout()
    {
        // This replaces the layout under test, so a caller must store its own shownText() first.
        // Calling both within one EXPECT_EQ would leave their order open.
        fullRelayout(layout());
        return shownText();
    }

    // The view is built with these turns, so they are declared before it and outlive it.
    SteppedIdleTurns idleTurns;
    ScriptTextView view{idleTurns.turns};
    DrivenIdle idle;
};

TEST_F(ScriptDocumentLayoutPieces, LaysOutWhatIsShownFirstThenAPieceAtATimeAsAFullLayoutWould)
{
    const QTextBlock block = longBlock();
    ASSERT_TRUE(layout().isInPieces(block));
    // A painted viewport needs only the first lines; the upper bound shows that the whole line was
    // not laid out for it.
    const int shownLines = block.layout()->lineCount();
    EXPECT_GT(shownLines, 0);
    EXPECT_LT(shownLines, 300);

    idle.runOne();
    idle.runOne();
    EXPECT_GT(block.layout()->lineCount(), shownLines);
    EXPECT_TRUE(layout().isInPieces(block));

    idle.runAll();
    EXPECT_FALSE(layout().hasPendingLayout());
    EXPECT_FALSE(layout().isInPieces(block));
    // The last line must reach the end of the text. The block's length also counts its separator,
    // hence the 1 taken off.
    const QTextLine last = block.layout()->lineAt(block.layout()->lineCount() - 1);
    EXPECT_EQ(last.textStart() + last.textLength(), block.length() - 1);
    const ShownText pieces = shownText();
    EXPECT_EQ(pieces, shownAfterFullRelayout());
}

// Here the shown text lies inside the long line, so both the scroll offset and the caret's place
// must stay exactly as they were. In the next test the offset has to move to keep the text still.
TEST_F(ScriptDocumentLayoutPieces, TextShownInTheLongLineStaysInPlaceWhileTheEstimateIsCorrected)
{
    QScrollBar* scroller = view.verticalScrollBar();
    scroller->setValue(2000);
    view.viewport()->grab();
    ASSERT_TRUE(layout().isInPieces(longBlock()));
    const QTextCursor shown = view.cursorForPosition(QPoint(300, 40));
    ASSERT_EQ(shown.block(), longBlock());
    const int top = view.cursorRect(shown).top();

    idle.runAll();
    EXPECT_FALSE(layout().isInPieces(longBlock()));
    EXPECT_EQ(scroller->value(), 2000);
    EXPECT_EQ(view.cursorRect(shown).top(), top);
}

TEST_F(ScriptDocumentLayoutPieces, TextShownBelowTheLongLineStaysInPlaceWhileItIsLaidOut)
{
    view.setRawText(manuscript());
    QScrollBar* scroller = view.verticalScrollBar();
    // The line is unfinished, so its height is still an estimate here; 500 pixels past it lands
    // among the short lines below.
    scroller->setValue(int(layout().blockTop(longBlock()) + layout().blockHeight(longBlock())) + 500);
    view.viewport()->grab();
    const QTextCursor shown = view.cursorForPosition(QPoint(300, 40));
    ASSERT_GT(shown.block().blockNumber(), longBlockNumber);
    const int top = view.cursorRect(shown).top();
    const int offset = scroller->value();
    idle.runAll();
    // The offset must have changed, otherwise the estimate needed no correction and the test would
    // show nothing. The text may shift by a pixel because scroll offsets are whole numbers.
    EXPECT_NE(scroller->value(), offset);
    EXPECT_NEAR(view.cursorRect(shown).top(), top, 1);
}

TEST_F(ScriptDocumentLayoutPieces, TheCaretFarInTheLongLineFindsItsLineAndTheViewScrollsToIt)
{
    const int far = longBlock().position() + longBlock().length() * 9 / 10;
    putCaret(view, far);
    // Positions in a QTextLayout count from the start of the block, so the block's own position is
    // taken off. A valid line here means the layout has reached the caret.
    const QTextLine line = longBlock().layout()->lineForTextPosition(far - longBlock().position());
    ASSERT_TRUE(line.isValid());
    EXPECT_TRUE(view.viewport()->rect().contains(view.cursorRect()));
    // Laying out as far as the caret must not finish the line: a tenth of it still lies behind.
    EXPECT_TRUE(layout().isInPieces(longBlock()));

    // A line down from there stays in the long line, a line further on.
    QTest::keyClick(&view, Qt::Key_Down);
    const int below = view.textCursor().position();
    // The wide bounds allow for the caret landing in a slightly different column: about one line
    // length on, at least half and less than two.
    EXPECT_GT(below, far + line.textLength() / 2);
    EXPECT_LT(below, far + 2 * line.textLength());

    EXPECT_TRUE(view.find(marker));
    EXPECT_EQ(view.textCursor().selectedText(), marker);
    EXPECT_TRUE(view.viewport()->rect().contains(view.cursorRect()));
}

TEST_F(ScriptDocumentLayoutPieces, ClicksAndSelectionsFarInTheLongLineMeetItsLines)
{
    QScrollBar* scroller = view.verticalScrollBar();
    const QRectF box = layout().blockBoundingRect(longBlock());
    // Four fifths down the box, a place reached by scrolling alone, with no caret put there to
    // cause the layout.
    scroller->setValue(int(box.top() + box.height() * 0.8));
    view.viewport()->grab();
    const QPoint point(400, 300);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, point);
    const int clicked = view.textCursor().position();
    EXPECT_EQ(view.document()->findBlock(clicked), longBlock());
    // The click may fall anywhere within a line's height, so the caret's centre can be off by up
    // to that much.
    EXPECT_NEAR(view.cursorRect().center().y(), point.y(), view.cursorRect().height());

    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(400, 100));
    const QTextCursor selection = view.textCursor();
    // Shift extends the selection 200 pixels upwards from the first click, which stays as its
    // anchor and so becomes the selection's end.
    EXPECT_LT(selection.selectionStart(), clicked);
    EXPECT_EQ(selection.selectionEnd(), clicked);
    EXPECT_NEAR(view.cursorRect().center().y(), 100, view.cursorRect().height());
}

TEST_F(ScriptDocumentLayoutPieces, ComposedTextInTheLongLineShowsAtTheCaretAndCommits)
{
    const int at = longBlock().position() + longBlock().length() / 2;
    putCaret(view, at);
    // The cursor attribute puts a visible caret after the five composed letters. Composed text is
    // not yet part of the document, but it takes up room in the line and changes its layout.
    QInputMethodEvent composing(u"haiwu"_s, {{QInputMethodEvent::Cursor, 5, 1, {}}});
    QApplication::sendEvent(&view, &composing);
    EXPECT_TRUE(view.hasMarkedText());
    EXPECT_TRUE(longBlock().layout()->lineForTextPosition(at - longBlock().position()).isValid());
    EXPECT_TRUE(view.viewport()->rect().contains(view.cursorRect()));

    // An event with an empty composed text and a commit string ends the composition and inserts
    // the string.
    QInputMethodEvent commit;
    commit.setCommitString(u"海雾"_s);
    QApplication::sendEvent(&view, &commit);
    EXPECT_FALSE(view.hasMarkedText());
    EXPECT_EQ(view.toRawText().mid(at, 2), u"海雾"_s);
    idle.runAll();
    const ShownText pieces = shownText();
    EXPECT_EQ(pieces, shownAfterFullRelayout());
}

struct EditCase {
    const char* name;
    std::function<void(ScriptTextView&, const QTextBlock&)> edit;
};

// The parameter comes in through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class ScriptDocumentLayoutLongLineEdits : public ScriptDocumentLayoutPieces,
                                          public testing::WithParamInterface<EditCase> {};

TEST_P(ScriptDocumentLayoutLongLineEdits, LaysOutThroughTheEditThenTheRestAsAFullLayoutWould)
{
    // Starting from a finished line makes the drop in the line count below meaningful: the edit
    // must throw away the old lines and lay out only as far as it needs.
    idle.runAll();
    const int fullLines = longBlock().layout()->lineCount();
    GetParam().edit(view, longBlock());
    // The caret's block is asked for anew, since after Return it is no longer the long block.
    const QTextBlock edited = view.textCursor().block();
    EXPECT_TRUE(edited.layout()->lineForTextPosition(view.textCursor().position() - edited.position()).isValid());
    EXPECT_LT(longBlock().layout()->lineCount(), fullLines);
    idle.runAll();
    const ShownText pieces = shownText();
    EXPECT_EQ(pieces, shownAfterFullRelayout());
}

// The cases change the long line in different ways: a few characters, a split, a join with the
// text below, and a paste that is itself a piece long. That paste makes the line longer, yet it
// must hold fewer lines than before until the steps have run.
INSTANTIATE_TEST_SUITE_P(
    Edits, ScriptDocumentLayoutLongLineEdits,
    testing::Values(
        EditCase{"Typing",
                 [](ScriptTextView& view, const QTextBlock& block) {
                     putCaret(view, block.position() + block.length() / 2);
                     typeText(view, u"甲乙丙"_s);
                 }},
        EditCase{"Return",
                 [](ScriptTextView& view, const QTextBlock& block) {
                     putCaret(view, block.position() + block.length() / 3);
                     QTest::keyClick(&view, Qt::Key_Return);
                 }},
        EditCase{"DeletingIntoTheNextLines",
                 [](ScriptTextView& view, const QTextBlock& block) {
                     QTextCursor cursor = view.textCursor();
                     cursor.setPosition(block.position() + block.length() / 2);
                     // KeepAnchor turns the move into a selection. It crosses several block ends,
                     // so deleting it joins what follows onto the long line.
                     cursor.setPosition(block.next().next().next().position() + 2, QTextCursor::KeepAnchor);
                     view.setTextCursor(cursor);
                     QTest::keyClick(&view, Qt::Key_Delete);
                 }},
        EditCase{"PastingALongText",
                 [](ScriptTextView& view, const QTextBlock& block) {
                     putCaret(view, block.position() + block.length() / 4);
                     view.insertPlainText(longLine(ScriptDocumentLayout::pieceCharacters));
                 }}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

}
