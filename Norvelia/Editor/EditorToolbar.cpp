/*
 * Builds a fixed toolbar and turns clicks into signals, keeping no mode or dictation state beyond
 * what its buttons show. The state comes back from outside: showPresentation and showDictation set
 * the buttons to what really holds. The voice button's picture is painted here for the current
 * palette rather than taken from the icon theme, so a palette change paints it again.
 */
#include "Norvelia/Editor/EditorToolbar.h"

#include "Kestrine/Release/ApplicationInfo.h"
#include "Norvelia/Editor/EditorVoiceWritingTexts.h"
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/HoverHint.h"
#include "Norvelia/Kit/SegmentButton.h"
#include "Norvelia/Kit/ShortcutText.h"
#include "Norvelia/Voice/VoiceSymbols.h"

#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

using namespace Qt::StringLiterals;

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
    // A click leaves the keyboard focus where it was, so the author can go on typing.
    button->setFocusPolicy(Qt::NoFocus);
    const QIcon icon = QIcon::fromTheme(iconName);
    button->setIcon(icon);
    button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    return button;
}

QString withShortcut(const QString& text, const QKeySequence& keys)
{
    return text + u"（"_s + shortcutText(keys) + u"）"_s;
}

// The microphone of the voice button: filled in the recording colour while voice writing is on.
QIcon voiceToolbarIcon(bool isActive, Appearance appearance)
{
    constexpr int side = 18;
    const qreal scale = 2;
    // The pixmap is 36 by 36 pixels, but with a pixel ratio of 2 the painter works in 18 by 18
    // units, so the symbol's rectangle fills it and stays sharp on dense screens.
    QPixmap pixmap(QSize(side, side) * scale);
    pixmap.setDevicePixelRatio(scale);
    // A new pixmap holds undefined pixels, which would show around the symbol.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = (isActive ? AdaptivePalette::recordingColor() : AdaptivePalette::secondaryInkColor())
                             .resolved(appearance);
    paintVoiceSymbol(painter, isActive ? VoiceSymbol::microphoneFilled : VoiceSymbol::microphone,
        QRectF(0, 0, side, side), color);
    painter.end();
    return QIcon(pixmap);
}

}

