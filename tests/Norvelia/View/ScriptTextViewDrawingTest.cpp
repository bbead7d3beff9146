/*
 * Checks what the view draws besides its text: scene numbers in the margin, the placeholder, the
 * reading line and the flash on a line. Margin and placeholder are judged by grabbing the viewport
 * and looking for pixels that differ from the paper. The reading line is judged by caret and
 * scroll positions, and the flash by its band and a clock the test moves by hand. Most tests style
 * the text first, since the margin width and scene numbers they check depend on it.
 */
#include "Norvelia/View/ScriptTextView.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "ScriptViewTestSupport.h"

#include <gmock/gmock.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;
using namespace ScriptViewTestSupport;

namespace {

// A scene is a heading, a blank line, an action line and a blank line, 41 characters in all when
// each line is counted with its break.
QString scenes(int count)
{
    return repeatedLines({}, {u"! 内 旧码头仓库 - 夜"_s, QString(), u"+ 海雾漫过栈桥，航标灯在灰白的水汽里明灭不定。"_s, QString()},
                         count);
}

class ScriptTextViewDrawing : public testing::Test {
protected:
    void SetUp() override
    {
        view.resize(1000, 600);
        view.show();
    }

    // Whether anything but paper shows in the rectangle of the viewport.
    bool hasInk(const QRect& area)
    {
        // Grabbing paints the viewport as it stands now. The comparison with the paper is exact,
        // so even a faint smoothed edge counts as ink; the area has to lie inside the viewport.
        const QImage image = view.viewport()->grab().toImage();
        const QRgb paper = view.palette().color(QPalette::Base).rgb();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (image.pixel(x, y) != paper)
                    return true;
            }
        }
        return false;
    }

    QRect leftMargin() const
    {
        // Stops four pixels short of the text so that the edge of a first glyph is not taken for a
        // scene number. An inset of 44 gives columns 0 to 39.
        return QRect(0, 0, int(view.textContainerInset().horizontal) - 4, view.viewport()->height());
    }

    SteppedIdleTurns idle;
    ScriptTextView view{idle.turns};
};

TEST_F(ScriptTextViewDrawing, SceneNumbersStandInTheMarginOfAScriptOnly)
{
    view.setRawText(scenes(3));
    styleAll(view);
    // Numbers need a margin of at least 44. Without this check a narrower inset would make the
    // later absence of ink meaningless.
    ASSERT_GE(view.textContainerInset().horizontal, 44);
    EXPECT_TRUE(hasInk(leftMargin()));

    // The text and its headings stay the same and only the styling flags change, so the missing
    // ink comes from the mode and not from missing scenes.
    styleAll(view, false, true);
    EXPECT_FALSE(hasInk(leftMargin()));
    styleAll(view, true, false);
    EXPECT_FALSE(hasInk(leftMargin()));
}

TEST_F(ScriptTextViewDrawing, NarrowViewHasNoRoomForSceneNumbers)
{
    view.resize(420, 600);
    view.setRawText(scenes(3));
    styleAll(view);
    ASSERT_LT(view.textContainerInset().horizontal, 44);
    EXPECT_FALSE(hasInk(leftMargin()));
}

TEST_F(ScriptTextViewDrawing, PlaceholderShowsWhileTheTextIsEmpty)
{
    styleAll(view);
    const TextContainerInset inset = view.textContainerInset();
    // Right of where a first typed character goes, inside the placeholder's width.
    const QRect placeholderTail(int(inset.horizontal) + 40, int(inset.vertical), 80, 24);
    EXPECT_TRUE(hasInk(placeholderTail));

    // The typed character sits at the inset, while the checked area starts 40 pixels further
    // right, so its own ink does not reach the area.
    typeText(view, u"甲"_s);
    EXPECT_FALSE(hasInk(placeholderTail));
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_TRUE(hasInk(placeholderTail));
}

TEST_F(ScriptTextViewDrawing, ReadingLineSettlesTheCaretAt42PercentOfTheView)
{
    view.setRawText(scenes(60));
    styleAll(view);
    // 1,200 characters on is about 29 scenes down out of 60, which leaves enough text above and
    // below for the view to scroll freely.
    putCaret(view, offsetOf(view, u"海雾"_s) + 30 * 40);
    // Starts from the top, so that any scrolling done while placing the caret cannot bring about
    // the result. In a viewport 600 high the caret's centre belongs at 252, give or take 6.
    view.verticalScrollBar()->setValue(0);
    view.scrollCaretToReadingLine();
    const QRect caret = view.cursorRect();
    EXPECT_NEAR(caret.center().y(), 0.42 * view.viewport()->height(), 6);

    // Near the top the view cannot scroll above the text.
    putCaret(view, 3);
    view.scrollCaretToReadingLine();
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
}

TEST_F(ScriptTextViewDrawing, LowViewNeverScrollsToTheReadingLine)
{
    view.resize(1000, 110);
    view.setRawText(scenes(20));
    styleAll(view);
    putCaret(view, view.toRawText().size() / 2);
    // Read after the caret is placed, since placing it may scroll the view; only the call below is
    // under test.
    const int scrolled = view.verticalScrollBar()->value();
    view.scrollCaretToReadingLine();
    EXPECT_EQ(view.verticalScrollBar()->value(), scrolled);
}

TEST_F(ScriptTextViewDrawing, FlashMarksTheLineOfTheLastCharacterAndFades)
{
    view.setRawText(u"! 内 码头 - 夜\n\n+ 海雾漫过栈桥。\n"_s);
    styleAll(view);
    QSignalSpy finished(&view.lineFlash(), &LineFlash::finished);
    // The text ends with a line break, so this offset, 22, lies on the empty line after it. The
    // flash must go to the action line that holds the last character.
    view.flashLine(view.toRawText().size());
    ASSERT_TRUE(view.lineFlash().isShown());
    const QTextBlock lastLine = view.document()->findBlock(int(offsetOf(view, u"海雾"_s)));
    const QRectF lineBox = view.document()->documentLayout()->blockBoundingRect(lastLine);
    EXPECT_TRUE(view.lineFlash().band().contains(QPointF(lineBox.center().x(), lineBox.center().y())));
    // Half the duration must leave the flash up with no signal sent. The full duration after that
    // passes the end, and `finished` must come exactly once.
    idle.clock.advance(LineFlash::fadeDuration / 2);
    EXPECT_TRUE(view.lineFlash().isShown());
    EXPECT_EQ(finished.count(), 0);
    idle.clock.advance(LineFlash::fadeDuration);
    EXPECT_FALSE(view.lineFlash().isShown());
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(ScriptTextViewDrawing, EmptyTextAndBlankLinesAreNotFlashed)
{
    view.flashLine(0);
    EXPECT_FALSE(view.lineFlash().isShown());
    view.setRawText(u"+ 海雾。\n\n+ 汽笛。"_s);
    // The first line takes offsets 0 to 4 and its break 5, so offset 6 is the blank line itself.
    view.flashLine(offsetOf(view, u"\n\n"_s) + 1);
    EXPECT_FALSE(view.lineFlash().isShown());
}

}
