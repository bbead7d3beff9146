/*
 * Checks the caret that the view paints itself: its place, its colour, its blinking and the cases
 * in which it stays hidden. The tests hold insertionPointRect() against Qt's own cursorRect() and
 * then read pixels from a grab of the viewport. An empty rectangle means that no caret shows at
 * that moment. Blinking follows the stepped clock in `idle`, which the test advances by hand, so
 * nothing waits for real time.
 */
#include "ScriptInputTestSupport.h"

#include "Norvelia/Kit/AdaptivePalette.h"

#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QStyleHints>

using namespace Qt::StringLiterals;
using namespace Norvelia;
using namespace ScriptInputTestSupport;
using namespace ScriptViewTestSupport;

namespace {

class ScriptTextViewCaret : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The caret starts inside the last of three lines, so Left, Right and Up each have
        // somewhere to go.
        loadMarked(view, u"! 内 旧码头仓库 - 夜\n\n+ 海雾漫过栈桥‸，航标灯明灭不定。"_s);
        showFocused(view);
    }

    // Renders the viewport anew for each call. The point is in viewport coordinates and is used
    // directly as an image pixel, which agrees at a device pixel ratio of 1.
    QColor paintedColorAt(QPoint point) { return view.viewport()->grab().toImage().pixelColor(point); }

    // Declared before the view, which is built on its turns and so must be destroyed first.
    SteppedIdleTurns idle;
    ScriptTextView view{idle.turns};
};

TEST_F(ScriptTextViewCaret, QtDrawsNoCaretOfItsOwn)
{
    // With any other width Qt would draw a second caret beside the view's own.
    EXPECT_EQ(view.cursorWidth(), 0);
}

TEST_F(ScriptTextViewCaret, IsPaintedInTheAccentColourWhereTheCaretStands)
{
    const QRect before = view.insertionPointRect();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(before.top(), view.cursorRect().top());
    EXPECT_EQ(before.height(), view.cursorRect().height());
    // The centre of the painted bar is compared with the left edge of Qt's rectangle, so a pixel
    // of difference is allowed.
    EXPECT_LE(std::abs(before.center().x() - view.cursorRect().left()), 1);
    EXPECT_EQ(paintedColorAt(before.center()), AdaptivePalette::accentColor().light);

    QTest::keyClick(&view, Qt::Key_Left);
    const QRect left = view.insertionPointRect();
    EXPECT_LT(left.left(), before.left());
    EXPECT_EQ(left.top(), before.top());
    EXPECT_EQ(paintedColorAt(left.center()), AdaptivePalette::accentColor().light);
    // The place the caret left shows plain background again: it is painted in one place only.
    EXPECT_EQ(paintedColorAt(before.center()), view.palette().color(QPalette::Base));

    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_LT(view.insertionPointRect().top(), before.top());
}

TEST_F(ScriptTextViewCaret, TakesTheAccentOfTheDarkAppearance)
{
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    // Qt hands the application palette to the windows through posted events.
    QApplication::setPalette(dark);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    // Without this the dark colours below would be compared while the view still looked light.
    ASSERT_EQ(appearanceShownBy(view.palette()), Appearance::dark);
    EXPECT_EQ(view.insertionPointColor(), AdaptivePalette::accentColor().dark);
    EXPECT_EQ(paintedColorAt(view.insertionPointRect().center()), AdaptivePalette::accentColor().dark);
    // The palette belongs to the whole application, so it is put back for the tests that follow.
    QApplication::setPalette(light);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    EXPECT_EQ(view.insertionPointColor(), AdaptivePalette::accentColor().light);
}

TEST_F(ScriptTextViewCaret, ShowsWithASelectionAtItsMovingEnd)
{
    // Shift+Left leaves the anchor and moves the position, and cursorRect() follows the position.
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(view.textCursor().hasSelection());
    EXPECT_LE(std::abs(view.insertionPointRect().center().x() - view.cursorRect().left()), 1);
}

TEST_F(ScriptTextViewCaret, BlinksAtTheDesktopRateAndShowsAtOnceAfterAMove)
{
    QStyleHints* hints = QGuiApplication::styleHints();
    const int flashTime = hints->cursorFlashTime();
    // The flash time spans a whole cycle, so 60 ms means 30 shown and 30 hidden: the caret is
    // hidden at 30, shown at 60 and hidden again at 90, which makes three changes.
    hints->setCursorFlashTime(60);
    QSignalSpy blinks(&view.insertionPointBlink(), &CaretBlink::shownChanged);
    for (const bool isShown : {false, true, false}) {
        idle.clock.advance(std::chrono::milliseconds(30));
        EXPECT_EQ(view.insertionPointRect().isEmpty(), !isShown);
    }
    EXPECT_EQ(blinks.count(), 3);

    // The loop ended with the caret hidden, and the clock does not advance here, so the key alone
    // must bring it back.
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_FALSE(view.insertionPointRect().isEmpty());
    hints->setCursorFlashTime(flashTime);
}

TEST_F(ScriptTextViewCaret, HiddenWhileTheInputMethodAsksForNoCaret)
{
    const int caretLeft = view.insertionPointRect().left();
    // In a Cursor attribute the first number is the place within the preedit text, here after its
    // five letters, and the second is the visibility: 0 hides the caret.
    QInputMethodEvent hidden(u"haiwu"_s, {{QInputMethodEvent::Cursor, 5, 0, {}}});
    QApplication::sendEvent(&view, &hidden);
    EXPECT_TRUE(view.insertionPointRect().isEmpty());

    QInputMethodEvent shown(u"haiwu"_s, {{QInputMethodEvent::Cursor, 5, 1, {}}});
    QApplication::sendEvent(&view, &shown);
    EXPECT_GT(view.insertionPointRect().left(), caretLeft);

    // Its preedit text is empty, so this event ends the composition along with its request about
    // the caret.
    QInputMethodEvent commit;
    commit.setCommitString(u"海雾"_s);
    QApplication::sendEvent(&view, &commit);
    EXPECT_FALSE(view.insertionPointRect().isEmpty());
}

TEST_F(ScriptTextViewCaret, NoneInAReadOnlyView)
{
    view.setReadOnly(true);
    EXPECT_TRUE(view.insertionPointRect().isEmpty());
}

TEST(ScriptTextViewCaretPages, OnlyThePageWithTheFocusShowsItsCaret)
{
    DualPages dualPages;
    auto* firstPage = dualPages.firstPage;
    auto* secondPage = dualPages.secondPage;
    firstPage->setRawText(u"+ 海雾漫过栈桥。\n+ 航标灯明灭不定。"_s);

    firstPage->setFocus();
    // Position 12 lies just after "+ " on the second line, which starts at 10. Placing a caret
    // there must not show it while the other page has the focus.
    putCaret(*secondPage, 12);
    EXPECT_FALSE(firstPage->insertionPointRect().isEmpty());
    EXPECT_TRUE(secondPage->insertionPointRect().isEmpty());

    secondPage->setFocus();
    EXPECT_TRUE(firstPage->insertionPointRect().isEmpty());
    const QRect caret = secondPage->insertionPointRect();
    ASSERT_FALSE(caret.isEmpty());
    EXPECT_EQ(secondPage->viewport()->grab().toImage().pixelColor(caret.center()), secondPage->insertionPointColor());
}

}
