/*
 * Defines the whole menu bar as data: titles, shortcuts and, for each row, a command made of two
 * functions, one that tells whether it is available and one that runs it. Both receive the target
 * of the moment, so no row holds on to a window or a text field. Small helpers build the commands
 * according to where they go: the application, the editor window, its find bar, a page of script
 * or the focused field. Running a command relies on its availability having been confirmed for the
 * same target, since several of them dereference the target's pointers.
 */
#include "Norvelia/App/ApplicationMenus.h"

#include "Kestrine/Screenplay/LineRole.h"
#include "Norvelia/App/EditorWindowOrder.h"
#include "Norvelia/App/FocusedEditing.h"
#include "Norvelia/App/QuickVoiceCaptureController.h"
#include "Norvelia/App/VelvaneApplication.h"
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/Editor/ExportFormat.h"
#include "Norvelia/View/ScriptFindBar.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QApplication>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

// The shared condition of the window commands; it guards the dereference in their run function.
bool hasWindow(const CommandTarget& target)
{
    return target.window;
}

// For commands of the application itself, which stay available with no editor window open, such as
// making a new script or quitting.
MenuCommand always(void (VelvaneApplication::*command)())
{
    return {[](const CommandTarget&) { return true; },
        [command](const CommandTarget& target) { (target.application.*command)(); }};
}

// The function is moved into the command, which owns it from then on, and it receives the window
// of the moment it is run.
MenuCommand inWindow(std::function<void(EditorWindow&)> command)
{
    return {hasWindow, [command = std::move(command)](const CommandTarget& target) { command(*target.window); }};
}

// Taken for pointers to member functions; free functions and lambdas go to the overload above. The
// lambda here turns the member call into that form.
MenuCommand inWindow(void (EditorWindow::*command)())
{
    return inWindow([command](EditorWindow& window) { (window.*command)(); });
}

// Save and save as: the window's manuscript.
MenuCommand onManuscript(void (VelvaneApplication::*command)(EditorWindow&))
{
    // A window without a manuscript leaves the command disabled. The work is done by the
    // application, which is given the window whose text is to be saved.
    return {[](const CommandTarget& target) { return target.window && target.window->manuscript(); },
        [command](const CommandTarget& target) { (target.application.*command)(*target.window); }};
}

// Follows the keyboard focus instead of the window, so undo or paste reaches whatever field is
// being typed in. The focus may be null and goes to the availability test as a pointer; running
// dereferences it, which makes that test a precondition.
MenuCommand editing(EditOperation operation)
{
    return {[operation](const CommandTarget& target) { return canEdit(target.focus, operation); },
        [operation](const CommandTarget& target) { runEdit(*target.focus, operation); }};
}

// Looks the bar up among the window's children on each call, so no pointer is kept that could
// outlast its window. Null means no window or a window without a find bar.
ScriptFindBar* findBarOf(const CommandTarget& target)
{
    return target.window ? target.window->findChild<ScriptFindBar*>() : nullptr;
}

MenuCommand finding(void (ScriptFindBar::*command)())
{
    // Running looks the bar up a second time without a null test, and so depends on the
    // availability answer given just before.
    return {[](const CommandTarget& target) { return findBarOf(target) != nullptr; },
        [command](const CommandTarget& target) { (findBarOf(target)->*command)(); }};
}

// Bold and notes: the focused page of the window, or its main page.
MenuCommand inTextView(void (ScriptTextView::*command)())
{
    return inWindow([command](EditorWindow& window) {
        // The focus is read when the command runs. A script page focused in another window is
        // passed over by the ancestor test, and so is a focus that is no script page at all; both
        // lead to the window's main page.
        auto* focused = qobject_cast<ScriptTextView*>(QApplication::focusWidget());
        ScriptTextView* view = focused && window.isAncestorOf(focused) ? focused : window.textView();
        (view->*command)();
    });
}

// A row left at its defaults stands for a separator; menu builders recognise it with isSeparator.
MenuRow separator()
{
    return {};
}

QKeySequence ctrl(Qt::Key key)
{
    return QKeySequence(Qt::CTRL | key);
}

QKeySequence ctrlShift(Qt::Key key)
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | key);
}

void toggleFullScreen(EditorWindow& window)
{
    // Flips the full-screen bit and leaves the others alone, so a maximized window that goes full
    // screen is maximized again when it comes back.
    window.setWindowState(window.windowState() ^ Qt::WindowFullScreen);
}

void toggleMaximized(EditorWindow& window)
{
    // The same toggle for the maximized bit: choosing it a second time restores the window's
    // normal size.
    window.setWindowState(window.windowState() ^ Qt::WindowMaximized);
}

// Raises the other visible editor windows first and shows the front one last, so it ends up on top
// again. The front window is looked up before the loop, since raising windows can change which one
// is in front. Hidden windows stay hidden.
void bringAllToFront(VelvaneApplication& application)
{
    EditorWindow* front = application.windowOrder().frontEditorWindow();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<EditorWindow*>(widget);
        if (window && window != front && window->isVisible())
            window->raise();
    }
    if (front)
        front->showDocumentWindow();
}