EditorToolbar::EditorToolbar(QWidget* parent)
    : QToolBar(parent)
{
    setObjectName(u"manuscriptToolbar"_s);
    setMovable(false);
    setFloatable(false);
    // The toolbar's own toggle action and the context menu are both turned off, since either could
    // let the author hide the toolbar.
    toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::PreventContextMenu);

    auto* libraryButton = makeToolButton(u"fileLibrary"_s, u"sidebar-show"_s, u"文稿"_s,
        withShortcut(u"左侧文稿栏"_s, QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)), this);
    libraryButton->setAccessibleDescription(u"显示或隐藏文稿栏"_s);
    connect(libraryButton, &QToolButton::clicked, this, &EditorToolbar::libraryToggleRequested);
    addWidget(libraryButton);

    // Takes up the spare width, so everything added after it sits at the far end.
    auto* space = new QWidget(this);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(space);

    voiceToolbarButton = makeToolButton(u"toolbar.voice"_s, QString(), u"语音写作"_s,
        withShortcut(u"开启或关闭语音写作"_s, voiceWritingShortcut), this);
    voiceToolbarButton->setAccessibleDescription(u"语音写作"_s);
    // A click flips the check mark before the signal goes out; showDictation overwrites it with
    // the real state.
    voiceToolbarButton->setCheckable(true);
    // Overrides the text-only style that makeToolButton chose for want of a theme icon;
    // showDictation supplies the painted picture.
    voiceToolbarButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(voiceToolbarButton, &QToolButton::clicked, this, &EditorToolbar::voiceWritingToggleRequested);
    installHoverHint(voiceToolbarButton, [] {
        return std::optional(HoverHint::Spec {u"语音极速写作"_s, u"开启或关闭实时语音听写（或直接点底部头像）"_s,
            shortcutText(voiceWritingShortcut), false});
    });
    // Kept because a toolbar shows and hides an added widget through its action, not through the
    // widget itself.
    voiceToolbarItem = addWidget(voiceToolbarButton);

    auto* modeBox = new QWidget(this);
    modeBox->setObjectName(u"writingMode"_s);
    modeBox->setAccessibleName(u"编辑模式"_s);
    auto* modeRow = new QHBoxLayout(modeBox);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(0);
    // A button group is exclusive by default, so checking one segment unchecks the other. The ids
    // are 0 for writing and 1 for code, which isCodeChosen and showPresentation rely on.
    modeControl = new QButtonGroup(modeBox);
    const QStringList modeTitles {u"写作"_s, u"代码"_s};
    for (int segment = 0; segment < modeTitles.size(); ++segment) {
        auto* button = new SegmentButton(modeTitles[segment],
            segment == 0 ? SegmentButton::Edge::leading : SegmentButton::Edge::trailing, modeBox);
        button->setObjectName(segment == 0 ? u"writingMode.writing"_s : u"writingMode.code"_s);
        button->setChecked(segment == 0);
        modeControl->addButton(button, segment);
        modeRow->addWidget(button);
    }
    // idClicked comes from clicks and not from setChecked, so showPresentation cannot set off
    // presentationChosen. The id is dropped; a listener asks isCodeChosen, which is already up to
    // date by then.
    connect(modeControl, &QButtonGroup::idClicked, this, &EditorToolbar::presentationChosen);
    installHoverHint(modeBox, [] {
        return std::optional(HoverHint::Spec {u"写作 ／ 代码模式"_s, u"在剧本排版视图与纯文本源码间切换"_s,
            shortcutText(QKeySequence(Qt::CTRL | Qt::Key_E)), false});
    });
    addWidget(modeBox);

    auto* exportButton = makeToolButton(u"writingExport"_s, u"document-export"_s, u"导出"_s, u"导出正式稿"_s, this);
    exportButton->setAccessibleDescription(u"导出正式稿"_s);
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto* exportMenu = new QMenu(exportButton);
    // Asks for formats from position 0 until none comes back, so the menu follows that list
    // without a count kept here. The lambda copies its format, as the loop's own is gone when an
    // entry is chosen.
    for (int position = 0; const std::optional<ExportFormat> format = exportFormatAt(position); ++position) {
        const ExportFormatNames names = exportFormatNames(*format);
        QAction* action = exportMenu->addAction(names.panelTitle);
        action->setObjectName(u"writingExport."_s + names.extension);
        connect(action, &QAction::triggered, this, [this, format] { emit exportRequested(*format); });
    }
    exportButton->setMenu(exportMenu);
    addWidget(exportButton);

    const QString version = Kestrine::ApplicationInfo::version();
    auto* updateButton = makeToolButton(u"toolbar.update"_s, u"view-refresh"_s, u"检查更新"_s, u"查找在线更新"_s, this);
    updateButton->setAccessibleDescription(u"检查更新"_s);
    connect(updateButton, &QToolButton::clicked, this, &EditorToolbar::updateCheckRequested);
    installHoverHint(updateButton, [version] {
        return std::optional(
            HoverHint::Spec {u"查找在线更新"_s, u"当前版本 v"_s + version + u" · 点击检测最新版本"_s, {}, false});
    });
    addWidget(updateButton);

    auto* outlineButton = makeToolButton(u"writingOutline"_s, u"sidebar-show-right"_s, u"场次与人物"_s,
        withShortcut(u"右侧场次栏"_s, QKeySequence(Qt::CTRL | Qt::Key_BracketRight)), this);
    outlineButton->setAccessibleDescription(u"显示或隐藏场次栏"_s);
    connect(outlineButton, &QToolButton::clicked, this, &EditorToolbar::outlineToggleRequested);
    addWidget(outlineButton);
}

bool EditorToolbar::isCodeChosen() const
{
    return modeControl->checkedId() == 1;
}

void EditorToolbar::showPresentation(bool isSourceMode)
{
    modeControl->button(isSourceMode ? 1 : 0)->setChecked(true);
}

void EditorToolbar::setVoiceButtonShown(bool isShown)
{
    voiceToolbarItem->setVisible(isShown);
}

void EditorToolbar::showDictation(bool isShownOn)
{
    voiceToolbarButton->setChecked(isShownOn);
    voiceToolbarButton->setIcon(voiceToolbarIcon(isShownOn, appearanceShownBy(palette())));
}

void EditorToolbar::changeEvent(QEvent* event)
{
    QToolBar::changeEvent(event);
    // The icon's pixels keep the old colour until drawn again. The null check covers a palette
    // change that arrives before the constructor has made the button.
    if (event->type() == QEvent::PaletteChange && voiceToolbarButton)
        showDictation(voiceToolbarButton->isChecked());
}

}
