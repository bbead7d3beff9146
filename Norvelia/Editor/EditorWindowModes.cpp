#include "Editor/EditorWindow.h"

#include "Document/ManuscriptDocument.h"
#include "Editor/EditorWorkspaceViews.h"
#include "Editor/FormatMarkerBar.h"
#include "Diagnostics/RunDiagnostics.h"
#include "Platform/Settings.h"
#include "View/ScriptTextView.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

using namespace Qt::StringLiterals;

// The window's presentation switches: the side panels, focus mode, the font scale, the writing / code view
// and the script / note mode.

namespace Norvelia {

namespace {

constexpr qreal fontScaleStep = 0.08;

}

void EditorWindow::toggleLibrary()
{
    savedFocusPanels.reset();
    wantsLibrary = !wantsLibrary;
    if (wantsLibrary)
        preferredPanel = EditorPanel::library;
    layoutSidePanels(workspace->width());
}

void EditorWindow::toggleSidebar()
{
    savedFocusPanels.reset();
    wantsOutline = !wantsOutline;
    if (wantsOutline)
        preferredPanel = EditorPanel::outline;
    layoutSidePanels(workspace->width());
}

void EditorWindow::toggleFocusMode()
{
    isImmersiveMode = !isImmersiveMode;
    if (isImmersiveMode) {
        restoreChrome();
        savedFocusPanels = PanelWishes {wantsLibrary, wantsOutline};
        wantsLibrary = false;
        wantsOutline = false;
        formatMarkerBar->hide();
        footer->hide();
        mainTextView->setImmersiveDimmingEnabled(true);
        updateCornerLabel();
        immersiveCornerLabel->show();
        immersiveCornerLabel->raise();
        QMetaObject::invokeMethod(this, [window = QPointer(this)] {
            if (window && window->isImmersiveMode)
                window->mainTextView->scrollCaretToReadingLine();
        }, Qt::QueuedConnection);
    } else {
        const PanelWishes wishes = savedFocusPanels.value_or(PanelWishes {true, true});
        savedFocusPanels.reset();
        wantsLibrary = wishes.wantsLibrary;
        wantsOutline = wishes.wantsOutline;
        formatMarkerBar->setVisible(!isNoteMode());
        footer->show();
        mainTextView->setImmersiveDimmingEnabled(false);
        immersiveCornerLabel->hide();
    }
    layoutSidePanels(workspace->width());
    Kestrine::RunDiagnostics::shared().log(
        u"UI"_s, u"immersiveMode="_s + (isImmersiveMode ? u"true"_s : u"false"_s));
    mainTextView->setFocus();
}

void EditorWindow::increaseFontSize()
{
    setFontScale(mainTextView->fontScale() + fontScaleStep);
}

void EditorWindow::decreaseFontSize()
{
    setFontScale(mainTextView->fontScale() - fontScaleStep);
}

void EditorWindow::resetFontSize()
{
    setFontScale(1.0);
}

void EditorWindow::setFontScale(qreal scale)
{
    mainTextView->setFontScale(scale);
    Settings().open()->setValue(Settings::fontScaleKey, mainTextView->fontScale());
}

void EditorWindow::setSourceMode(bool isSource)
{
    if (auto* segment = modeControl->button(isSource ? 1 : 0))
        segment->setChecked(true);
    if (sourceMode == isSource)
        return;
    sourceMode = isSource;
    mainTextView->applyStyledIndex(currentIndex, sourceMode, isNoteMode(), true);
}

void EditorWindow::toggleDocumentMode()
{
    if (!document)
        return;
    document->setDocumentMode(isNoteMode() ? DocumentMode::screenplay : DocumentMode::note);
    applyDocumentModeChrome();
    mainTextView->applyStyledIndex(currentIndex, sourceMode, isNoteMode(), true);
    updateCornerLabel();
}

void EditorWindow::applyDocumentModeChrome()
{
    const bool isNote = isNoteMode();
    docModeButton->setText(isNote ? u"笔记模式"_s : u"剧本模式"_s);
    formatMarkerBar->setVisible(!isNote);
}

}
