/*
 * Drives a shown SceneNavigator with real clicks and keys and records the ranges it asks the
 * editor to reveal. A test feeds it a text, moves the caret with syncSelection, then compares the
 * selected row, the visible entries and the recorded jumps. The main rule throughout is that user
 * actions jump while updates and caret syncing do not. Positions are looked up in the text fed
 * last, so the expected ranges follow an edit.
 */
#include "Norvelia/Editor/SceneNavigator.h"

#include "KestrinePrinters.h"
#include "Norvelia/Editor/NavigationDelegate.h"
#include "Norvelia/Editor/NavigationListView.h"
#include "Norvelia/Editor/OutlineTabControl.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

namespace {

// Tab 0 shows five rows for this script with the fixture's tags: EP1 in row 0, 客厅 in 1, 街道 in 2,
// 码头 in 3 and the tagged 码头 in 4.
const QString script = u"+ 序幕\n"
                       u"EP1 开端\n"
                       u"! 客厅\n"
                       u"@张三\n"
                       u"# 钥匙呢？\n"
                       u"! 街道\n"
                       u"@李四\n"
                       u"# 钥匙在这。\n"
                       u"! 码头\n"
                       u"@张三\n"
                       u"# 走吧。"_s;

// A shown navigator fed with the script, recording every jump it asks for.
class SceneNavigatorTest : public testing::Test {
protected:
    void SetUp() override
    {
        navigator.resize(264, 600);
        // Connected before the first text goes in, so a jump caused by feeding or showing would be
        // recorded too.
        QObject::connect(&navigator, &SceneNavigator::onReveal, [this](TextRange range) { reveals << range; });
        feed(script);
        navigator.show();
    }

    // A change to tagged reaches the navigator only with the next call of this.
    void feed(const QString& text)
    {
        navigator.update(ScriptIndex(text), text, tagged);
        shownText = text;
    }

    // Gives the first occurrence in the text fed last; a longer part, such as 张三 with the line
    // after it, picks out a later one.
    qsizetype offsetOf(const QString& part) const { return shownText.indexOf(part); }

    // Tabs are 0 for scenes, 1 for characters and 2 for props. A failed ASSERT leaves this helper
    // only, and the calling test runs on.
    void selectTab(int tab)
    {
        QTest::mouseClick(navigator.tabControl()->buttons()[tab], Qt::LeftButton);
        ASSERT_EQ(navigator.selectedTab(), tab);
    }

    // The rectangle is in viewport coordinates, which is why the clicks go to the viewport and not
    // to the list itself.
    QPoint rowCenter(int row) const
    {
        NavigationListView* list = navigator.listView();
        return list->visualRect(list->model()->index(row, 0)).center();
    }

    void clickRow(int row) { QTest::mouseClick(navigator.listView()->viewport(), Qt::LeftButton, {}, rowCenter(row)); }

    // The button is painted by the delegate and is no widget, so its place has to be asked from
    // the delegate and clicked by position.
    void clickNextButton(int row)
    {
        NavigationListView* list = navigator.listView();
        const auto* delegate = static_cast<NavigationDelegate*>(list->itemDelegate());
        const std::optional<QRectF> button = delegate->nextButtonRect(list->model()->index(row, 0));
        ASSERT_TRUE(button);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button->center().toPoint());
    }

    QList<ScriptEntity> tagged = {{u"钥匙"_s, ScriptEntityKind::prop}, {u"码头"_s, ScriptEntityKind::scene}};
    SceneNavigator navigator;
    QString shownText;
    QList<TextRange> reveals;
};

}

