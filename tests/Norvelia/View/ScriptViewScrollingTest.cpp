#include "Norvelia/View/ScriptViewScrolling.h"

#include "Norvelia/View/ScriptTextView.h"
#include "ScriptDocumentLayoutTestSupport.h"
#include "ScriptViewTestSupport.h"

#include <gmock/gmock.h>

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using namespace Norvelia;
using namespace ScriptViewTestSupport;
using namespace ScriptDocumentLayoutTestSupport;

namespace {

// Blocks far from the heights they are estimated at: a line of narrow Latin letters that wraps a few times
// where its estimate counts characters an em wide, a dialogue line that wraps, a scene heading with the room
// above it, and blank lines; about 150 000 characters.
QString unevenManuscript()
{
    const QString narrow = u"il "_s.repeated(160);
    return repeatedLines({u"! 内 电台直播间 - 凌晨"_s, QString()},
                         {u"@许听"_s, u"# 这里是雾港夜航，下一封信。一位听众说她在码头等了三个晚上，船一直没有来，雾也一直没有散。"_s,
                          QString(), u"+ "_s + narrow, QString(), u"! 外 栈桥 - 夜"_s, QString()},
                         250);
}

// A view of 900 by 600 whose text loads a head at a time, its layout's idle steps run by the test.
class ScriptViewScrollingHold : public testing::Test {
protected:
    void SetUp() override
    {
        view.resize(900, 600);
        view.show();
        idle.install(layoutOf(view));
        view.setLoadLengths(headLength, headLength);
    }

    void load()
    {
        view.setRawText(unevenManuscript());
        view.viewport()->grab();
    }

    // A step of layout at a time, each followed by what waits in the event loop and a paint, until nothing
    // waits: the text's heights have settled.
    void settle()
    {
        for (int turn = 0; turn < 400; ++turn) {
            if (idle.hasStep())
                idle.runOne();
            QCoreApplication::processEvents();
            view.viewport()->grab();
            if (!idle.hasStep() && !view.hasPendingStyling() && !view.scriptDocument()->hasPendingText())
                return;
        }
        ADD_FAILURE() << "The heights never settled";
    }

    // Ctrl+End, and the event loop until the rest of the text is in and the caret has reached its end.
    void jumpToTheEnd()
    {
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        for (int turn = 0; turn < 10000 && view.isCommandWaiting(); ++turn)
            QCoreApplication::processEvents();
        ASSERT_FALSE(view.isCommandWaiting()) << "The end never came";
    }

    bool isCaretLineShown() const
    {
        const QRect caret = view.cursorRect();
        return caret.top() >= 0 && caret.bottom() <= view.viewport()->height();
    }

    static constexpr qsizetype headLength = 20000;
    SteppedIdleTurns idleTurns;
    ScriptTextView view{idleTurns.turns};
    DrivenIdle idle;
};

// Whenever the index comes, the layout above the end is corrected from estimates a slice at a time and the
// looks restyle the lines on screen: the caret's line stays where Ctrl+End showed it.
TEST_F(ScriptViewScrollingHold, CtrlEndStaysOnTheCaretLineWhileTheHeightsSettle)
{
    const struct {
        const char* row;
        bool isIndexedFirst;
    } cases[] = {{"IndexBeforeTheJump", true}, {"IndexAfterTheJump", false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.row);
        load();
        if (test.isIndexedFirst)
            restyle(view);
        jumpToTheEnd();
        ASSERT_EQ(view.caretPosition(), view.toRawText().size());
        const int caretTop = view.cursorRect().top();
        ASSERT_TRUE(isCaretLineShown());
        if (!test.isIndexedFirst)
            restyle(view);
        settle();
        EXPECT_FALSE(layoutOf(view).hasPendingLayout());
        EXPECT_TRUE(isCaretLineShown());
        EXPECT_EQ(view.cursorRect().top(), caretTop);
    }
}

// The author scrolling away takes over: what is shown then keeps its place, and the caret's line is let go.
TEST_F(ScriptViewScrollingHold, AWheelTurnedAfterTheJumpEndsTheHold)
{
    load();
    jumpToTheEnd();
    const QPoint middle = view.viewport()->rect().center();
    QWheelEvent wheel(middle, view.viewport()->mapToGlobal(middle), QPoint(), QPoint(0, 100 * 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &wheel);
    restyle(view);
    view.viewport()->grab();
    QCoreApplication::processEvents();
    ASSERT_FALSE(isCaretLineShown());
    const QTextCursor shown = view.cursorForPosition(QPoint(300, 40));
    const int shownTop = view.cursorRect(shown).top();
    settle();
    EXPECT_NEAR(view.cursorRect(shown).top(), shownTop, 1);
    EXPECT_FALSE(isCaretLineShown());
}

}
