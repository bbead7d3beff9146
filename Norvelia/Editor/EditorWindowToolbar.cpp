/*
 * Builds the toolbar from widgets whose parents lead back to it, so Qt frees them together. Clicks
 * go to members of EditorWindow. Beside the toolbar itself, three pieces stay in members because
 * other methods change them later: voiceToolbarButton for its check and icon, voiceToolbarItem for
 * its visibility and modeControl for the writing / code state.
 */
#include "Norvelia/Editor/EditorWindow.h"

#include "Kestrine/Release/ApplicationInfo.h"
#include "Norvelia/Editor/EditorFooterTexts.h"
#include "Norvelia/Editor/EditorVoiceWritingTexts.h"
#include "Norvelia/Kit/HoverHint.h"
#include "Norvelia/Kit/SegmentButton.h"
#include "Norvelia/Kit/ShortcutText.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

// The window's toolbar: library toggle, a flexible space, the voice writing button, the writing / code
// switch, the export menu, the update check and the navigator toggle, in this order and not customisable.

namespace Norvelia {

namespace {

// A tool button showing the theme's icon, or its text where the icon theme has none.
QToolButton* makeToolButton(const QString& identifier, const QString& iconName, const QString& text,
    const QString& toolTip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(identifier);
    button->setText(text);
    button->setAccessibleName(text);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    // A click on the button leaves the keyboard focus where it was, so the caret stays active in
    // the text.
    button->setFocusPolicy(Qt::NoFocus);
    const QIcon icon = QIcon::fromTheme(iconName);
    button->setIcon(icon);
    // QIcon::fromTheme gives a null icon for a name the theme lacks, and an icon-only button would
    // then show nothing.
    button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    return button;
}

// Makes only the text of the hint: the key sequence is described here, not bound to an action. A
// key changed in one place has to be changed in the other.
QString withShortcut(const QString& text, const QKeySequence& keys)
{
    return text + u"（"_s + shortcutText(keys) + u"）"_s;
}

}

void EditorWindow::buildToolbar()
{
    windowToolbar = new QToolBar(this);
    windowToolbar->setObjectName(u"manuscriptToolbar"_s);
    windowToolbar->setMovable(false);
    windowToolbar->setFloatable(false);
    // With moving and floating off, the toolbar could still be hidden through its toggle action or
    // the main window's context menu. The first is disabled here; PreventContextMenu below keeps
    // the event from being passed on to the window.
    windowToolbar->toggleViewAction()->setEnabled(false);
    windowToolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, windowToolbar);

