/*
 * Checks where a hover card is placed, how a shortcut is written, and when HoverHint shows and
 * hides its card. The placement tests pass plain rectangles to hoverCardPlacement. The card tests
 * use a window of three buttons, each with a provider from installHoverHint: enter and leave
 * events sent by hand start and cancel the wait, and a ManualClock lets it end at an exact moment.
 * A test typically enters a button, lets rest() advance the clock, then asks the hint or the
 * cardShown spy what happened.
 */
#include "Norvelia/Kit/HoverCardPlacement.h"
#include "Norvelia/Kit/HoverHint.h"
#include "Norvelia/Kit/ShortcutText.h"
#include "Norvelia/Kit/ViewFonts.h"
#include "ManualClock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

const QRect screen(0, 0, 1000, 800);

struct PlacementCase {
    const char* name;
    QRect anchor;
    bool preferAbove;
    QRect expected;
};

TEST(HoverCardPlacement, FlipsAndStaysEightPixelsInsideTheScreen)
{
    const QSize card(180, 48);
    // The card is centred on the anchor with a gap of 7. For the first row x is 400 + 50 - 90 =
    // 360 and y is 400 - 7 - 48 = 345; below, y is 400 + 20 + 7 = 427. At the top 10 - 7 - 48 =
    // -45 leaves the screen, so the card flips to 10 + 20 + 7 = 37. At the right edge x would be
    // 880 and is held at 1000 - 8 - 180 = 812.
    const PlacementCase cases[] = {
        {"AboveWhenThereIsRoom", QRect(400, 400, 100, 20), true, QRect(360, 345, 180, 48)},
        {"BelowWhenThereIsRoom", QRect(400, 400, 100, 20), false, QRect(360, 427, 180, 48)},
        {"AboveAtTheTopFlipsBelow", QRect(400, 10, 100, 20), true, QRect(360, 37, 180, 48)},
        {"BelowAtTheBottomFlipsAbove", QRect(400, 770, 100, 20), false, QRect(360, 715, 180, 48)},
        {"RightEdgeShiftsLeft", QRect(950, 400, 40, 20), false, QRect(812, 427, 180, 48)},
        {"LeftEdgeShiftsRight", QRect(0, 400, 20, 20), false, QRect(8, 427, 180, 48)},
        {"NoRoomEitherSideStaysInside", QRect(400, 0, 100, 790), true, QRect(360, 744, 180, 48)},
    };
    // In the last row neither side fits: above gives -55 and below gives 797. The card is then
    // held at 800 - 8 - 48 = 744 and covers part of its anchor.
    for (const PlacementCase& row : cases)
        EXPECT_EQ(hoverCardPlacement(row.anchor, card, row.preferAbove, screen), row.expected) << row.name;
}

TEST(HoverCardPlacement, WithoutAScreenNothingIsClamped)
{
    // The same sums apply, -50 + 10 - 90 = -130 and 2 - 7 - 48 = -53, but without a screen the
    // negative results stand and nothing flips.
    EXPECT_EQ(hoverCardPlacement(QRect(-50, 2, 20, 20), QSize(180, 48), true, std::nullopt), QRect(-130, -53, 180, 48));
}

TEST(ShortcutText, ShowsTheLinuxForm)
{
    EXPECT_EQ(shortcutText(QKeySequence(Qt::CTRL | Qt::Key_R)), u"Ctrl+R"_s);
    EXPECT_EQ(shortcutText(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)), u"Ctrl+Shift+Z"_s);
    EXPECT_EQ(shortcutText(QKeySequence(Qt::CTRL | Qt::Key_1)), u"Ctrl+1"_s);
}

class HoverHintCards : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* row = new QHBoxLayout(&window);
        for (int index = 0; index < 3; ++index) {
            auto* button = new QPushButton(u"按钮%1"_s.arg(index), &window);
            row->addWidget(button);
            buttons.append(button);
            // The provider runs later, when the pointer enters, so it takes the index by value;
            // the loop variable is gone by then.
            installHoverHint(button, [index] {
                return HoverHint::Spec{u"卡片%1"_s.arg(index), u"说明"_s, u"Ctrl+%1"_s.arg(index), false};
            });
        }
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }


    // The pointer rests for the card's delay; true when one card came up meanwhile, and only at its end.
    bool rest(const QSignalSpy& shown)
    {
        const qsizetype before = shown.size();
        // With a delay of 160 ms nothing may show at 159. Counting from `before` lets one spy
        // serve several rests in the same test.
        clock.advance(showDelay - std::chrono::milliseconds(1));
        if (shown.size() != before)
            return false;
        clock.advance(std::chrono::milliseconds(1));
        return shown.size() == before + 1;
    }

    // Sent straight to the widget, so the test does not depend on where the real pointer is.
    static void enter(QWidget* widget)
    {
        QEnterEvent event(QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), widget->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(widget, &event);
    }
    static void leave(QWidget* widget)
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    }

    static constexpr std::chrono::milliseconds showDelay {160};
    // Declared before the hint that is built on it. Members are destroyed in reverse, so the
    // window with its buttons goes first, then the hint, and the clock last.
    ManualClock clock;
    HoverHint hint {clock, showDelay};
    QWidget window;
    QList<QPushButton*> buttons;
};

