/*
 * Checks the marker bar from outside, as a user and the editor window meet it: the order and
 * labels of its buttons, the button lit for a line role, what a press reports and when names give
 * way to bare markers. Roles go in through setCurrentRole and presses come out through onChoose;
 * the bar does not join the two, so the tests play the window's part. The helpers turn the buttons
 * into indexes, which makes a button's place in the bar its identity in the tests.
 */
#include "Norvelia/Editor/FormatMarkerBar.h"

#include "KestrinePrinters.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

namespace {

QList<QAbstractButton*> markerButtons(const FormatMarkerBar& bar)
{
    return bar.findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
}

// Nullopt stands for a bar with no lit button. A second checked button is reported as a failure
// here rather than hidden behind the first.
std::optional<int> litButton(const FormatMarkerBar& bar)
{
    const QList<QAbstractButton*> buttons = markerButtons(bar);
    std::optional<int> lit;
    for (int row = 0; row < buttons.size(); ++row) {
        if (buttons[row]->isChecked()) {
            EXPECT_FALSE(lit) << "two lit buttons";
            lit = row;
        }
    }
    return lit;
}

}

TEST(FormatMarkerBar, ButtonsInOrderWithTheirMarkersAndNames)
{
    const FormatMarkerBar bar;
    QStringList names;
    QStringList labels;
    for (const QAbstractButton* button : markerButtons(bar)) {
        names << button->objectName();
        labels << button->accessibleName();
    }
    EXPECT_EQ(names, (QStringList{u"marker.scene"_s, u"marker.action"_s, u"marker.character"_s, u"marker.dialogue"_s,
                                  u"marker.paren"_s, u"marker.transition"_s, u"marker.subtitle"_s, u"marker.note"_s}));
    EXPECT_EQ(labels, (QStringList{u"! 场景"_s, u"+ 动作"_s, u"@ 人物"_s, u"# 台词"_s, u"¥ 指示"_s, u"【】 转场"_s,
                                   u"% 字幕"_s, u"// 备注"_s}));
    EXPECT_EQ(bar.sizeHint().height(), 40);
}

TEST(FormatMarkerBar, LitButtonForEveryLineRole)
{
    struct Case {
        LineRole role;
        std::optional<int> lit;
    };
    const Case cases[] = {
        {LineRole::episode, std::nullopt}, {LineRole::scene, 0},         {LineRole::action, 1},
        {LineRole::character, 2},          {LineRole::dialogue, 3},      {LineRole::paren, 4},
        {LineRole::transition, 5},         {LineRole::subtitle, 6},      {LineRole::note, 7},
        {LineRole::pagebreak, std::nullopt}, {LineRole::meta, std::nullopt}, {LineRole::blank, std::nullopt},
    };
    // A role added to LineRole stops the build until the table has a row for it.
    static_assert(std::size(cases) == allLineRoles.size());
    FormatMarkerBar bar;
    for (const Case& row : cases) {
        SCOPED_TRACE(lineRoleRawValue(row.role).toStdString());
        // Lighting the dialogue button first gives roles without a button, such as blank,
        // something to put out. Without this step they could pass on a bar that was already dark.
        bar.setCurrentRole(LineRole::dialogue);
        bar.setCurrentRole(row.role);
        EXPECT_EQ(litButton(bar), row.lit);
    }
    bar.setCurrentRole(std::nullopt);
    EXPECT_EQ(litButton(bar), std::nullopt);
}

TEST(FormatMarkerBar, PressChoosesWithoutLighting)
{
    FormatMarkerBar bar;
    bar.resize(900, 40);
    bar.show();
    bar.setCurrentRole(LineRole::action);
    QList<LineRole> chosen;
    QObject::connect(&bar, &FormatMarkerBar::onChoose, [&](LineRole role) { chosen << role; });

    const QList<QAbstractButton*> buttons = markerButtons(bar);
    QTest::mouseClick(buttons[3], Qt::LeftButton);
    EXPECT_EQ(chosen, QList<LineRole>{LineRole::dialogue});
    EXPECT_EQ(litButton(bar), 1) << "the caret line is still an action line";

    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(chosen, (QList<LineRole>{LineRole::dialogue, LineRole::action}));
    EXPECT_EQ(litButton(bar), 1) << "pressing the lit button leaves it lit";

    bar.setCurrentRole(LineRole::dialogue);
    EXPECT_EQ(litButton(bar), 3) << "the window's answer lights the chosen role";
}

TEST(FormatMarkerBar, NamesShowOnlyWhenTheyFit)
{
    FormatMarkerBar bar;
    EXPECT_EQ(bar.showsNames(), std::nullopt) << "before the first layout";
    bar.resize(1000, 40);
    bar.show();
    EXPECT_EQ(bar.showsNames(), true);
    bar.resize(240, 40);
    EXPECT_EQ(bar.showsNames(), false);
    const QList<QAbstractButton*> buttons = markerButtons(bar);
    // With a margin of 5 at each end, the buttons of a 240 wide bar have to stay between 5 and
    // 235, even though they no longer fit with their names.
    EXPECT_GE(buttons.first()->geometry().left(), 5);
    EXPECT_LE(buttons.last()->geometry().right(), 235);
}