TEST_F(SceneNavigatorTest, EmptyTexts)
{
    SceneNavigator fresh;
    EXPECT_FALSE(fresh.emptyLabel()->isHidden());
    EXPECT_EQ(fresh.emptyLabel()->text(), u"场景行或标记的场景会出现在这里"_s);

    tagged.clear();
    feed(QString());
    struct Case {
        int tab;
        QString text;
    };
    // Scenes come last so that the checks after the loop, which filter for 客厅, run on the scene
    // tab.
    const Case cases[] = {
        {2, u"选中正文文字右键「设为道具」即可收录"_s},
        {1, u"输入 @人物名 或右键选中文字「设为人物」"_s},
        {0, u"场景行或标记的场景会出现在这里"_s},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.tab);
        selectTab(row.tab);
        EXPECT_EQ(navigator.emptyLabel()->text(), row.text);
        navigator.filterField()->setText(u"   "_s);
        EXPECT_EQ(navigator.emptyLabel()->text(), row.text) << "a filter of spaces is no filter";
        navigator.filterField()->setText(u" 火车 "_s);
        EXPECT_EQ(navigator.emptyLabel()->text(), u"没有匹配项"_s);
    }

    navigator.filterField()->setText(u"客厅"_s);
    feed(script);
    EXPECT_TRUE(navigator.emptyLabel()->isHidden());
    ASSERT_EQ(navigator.visibleEntries().size(), 1) << "the filter stays across updates";
    EXPECT_EQ(navigator.visibleEntries()[0].title, u"客厅"_s);
}

// A heading begins with its line's first character, marker included: one place before 客厅's heading
// still belongs to the episode. Before the first heading nothing is selected. At 走吧 the tagged 码头
// is also behind the caret, but row 3 is chosen, not row 4.
TEST_F(SceneNavigatorTest, SyncSelectsTheLastHeadingAtOrBeforeTheCaret)
{
    ASSERT_EQ(navigator.visibleEntries().size(), 5) << "episode, three scenes, the tagged scene";
    struct Case {
        const char* name;
        qsizetype caret;
        int row;
    };
    const Case cases[] = {
        {"InsideTheSecondScene", offsetOf(u"李四"_s), 2},
        {"BeforeTheFirstHeading", 0, -1},
        {"AtTheEpisodesFirstCharacter", offsetOf(u"EP1"_s), 0},
        {"OneBeforeTheFirstScene", offsetOf(u"! 客厅"_s) - 1, 0},
        {"AtTheFirstScene", offsetOf(u"! 客厅"_s), 1},
        {"PastTheTaggedScenesWord", offsetOf(u"走吧"_s), 3},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        navigator.syncSelection(row.caret);
        EXPECT_EQ(navigator.selectedRow(), row.row);
        EXPECT_EQ(navigator.cursorLocation(), row.caret);
    }
    EXPECT_TRUE(reveals.isEmpty()) << "the navigator's own selection never jumps";
}

TEST_F(SceneNavigatorTest, SyncStopsWhileFilteredOrOnAnotherTab)
{
    navigator.syncSelection(offsetOf(u"李四"_s));
    // A single space hides no row, yet it is enough to stop the syncing: the selection stays on
    // row 2 although 走吧 lies in the scene of row 3.
    navigator.filterField()->setText(u" "_s);
    EXPECT_EQ(navigator.visibleEntries().size(), 5);
    navigator.syncSelection(offsetOf(u"走吧"_s));
    EXPECT_EQ(navigator.selectedRow(), 2);
    EXPECT_EQ(navigator.cursorLocation(), offsetOf(u"走吧"_s)) << "the caret is followed all the same";

    selectTab(1);
    EXPECT_TRUE(navigator.filterField()->text().isEmpty()) << "switching tabs clears the filter";
    EXPECT_EQ(navigator.filterField()->placeholderText(), u"查找人物"_s);
    navigator.syncSelection(offsetOf(u"客厅"_s));
    EXPECT_EQ(navigator.selectedRow(), -1);
    EXPECT_TRUE(reveals.isEmpty());
}