QList<MenuRow> formatRows()
{
    // The order here is the order in the menu. The unknown key marks a role that has no shortcut,
    // as with the page break, while the others take Ctrl+1 to Ctrl+9.
    static constexpr std::array<std::pair<LineRole, Qt::Key>, 10> roles = {{
        {LineRole::scene, Qt::Key_1},
        {LineRole::action, Qt::Key_2},
        {LineRole::character, Qt::Key_3},
        {LineRole::dialogue, Qt::Key_4},
        {LineRole::paren, Qt::Key_5},
        {LineRole::transition, Qt::Key_6},
        {LineRole::subtitle, Qt::Key_7},
        {LineRole::note, Qt::Key_8},
        {LineRole::episode, Qt::Key_9},
        {LineRole::pagebreak, Qt::Key_unknown},
    }};
    QList<MenuRow> rows;
    for (const auto& [roleOfRow, key] : roles) {
        // A copy, since clang before version 16 lets no lambda capture a structured binding.
        const LineRole role = roleOfRow;
        // The role is captured by value, so the command stays valid after this loop and its table
        // row are gone.
        rows.append({roleTitle(role), key == Qt::Key_unknown ? QList<QKeySequence>() : QList {ctrl(key)},
            inWindow([role](EditorWindow& window) { window.formatLine(role); })});
    }
    rows.append(separator());
    rows.append({u"加粗"_s, {ctrl(Qt::Key_B)}, inTextView(&ScriptTextView::toggleBold)});
    rows.append({u"切换备注"_s, {ctrl(Qt::Key_Slash)}, inTextView(&ScriptTextView::toggleNote)});
    return rows;
}

// One row for each export format, all without a shortcut. The title joins the word for export with
// the format's own panel title, so a renamed format changes the menu too.
QList<MenuRow> exportRows()
{
    QList<MenuRow> rows;
    for (const ExportFormat format : {ExportFormat::word, ExportFormat::pdf, ExportFormat::markdown}) {
        rows.append({u"导出"_s + exportFormatNames(format).panelTitle, {},
            inWindow([format](EditorWindow& window) { window.exportManuscript(format); })});
    }
    return rows;
}

}

