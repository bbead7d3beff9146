/*
 * Checks the menus that the editor windows share: their titles, order and shortcuts, when their
 * items are enabled, and which window a command reaches. Most tests look up an action by menu and
 * title and trigger it, others send the key to a text view, and both then read the state of the
 * windows. Where two windows are open, the inactive one is checked as well, to show that the
 * command went to one window only. Enabled states are brought up to date with refreshEnabledStates
 * before they are read after a change of windows.
 */
#include "AppTestSupport.h"
#include "Norvelia/Document/DocumentMode.h"
#include "Norvelia/View/ScriptTextView.h"
#include "Norvelia/Voice/VoiceDictationEngine.h"

#include <QMenu>
#include <QMenuBar>

using namespace AppTestSupport;

namespace {

// "title\tshortcuts" per item, "-" per separator.
QStringList itemsOf(const ApplicationActions::Menu& menu)
{
    QStringList items;
    for (const QAction* action : menu.actions) {
        // A null action stands for a separator in these lists.
        if (!action) {
            items.append(u"-"_s);
            continue;
        }
        QStringList keys;
        // PortableText spells the keys the same way whatever the language or desktop, so the
        // expected strings hold everywhere.
        for (const QKeySequence& shortcut : action->shortcuts())
            keys.append(shortcut.toString(QKeySequence::PortableText));
        // An item with two shortcuts gives "放大字号\tCtrl+=, Ctrl++"; one without any gives its bare
        // title, with no tab.
        items.append(keys.isEmpty() ? action->text() : action->text() + u"\t"_s + keys.join(u", "_s));
    }
    return items;
}

class ApplicationMenusTest : public ApplicationFixture {
protected:
    // Launches with a second manuscript open and that one's window active.
    std::pair<EditorWindow&, EditorWindow&> launchWithTwoWindows()
    {
        // Launching without files opens one untitled manuscript and the template adds another, so
        // the indexes 0 and 1 below exist.
        application->launch({});
        application->openUsageTemplate();
        EditorWindow& first = windowOf(*documents().documents()[0]);
        EditorWindow& second = windowOf(*documents().documents()[1]);
        activate(second);
        // The active window has just changed, and the enabled states have to follow it before a
        // test reads them.
        application->actions().refreshEnabledStates();
        return {first, second};
    }
};

TEST_F(ApplicationMenusTest, EveryMenuHasItsItemsInOrderWithLinuxShortcuts)
{
    // The comparison is exact, so adding, moving or renaming an item means changing this table
    // too. Some commands stand in two menus, such as the usage template under 文件 and 帮助, and have
    // to be listed in both.
    const QList<std::pair<QString, QStringList>> expected = {
        {u"诺维澜笺"_s, {u"关于诺维澜笺"_s, u"版权与开源许可…"_s, u"检查更新…"_s, u"-"_s, u"退出诺维澜笺\tCtrl+Q"_s}},
        {u"文件"_s,
            {u"新建剧本\tCtrl+N"_s, u"新建笔记\tCtrl+Shift+N"_s, u"语音记灵感\tCtrl+Shift+R"_s, u"打开…\tCtrl+O"_s, u"添加索引文件夹…"_s, u"-"_s,
                u"新建新手用法模板"_s, u"打开示例《回声》"_s, u"找回本地草稿…"_s, u"-"_s, u"关闭窗口\tCtrl+W"_s,
                u"保存\tCtrl+S"_s, u"另存为…\tCtrl+Shift+S"_s, u"-"_s, u"导出Word 正式稿…"_s, u"导出PDF 正式稿…"_s,
                u"导出Markdown 正式稿…"_s}},
        {u"编辑"_s,
            {u"撤销\tCtrl+Z"_s, u"重做\tCtrl+Shift+Z"_s, u"-"_s, u"剪切\tCtrl+X"_s, u"复制\tCtrl+C"_s,
                u"粘贴\tCtrl+V"_s, u"全选\tCtrl+A"_s, u"-"_s, u"查找…\tCtrl+F"_s, u"查找并替换…\tCtrl+Alt+F"_s,
                u"查找下一个\tCtrl+G"_s, u"查找上一个\tCtrl+Shift+G"_s}},
        {u"格式"_s,
            {u"场景\tCtrl+1"_s, u"动作\tCtrl+2"_s, u"人物\tCtrl+3"_s, u"台词\tCtrl+4"_s, u"指示\tCtrl+5"_s,
                u"转场\tCtrl+6"_s, u"字幕\tCtrl+7"_s, u"备注\tCtrl+8"_s, u"单集\tCtrl+9"_s, u"分页"_s, u"-"_s,
                u"加粗\tCtrl+B"_s, u"切换备注\tCtrl+/"_s}},
        {u"语音与角色"_s,
            {u"开启／关闭语音写作\tCtrl+R"_s, u"设置预设角色与头像…\tCtrl+,"_s, u"暂停／继续听写"_s, u"-"_s,
                u"显示或隐藏底部角色头像栏"_s}},
        {u"显示"_s,
            {u"沉浸专注模式（柔焦 + 居中）\tCtrl+\\"_s, u"双页连续写作（开／关）\tCtrl+D"_s,
                u"切换双页连流／独立对照\tCtrl+Shift+D"_s, u"-"_s, u"放大字号\tCtrl+=, Ctrl++"_s,
                u"缩小字号\tCtrl+-"_s, u"恢复默认字号\tCtrl+0"_s, u"-"_s, u"切换写作／代码\tCtrl+E"_s,
                u"切换剧本／笔记模式"_s, u"-"_s, u"显示或隐藏左侧文稿栏\tCtrl+["_s, u"搜索文稿库"_s,
                u"显示或隐藏右侧场次栏\tCtrl+]"_s, u"搜索场次或人物"_s, u"-"_s, u"进入全屏\tF11, Meta+Ctrl+F"_s}},
        {u"窗口"_s, {u"最小化\tCtrl+M"_s, u"缩放"_s, u"前置全部窗口"_s}},
        {u"帮助"_s,
            {u"新手引导"_s, u"写作快捷键"_s, u"新建新手用法模板"_s, u"打开示例《回声》"_s, u"-"_s,
                u"导出诊断日志（最近 10 次）…"_s, u"版权与开源许可…"_s, u"打开官方发布频道"_s, u"检查在线更新…"_s}},
    };
    const QList<ApplicationActions::Menu>& menus = application->actions().menus();
    // Stops here when the number of menus differs, since the loop uses one index for both lists.
    ASSERT_EQ(menus.size(), expected.size());
    for (qsizetype index = 0; index < menus.size(); ++index) {
        EXPECT_EQ(menus[index].title, expected[index].first);
        EXPECT_EQ(itemsOf(menus[index]), expected[index].second) << expected[index].first.toStdString();
    }
}

TEST_F(ApplicationMenusTest, EachWindowsMenuBarHoldsTheSharedActions)
{
    application->launch({});
    application->openSample();
    ASSERT_EQ(documents().documents().size(), 2);
    // For each window, the actions of its menu bar from all menus in a row, in menu order.
    QList<QList<QAction*>> bars;
    for (const ManuscriptDocument* document : documents().documents()) {
        QList<QAction*> actions;
        for (QAction* top : windowOf(*document).menuBar()->actions()) {
            for (QAction* item : top->menu()->actions()) {
                // Separators are left out, as each menu bar may have its own; only the commands
                // have to be shared.
                if (!item->isSeparator())
                    actions.append(item);
            }
        }
        bars.append(actions);
    }
    // This compares pointers, not titles: both bars must hold the very same QAction objects, so
    // that enabling one item enables it in every window.
    EXPECT_EQ(bars[0], bars[1]);
    // Rules out that the bars are equal only because both are empty.
    EXPECT_TRUE(bars[0].contains(action(u"文件"_s, u"保存"_s)));
}

TEST_F(ApplicationMenusTest, WithoutAnEditorWindowOnlyTheApplicationsCommandsAreAvailable)
{
    // Nothing has been launched, so there is no editor window and the states settle on what the
    // application can do alone.
    application->actions().refreshEnabledStates();
    for (const QString& title : {u"新建剧本"_s, u"新建新手用法模板"_s, u"打开示例《回声》"_s, u"找回本地草稿…"_s})
        EXPECT_TRUE(action(u"文件"_s, title)->isEnabled()) << title.toStdString();
    EXPECT_TRUE(action(u"帮助"_s, u"导出诊断日志（最近 10 次）…"_s)->isEnabled());
    // Each of these needs a window or its manuscript to work on.
    for (const QString& title : {u"保存"_s, u"另存为…"_s, u"导出PDF 正式稿…"_s, u"关闭窗口"_s, u"添加索引文件夹…"_s})
        EXPECT_FALSE(action(u"文件"_s, title)->isEnabled()) << title.toStdString();
    EXPECT_FALSE(action(u"格式"_s, u"场景"_s)->isEnabled());
    EXPECT_FALSE(action(u"显示"_s, u"切换写作／代码"_s)->isEnabled());
    EXPECT_TRUE(action(u"文件"_s, u"语音记灵感"_s)->isEnabled()) << "the voice idea opens a manuscript of its own";
    for (const QString& title : {u"开启／关闭语音写作"_s, u"设置预设角色与头像…"_s, u"暂停／继续听写"_s, u"显示或隐藏底部角色头像栏"_s})
        EXPECT_FALSE(action(u"语音与角色"_s, title)->isEnabled()) << title.toStdString();
}

TEST_F(ApplicationMenusTest, TheActiveWindowEnablesAndReceivesTheWindowCommands)
{
    // The second window is the active one at this point.
    auto [first, second] = launchWithTwoWindows();
    EXPECT_TRUE(action(u"文件"_s, u"保存"_s)->isEnabled());
    EXPECT_TRUE(action(u"格式"_s, u"场景"_s)->isEnabled());

    trigger(u"显示"_s, u"切换剧本／笔记模式"_s);
    EXPECT_TRUE(second.isNoteMode());
    EXPECT_FALSE(first.isNoteMode());

    // The same kind of command now has to reach the other window, which shows that the target is
    // looked up at the time of triggering and not fixed when the menus are made.
    activate(first);
    trigger(u"显示"_s, u"切换写作／代码"_s);
    EXPECT_TRUE(first.isSourceMode());
    EXPECT_FALSE(second.isSourceMode());

    // One prepared answer, an empty one: the author is asked for a location and cancels.
    documentPrompter->locations = {std::nullopt};
    trigger(u"文件"_s, u"保存"_s);
    EXPECT_EQ(documentPrompter->locationRequests, 1) << "saving the untitled manuscript asks where";
}

TEST_F(ApplicationMenusTest, WithNoActiveWindowTheCommandsGoToTheFrontEditor)
{
    // As under a desktop without a window manager, where no window is ever activated.
    application->launch({});
    EditorWindow& window = windowOf(*documents().documents()[0]);
    // Launching may have activated the window, so this is undone before the command is tried; the
    // assertion below makes sure of it.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    application->actions().refreshEnabledStates();
    EXPECT_TRUE(action(u"文件"_s, u"保存"_s)->isEnabled());
    trigger(u"显示"_s, u"切换写作／代码"_s);
    EXPECT_TRUE(window.isSourceMode());
}

TEST_F(ApplicationMenusTest, TheVoiceItemsGoToTheActiveWindow)
{
    using State = VoiceDictationEngine::State;
    const QString voice = u"语音与角色"_s;
    auto [first, second] = launchWithTwoWindows();
    EXPECT_TRUE(action(voice, u"暂停／继续听写"_s)->isEnabled());

    trigger(voice, u"开启／关闭语音写作"_s);
    // Part of starting to dictate arrives through posted events, which have to be delivered before
    // the engine can be expected to listen.
    DictationTestDoubles::deliverPostedEvents();
    EXPECT_TRUE(second.isVoiceWritingActive());
    EXPECT_FALSE(first.isVoiceWritingActive());
    EXPECT_EQ(second.dictationEngine().state(), State::listening());
    trigger(voice, u"暂停／继续听写"_s);
    EXPECT_EQ(second.dictationEngine().state(), State::paused());
    // Switched off from the paused state, so voice writing has to end without being resumed first.
    trigger(voice, u"开启／关闭语音写作"_s);
    EXPECT_FALSE(second.isVoiceWritingActive());

    // The first window's setting is remembered instead of assumed: what counts is that the
    // commands for the second leave it alone.
    const bool firstWantedBar = first.wantsCastBar();
    ASSERT_TRUE(second.wantsCastBar());
    trigger(voice, u"显示或隐藏底部角色头像栏"_s);
    EXPECT_FALSE(second.wantsCastBar());
    EXPECT_EQ(first.wantsCastBar(), firstWantedBar);
    // The bar was hidden just above, so its return can only come from this command.
    trigger(voice, u"设置预设角色与头像…"_s);
    EXPECT_TRUE(second.wantsCastBar()) << "the slot configuration shows the bar it sits by";
}

TEST_F(ApplicationMenusTest, TheShortcutsReachTheActiveWindow)
{
    application->launch({});
    EditorWindow& window = windowOf(*documents().documents().constFirst());
    activate(window);
    // Only a change is checked, whichever way the panel starts.
    const bool wantedLibrary = window.wantsLibraryPanel();
    QTest::keyClick(window.textView(), Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_NE(window.wantsLibraryPanel(), wantedLibrary);

    QTest::keyClick(window.textView(), Qt::Key_1, Qt::ControlModifier);
    // The scene mark is waited for, as it need not be in the text as soon as the key event
    // returns.
    EXPECT_TRUE(waitUntil([&window] { return window.textView()->toPlainText().startsWith(u"!"_s); }))
        << "Ctrl+1 makes the caret line a scene heading";

    // Ctrl+R toggles voice writing, Ctrl+Shift+R only ever switches it on. The keys below show
    // both: on, still on, off, on again.
    QTest::keyClick(window.textView(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(window.isVoiceWritingActive());
    QTest::keyClick(window.textView(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(window.isVoiceWritingActive()) << "the voice idea leaves running voice writing on";
    QTest::keyClick(window.textView(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(window.isVoiceWritingActive());
    QTest::keyClick(window.textView(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(window.isVoiceWritingActive());
}

TEST_F(ApplicationMenusTest, F11AndCtrlMetaFToggleFullScreen)
{
    application->launch({});
    EditorWindow& window = windowOf(*documents().documents().constFirst());
    activate(window);
    QTest::keyClick(window.textView(), Qt::Key_F11);
    EXPECT_TRUE(window.windowState().testFlag(Qt::WindowFullScreen));
    QTest::keyClick(window.textView(), Qt::Key_F11);
    EXPECT_FALSE(window.windowState().testFlag(Qt::WindowFullScreen));
    // The second shortcut enters full screen and F11 leaves it, so both have to act on the same
    // state.
    QTest::keyClick(window.textView(), Qt::Key_F, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_TRUE(window.windowState().testFlag(Qt::WindowFullScreen));
    QTest::keyClick(window.textView(), Qt::Key_F11);
    EXPECT_FALSE(window.windowState().testFlag(Qt::WindowFullScreen));
}

TEST_F(ApplicationMenusTest, EditCommandsGoToTheFocusedField)
{
    application->launch({});
    EditorWindow& window = windowOf(*documents().documents().constFirst());
    activate(window);
    // The edit commands go by keyboard focus, so the text view needs it before they are triggered.
    window.textView()->setFocus();
    QTest::keyClicks(window.textView(), u"ab"_s);
    trigger(u"编辑"_s, u"全选"_s);
    EXPECT_EQ(window.textView()->textCursor().selectedText(), u"ab"_s);
    // A single undo has to take back both letters, and a single redo has to return them: typing in
    // one go is one step of the history.
    trigger(u"编辑"_s, u"撤销"_s);
    EXPECT_TRUE(window.textView()->toPlainText().isEmpty()) << "undo goes through the document's own history";
    trigger(u"编辑"_s, u"重做"_s);
    EXPECT_EQ(window.textView()->toPlainText(), u"ab"_s);
}

}