// A click both selects a row and activates it, and the two together must ask for one jump. With
// the keys, each change of row asks for one.
TEST_F(SceneNavigatorTest, OneClickJumpsOnceAndKeysJumpEachStep)
{
    clickRow(2);
    EXPECT_EQ(navigator.selectedRow(), 2);
    EXPECT_EQ(reveals, QList<TextRange>{navigator.visibleEntries()[2].location});

    QTest::keyClick(navigator.listView(), Qt::Key_Down);
    QTest::keyClick(navigator.listView(), Qt::Key_Up);
    EXPECT_EQ(reveals, (QList<TextRange>{navigator.visibleEntries()[2].location,
                                         navigator.visibleEntries()[3].location,
                                         navigator.visibleEntries()[2].location}));
}

TEST_F(SceneNavigatorTest, ProgrammaticReloadsNeverJump)
{
    clickRow(3);
    reveals.clear();
    // The first feed only moves the rows, while the second renames one and reloads the list under
    // the selected row. Neither may count as a choice by the user.
    feed(u"+ 新的开场\n"_s + script);
    feed(QString(script).replace(u"! 街道"_s, u"! 后街"_s));
    navigator.syncSelection(offsetOf(u"客厅"_s));
    EXPECT_EQ(navigator.selectedRow(), 1);
    EXPECT_TRUE(reveals.isEmpty());
}

TEST_F(SceneNavigatorTest, ReloadKeepsTheSelectedItemNotTheRow)
{
    selectTab(1);
    // 张三 has row 1 although his cue is the first in the script, so rows here do not follow first
    // appearance.
    ASSERT_EQ(navigator.visibleEntries()[1].title, u"张三"_s);
    clickRow(1);
    reveals.clear();

    tagged.append({u"阿明"_s, ScriptEntityKind::character});
    // 阿明 is tagged and has a cue, which still makes one row. It is placed before 张三 and pushes him
    // from row 1 to row 2, and the selection has to go with him.
    feed(u"! 序\n@阿明\n# 早。\n"_s + script);
    ASSERT_EQ(navigator.visibleEntries()[0].title, u"阿明"_s);
    EXPECT_EQ(navigator.selectedRow(), 2);
    EXPECT_EQ(navigator.visibleEntries()[2].title, u"张三"_s);
    EXPECT_TRUE(reveals.isEmpty());
}

TEST_F(SceneNavigatorTest, UpdateReloadsOnlyWhenShownFieldsChange)
{
    QSignalSpy resets(navigator.listView()->model(), &QAbstractItemModel::modelReset);
    feed(u"+ 新的开场\n"_s + script);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(navigator.visibleEntries()[1].location.location, offsetOf(u"! 客厅"_s)) << "positions move silently";
    feed(script);
    // The new text starts at the renamed heading, so the opening line and the episode are gone as
    // well. It is still one reset, while the two feeds that only moved rows caused none.
    feed(u"! 客房"_s + script.mid(script.indexOf(u"\n"_s, script.indexOf(u"! 客厅"_s))));
    EXPECT_EQ(resets.count(), 1);
}

TEST_F(SceneNavigatorTest, RowsRevealWhereTheirItemsMovedTo)
{
    QSignalSpy resets(navigator.listView()->model(), &QAbstractItemModel::modelReset);
    // The longer line shifts what follows without changing how a row looks, so the rows are kept
    // and only their ranges are renewed. A click must use the renewed ones.
    feed(QString(script).replace(u"钥匙呢？"_s, u"钥匙呢？到底在哪？"_s));
    clickRow(3);
    selectTab(2);
    navigator.syncSelection(offsetOf(u"到底"_s));
    clickNextButton(0);
    EXPECT_EQ(reveals, (QList<TextRange>{ScriptIndex(shownText).line(offsetOf(u"! 码头"_s))->bodyRange,
                                         {offsetOf(u"钥匙在这"_s), 2}}));
    EXPECT_EQ(resets.count(), 1) << "only the tab switch reloads";
}