TEST_F(HoverHintCards, ThreeQuickEntriesShowOnlyTheLastCard)
{
    QSignalSpy shown(&hint, &HoverHint::cardShown);
    // The clock stands still during these visits, so each leave comes before the delay is over. A
    // wait that was not cancelled could bring up a further card during the rest below.
    for (QPushButton* button : buttons) {
        enter(button);
        leave(button);
    }
    enter(buttons.last());
    ASSERT_TRUE(rest(shown));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().first().value<QWidget*>(), buttons.last());
    EXPECT_TRUE(hint.isCardVisible());
}

TEST_F(HoverHintCards, ExitBeforeTheDelayCancelsTheCard)
{
    enter(buttons[0]);
    EXPECT_TRUE(hint.isScheduled());
    leave(buttons[0]);
    EXPECT_FALSE(hint.isScheduled());
    EXPECT_EQ(hint.anchor(), nullptr);
}

TEST_F(HoverHintCards, AClickOrKeyAnywhereHidesTheCardAndStillArrives)
{
    QSignalSpy shown(&hint, &HoverHint::cardShown);
    QSignalSpy clicked(buttons[1], &QPushButton::clicked);
    enter(buttons[0]);
    ASSERT_TRUE(rest(shown));
    // The click goes to another button and the key further down to the window, so the hint has to
    // notice input beyond its anchor, and has to let it through.
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_FALSE(hint.isCardVisible());
    EXPECT_EQ(clicked.size(), 1);

    enter(buttons[0]);
    ASSERT_TRUE(rest(shown));
    QTest::keyClick(&window, Qt::Key_A);
    EXPECT_FALSE(hint.isCardVisible());
}

TEST_F(HoverHintCards, HidingForAnotherControlLeavesTheCard)
{
    QSignalSpy shown(&hint, &HoverHint::cardShown);
    enter(buttons[0]);
    ASSERT_TRUE(rest(shown));
    // With an argument, hide() acts only if the card belongs to that control; without one it hides
    // whichever card is up.
    hint.hide(buttons[2]);
    EXPECT_TRUE(hint.isCardVisible());
    hint.hide();
    EXPECT_FALSE(hint.isCardVisible());
}

TEST_F(HoverHintCards, InstallingTwiceUsesTheSecondProvider)
{
    installHoverHint(buttons[0], [] { return HoverHint::Spec{u"新卡片"_s, {}, {}, true}; });
    // An empty optional means there is no card to show. The provider before it would have given
    // one, so the missing schedule proves it was replaced, and also that the provider is asked on
    // entering and not after the delay.
    installHoverHint(buttons[0], [] { return std::optional<HoverHint::Spec>(); });
    enter(buttons[0]);
    EXPECT_FALSE(hint.isScheduled());
}

TEST_F(HoverHintCards, ALongExplanationIsShownWhole)
{
    const QString detail = QString(u"离线模型未下载：点「下载」即可下载至本机，也可在语音槽设置的识别引擎中下载。"_s).repeated(3);
    installHoverHint(buttons[0], [detail] { return HoverHint::Spec{u"离线模型未就绪"_s, detail, {}, true}; });
    QSignalSpy shown(&hint, &HoverHint::cardShown);
    enter(buttons[0]);
    ASSERT_TRUE(rest(shown));
    // However the lines break, none holds more than the card's width of text.
    const QFontMetricsF metrics(ViewFonts::systemFont(11));
    const qreal fewestLines = std::ceil(metrics.horizontalAdvance(detail) / 232);
    // Keeps the bound below meaningful: with a very narrow font, a card cut off after two lines
    // could pass as well.
    ASSERT_GT(fewestLines, 2);
    EXPECT_GE(hint.cardWidget()->height(), fewestLines * metrics.height());
}

TEST_F(HoverHintCards, LongTitleIsCappedInWidth)
{
    installHoverHint(buttons[0], [] { return HoverHint::Spec{QString(80, u'长'), {}, {}, false}; });
    QSignalSpy shown(&hint, &HoverHint::cardShown);
    enter(buttons[0]);
    ASSERT_TRUE(rest(shown));
    // Eighty wide characters would need to be 3.25 pixels each to fit into 260, so the title is
    // sure to reach the cap.
    EXPECT_EQ(hint.cardWidget()->width(), 260);
}

}