// Builds a fresh table on each call, with the menus in the order they appear in the bar. Some
// commands stand in two menus, such as the sample script and the update check; these become
// separate actions, and they carry no shortcut because Qt treats the same key on two active
// actions as ambiguous and triggers neither.
QList<MenuDefinition> applicationMenus()
{
    // A row reads title, shortcuts, command. Where a row has several shortcuts, the menu shows the
    // first and the others work as well: Ctrl+Plus enlarges the font beside the shown Ctrl+Equal.
    // The file menu names its list type because the export rows are appended with a plus, which a
    // bare braced list cannot take; its closing separator divides them from saving. Bringing all
    // windows to the front spells out its two functions, since it calls a free function with the
    // application and needs no editor window.
    return {
        {u"诺维澜笺"_s,
            {
                {u"关于诺维澜笺"_s, {}, always(&VelvaneApplication::showAbout)},
                {u"版权与开源许可…"_s, {}, always(&VelvaneApplication::showLegalNotices)},
                {u"检查更新…"_s, {}, always(&VelvaneApplication::checkForUpdates)},
                separator(),
                {u"退出诺维澜笺"_s, {ctrl(Qt::Key_Q)}, always(&VelvaneApplication::quit)},
            }},
        {u"文件"_s,
            QList<MenuRow> {
                {u"新建剧本"_s, {ctrl(Qt::Key_N)}, always(&VelvaneApplication::newDocument)},
                {u"新建笔记"_s, {ctrlShift(Qt::Key_N)}, always(&VelvaneApplication::newNote)},
                {u"语音记灵感"_s, {voiceCaptureShortcut()}, always(&VelvaneApplication::triggerVoiceIdea)},
                {u"打开…"_s, {ctrl(Qt::Key_O)}, always(&VelvaneApplication::openDocuments)},
                {u"添加索引文件夹…"_s, {}, inWindow(&EditorWindow::addLibraryFolder)},
                separator(),
                {u"新建新手用法模板"_s, {}, always(&VelvaneApplication::openUsageTemplate)},
                {u"打开示例《回声》"_s, {}, always(&VelvaneApplication::openSample)},
                {u"找回本地草稿…"_s, {}, always(&VelvaneApplication::recoverDraft)},
                separator(),
                {u"关闭窗口"_s, {ctrl(Qt::Key_W)}, inWindow([](EditorWindow& window) { window.close(); })},
                {u"保存"_s, {ctrl(Qt::Key_S)}, onManuscript(&VelvaneApplication::saveDocument)},
                {u"另存为…"_s, {ctrlShift(Qt::Key_S)}, onManuscript(&VelvaneApplication::saveDocumentAs)},
                separator(),
            } + exportRows()},
        {u"编辑"_s,
            {
                {u"撤销"_s, {ctrl(Qt::Key_Z)}, editing(EditOperation::undo)},
                {u"重做"_s, {ctrlShift(Qt::Key_Z)}, editing(EditOperation::redo)},
                separator(),
                {u"剪切"_s, {ctrl(Qt::Key_X)}, editing(EditOperation::cut)},
                {u"复制"_s, {ctrl(Qt::Key_C)}, editing(EditOperation::copy)},
                {u"粘贴"_s, {ctrl(Qt::Key_V)}, editing(EditOperation::paste)},
                {u"全选"_s, {ctrl(Qt::Key_A)}, editing(EditOperation::selectAll)},
                separator(),
                {u"查找…"_s, {ctrl(Qt::Key_F)}, finding(&ScriptFindBar::showFind)},
                {u"查找并替换…"_s, {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F)}, finding(&ScriptFindBar::showReplace)},
                {u"查找下一个"_s, {ctrl(Qt::Key_G)}, finding(&ScriptFindBar::findNext)},
                {u"查找上一个"_s, {ctrlShift(Qt::Key_G)}, finding(&ScriptFindBar::findPrevious)},
            }},
        {u"格式"_s, formatRows()},
        {u"语音与角色"_s,
            {
                {u"开启／关闭语音写作"_s, {ctrl(Qt::Key_R)}, inWindow(&EditorWindow::toggleVoiceWriting)},
                {u"设置预设角色与头像…"_s, {ctrl(Qt::Key_Comma)}, inWindow(&EditorWindow::configureVoiceSlots)},
                {u"暂停／继续听写"_s, {}, inWindow(&EditorWindow::toggleVoicePause)},
                separator(),
                {u"显示或隐藏底部角色头像栏"_s, {}, inWindow(&EditorWindow::toggleCastBar)},
            }},
        {u"显示"_s,
            {
                {u"沉浸专注模式（柔焦 + 居中）"_s, {ctrl(Qt::Key_Backslash)}, inWindow(&EditorWindow::toggleFocusMode)},
                {u"双页连续写作（开／关）"_s, {ctrl(Qt::Key_D)}, inWindow(&EditorWindow::toggleDualPage)},
                {u"切换双页连流／独立对照"_s, {ctrlShift(Qt::Key_D)}, inWindow(&EditorWindow::toggleDualPageSyncMode)},
                separator(),
                {u"放大字号"_s, {ctrl(Qt::Key_Equal), ctrl(Qt::Key_Plus)}, inWindow(&EditorWindow::increaseFontSize)},
                {u"缩小字号"_s, {ctrl(Qt::Key_Minus)}, inWindow(&EditorWindow::decreaseFontSize)},
                {u"恢复默认字号"_s, {ctrl(Qt::Key_0)}, inWindow(&EditorWindow::resetFontSize)},
                separator(),
                {u"切换写作／代码"_s, {ctrl(Qt::Key_E)}, inWindow(&EditorWindow::toggleSourceMode)},
                {u"切换剧本／笔记模式"_s, {}, inWindow(&EditorWindow::toggleDocumentMode)},
                separator(),
                {u"显示或隐藏左侧文稿栏"_s, {ctrl(Qt::Key_BracketLeft)}, inWindow(&EditorWindow::toggleLibrary)},
                {u"搜索文稿库"_s, {}, inWindow(&EditorWindow::focusLibrary)},
                {u"显示或隐藏右侧场次栏"_s, {ctrl(Qt::Key_BracketRight)}, inWindow(&EditorWindow::toggleSidebar)},
                {u"搜索场次或人物"_s, {}, inWindow(&EditorWindow::focusNavigation)},
                separator(),
                // F11 is the full-screen key of Linux desktops, so the menu shows it.
                {u"进入全屏"_s, {QKeySequence(Qt::Key_F11), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_F)},
                    inWindow(toggleFullScreen)},
            }},
        {u"窗口"_s,
            {
                {u"最小化"_s, {ctrl(Qt::Key_M)}, inWindow([](EditorWindow& window) { window.showMinimized(); })},
                {u"缩放"_s, {}, inWindow(toggleMaximized)},
                {u"前置全部窗口"_s, {},
                    {[](const CommandTarget&) { return true; },
                        [](const CommandTarget& target) { bringAllToFront(target.application); }}},
            }},
        {u"帮助"_s,
            {
                {u"新手引导"_s, {}, always(&VelvaneApplication::showOnboarding)},
                {u"写作快捷键"_s, {}, always(&VelvaneApplication::showKeys)},
                {u"新建新手用法模板"_s, {}, always(&VelvaneApplication::openUsageTemplate)},
                {u"打开示例《回声》"_s, {}, always(&VelvaneApplication::openSample)},
                separator(),
                {u"导出诊断日志（最近 10 次）…"_s, {}, always(&VelvaneApplication::exportDiagnostics)},
                {u"版权与开源许可…"_s, {}, always(&VelvaneApplication::showLegalNotices)},
                {u"打开官方发布频道"_s, {}, always(&VelvaneApplication::openOfficialChannel)},
                {u"检查在线更新…"_s, {}, always(&VelvaneApplication::checkForUpdates)},
            }},
    };
}

}