TEST_F(SceneNavigatorTest, TaggedRowRevealsItsNameInAnySpelling)
{
    tagged = {{u"Caf\u00e9"_s, ScriptEntityKind::prop}};
    feed(u"! 街角\n+ 走进 Cafe\u0301。\n+ 又是 Caf\u00e9。"_s);
    selectTab(2);
    // The click takes the first place, spelled with a combining mark and five units long; the next
    // button goes on to the four units of the other spelling.
    clickRow(0);
    clickNextButton(0);
    EXPECT_EQ(reveals, (QList<TextRange>{{offsetOf(u"Cafe\u0301"_s), 5}, {offsetOf(u"Caf\u00e9"_s), 4}}));
}

TEST_F(SceneNavigatorTest, CharacterRowStepsThroughAppearancesAndWraps)
{
    selectTab(1);
    // The caret stands between the two cues of 张三, so the first click goes to the later one and
    // the second wraps to the earlier. No sync happens in between: each jump is the starting point
    // of the next, and clicking a row that is already selected still jumps.
    navigator.syncSelection(offsetOf(u"李四"_s));
    clickRow(1);
    clickRow(1);
    clickNextButton(1);
    const ScriptIndex index(shownText);
    EXPECT_EQ(reveals, (QList<TextRange>{index.line(offsetOf(u"张三\n# 走吧"_s))->bodyRange,
                                         index.line(offsetOf(u"张三"_s))->bodyRange,
                                         index.line(offsetOf(u"张三\n# 走吧"_s))->bodyRange}));
}

TEST_F(SceneNavigatorTest, NextButtonJumpsWithoutSelecting)
{
    selectTab(2);
    // Starting on the last 钥匙, the first press wraps to the first one and the second press comes
    // back.
    navigator.syncSelection(offsetOf(u"钥匙在这"_s));
    clickNextButton(0);
    clickNextButton(0);
    EXPECT_EQ(reveals, (QList<TextRange>{{offsetOf(u"钥匙呢"_s), 2}, {offsetOf(u"钥匙在这"_s), 2}}));
    EXPECT_EQ(navigator.selectedRow(), -1);
}

TEST_F(SceneNavigatorTest, ContextMenuOnlyOnTaggedRows)
{
    QStringList removed;
    QObject::connect(&navigator, &SceneNavigator::onRemoveEntityTag, [&](const QString& name) { removed << name; });
    for (int row : {0, 1})
        EXPECT_EQ(navigator.contextMenu(row), nullptr) << "episode and scene rows";
    // A row past the end gives no menu either.
    EXPECT_EQ(navigator.contextMenu(99), nullptr);

    const std::unique_ptr<QMenu> menu = navigator.contextMenu(4);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), u"取消「码头」的标记"_s);
    menu->actions().first()->trigger();
    EXPECT_EQ(removed, QStringList{u"码头"_s});
}

TEST_F(SceneNavigatorTest, RowsOfALongIndexComeFromTheBuilderAndOnlyThoseOfTheNewestIndexShow)
{
    // With the limit at 3 this script counts as long, so feeding it leaves rows pending instead of
    // replacing them at once.
    navigator.setLongestIndexInPlace(3);
    QStringList shownTitles;
    // Records the title in row 2 at each reset, so rows that showed only for a moment would be
    // seen too. value() gives an empty entry if there are fewer rows.
    QObject::connect(navigator.listView()->model(), &QAbstractItemModel::modelReset, &navigator,
                     [&] { shownTitles << navigator.visibleEntries().value(2).title; });
    feed(QString(script).replace(u"街道"_s, u"车站"_s));
    EXPECT_TRUE(navigator.hasRowsPending());
    EXPECT_EQ(navigator.visibleEntries()[2].title, u"街道"_s) << "the rows before stay until the new ones come";
    // Fed while the rows for 车站 are still pending, which makes them out of date before they
    // arrive.
    feed(QString(script).replace(u"街道"_s, u"广场"_s));
    // The finished rows arrive through the event loop, so it has to run until none are pending.
    while (navigator.hasRowsPending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_EQ(navigator.visibleEntries().size(), 5);
    EXPECT_EQ(navigator.visibleEntries()[2].title, u"广场"_s);
    EXPECT_EQ(shownTitles, QStringList{u"广场"_s}) << "the rows of the older index never show";
}