    auto* libraryButton = makeToolButton(u"fileLibrary"_s, u"sidebar-show"_s, u"文稿"_s,
        withShortcut(u"左侧文稿栏"_s, QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)), windowToolbar);
    libraryButton->setAccessibleDescription(u"显示或隐藏文稿栏"_s);
    connect(libraryButton, &QToolButton::clicked, this, &EditorWindow::toggleLibrary);
    windowToolbar->addWidget(libraryButton);

    // QToolBar has no stretch item, so an empty expanding widget takes the spare width and pushes
    // the rest to the right.
    auto* space = new QWidget(windowToolbar);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    windowToolbar->addWidget(space);

    voiceToolbarButton = makeToolButton(u"toolbar.voice"_s, QString(), u"语音写作"_s,
        withShortcut(u"开启或关闭语音写作"_s, voiceWritingShortcut), windowToolbar);
    voiceToolbarButton->setAccessibleDescription(u"语音写作"_s);
    voiceToolbarButton->setCheckable(true);
    // Overrides the style chosen by makeToolButton, which got no theme icon and so settled on
    // text. The icon is painted in updateVoiceButtons.
    voiceToolbarButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A click flips the check of a checkable button by itself; updateVoiceButtons sets it again
    // from the real dictation state.
    connect(voiceToolbarButton, &QToolButton::clicked, this, &EditorWindow::toggleVoiceWriting);
    installHoverHint(voiceToolbarButton, [] {
        return std::optional(HoverHint::Spec {u"语音极速写作"_s, u"开启或关闭实时语音听写（或直接点底部头像）"_s,
            shortcutText(voiceWritingShortcut), false});
    });
    // The action returned by addWidget is kept because a widget in a QToolBar is shown and hidden
    // through its action; applyDocumentModeChrome uses it for note mode.
    voiceToolbarItem = windowToolbar->addWidget(voiceToolbarButton);

    auto* modeBox = new QWidget(windowToolbar);
    modeBox->setObjectName(u"writingMode"_s);
    modeBox->setAccessibleName(u"编辑模式"_s);
    auto* modeRow = new QHBoxLayout(modeBox);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(0);
    // A button group is exclusive by default, so checking one segment clears the other.
    modeControl = new QButtonGroup(modeBox);
    const QStringList modeTitles {u"写作"_s, u"代码"_s};
    for (int segment = 0; segment < modeTitles.size(); ++segment) {
        auto* button = new SegmentButton(modeTitles[segment],
            segment == 0 ? SegmentButton::Edge::leading : SegmentButton::Edge::trailing, modeBox);
        button->setObjectName(segment == 0 ? u"writingMode.writing"_s : u"writingMode.code"_s);
        button->setChecked(segment == 0);
        // The position becomes the button's id, 0 for writing and 1 for code. setSourceMode and
        // switchEditingPresentation rely on these numbers, so the titles cannot be reordered
        // alone.
        modeControl->addButton(button, segment);
        modeRow->addWidget(button);
    }
    // The id sent along is not used: the slot reads checkedId itself, so it works the same when
    // setSourceMode calls it directly.
    connect(modeControl, &QButtonGroup::idClicked, this, &EditorWindow::switchEditingPresentation);
    installHoverHint(modeBox, [] {
        return std::optional(HoverHint::Spec {u"写作 ／ 代码模式"_s, u"在剧本排版视图与纯文本源码间切换"_s,
            shortcutText(QKeySequence(Qt::CTRL | Qt::Key_E)), false});
    });
    windowToolbar->addWidget(modeBox);

    auto* exportButton = makeToolButton(u"writingExport"_s, u"document-export"_s, u"导出"_s, u"导出正式稿"_s,
        windowToolbar);
    exportButton->setAccessibleDescription(u"导出正式稿"_s);
    // The button has no clicked handler of its own; with this mode a plain click opens the menu
    // without a delay.
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto* exportMenu = new QMenu(exportButton);
    // Formats are fetched by position until exportFormatAt gives nullopt, so the menu follows that
    // list without a count here. The positions must therefore have no gap, or the entries after it
    // would be left out.
    for (int position = 0; const std::optional<ExportFormat> format = exportFormatAt(position); ++position) {
        const ExportFormatNames names = exportFormatNames(*format);
        QAction* action = exportMenu->addAction(names.panelTitle);
        action->setObjectName(u"writingExport."_s + names.extension);
        // The optional is copied into the lambda, so each action keeps its own format after the
        // loop has moved on. It holds a value, as the loop condition has just tested it.
        connect(action, &QAction::triggered, this, [this, format] { exportManuscript(*format); });
    }
    exportButton->setMenu(exportMenu);
    windowToolbar->addWidget(exportButton);

    const QString version = Kestrine::ApplicationInfo::version();
    auto* updateButton = makeToolButton(u"toolbar.update"_s, u"view-refresh"_s, u"检查更新"_s, u"查找在线更新"_s,
        windowToolbar);
    updateButton->setAccessibleDescription(u"检查更新"_s);
    connect(updateButton, &QToolButton::clicked, this, &EditorWindow::updateCheckRequested);
    // The version is captured by value because the local string is gone once buildToolbar returns,
    // while the hint is kept.
    installHoverHint(updateButton, [version] {
        return std::optional(
            HoverHint::Spec {u"查找在线更新"_s, u"当前版本 v"_s + version + u" · 点击检测最新版本"_s, {}, false});
    });
    windowToolbar->addWidget(updateButton);

    auto* outlineButton = makeToolButton(u"writingOutline"_s, u"sidebar-show-right"_s, u"场次与人物"_s,
        withShortcut(u"右侧场次栏"_s, QKeySequence(Qt::CTRL | Qt::Key_BracketRight)), windowToolbar);
    outlineButton->setAccessibleDescription(u"显示或隐藏场次栏"_s);
    connect(outlineButton, &QToolButton::clicked, this, &EditorWindow::toggleSidebar);
    windowToolbar->addWidget(outlineButton);
}

}
