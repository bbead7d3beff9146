/*
 * Each switch changes state kept on the window and then makes the layout or the text views follow.
 * Code view and note mode restyle the whole text from currentIndex, while the panels and focus
 * mode change wishes that the layout methods turn into visible widgets. Focus mode has to be
 * undone later, so entering it stores those wishes in savedFocusPanels and leaving it puts them
 * back; toggling a panel by hand drops the record.
 */
#include "Norvelia/Editor/EditorWindow.h"

#include "Kestrine/Diagnostics/RunDiagnostics.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Editor/EditorFooterTexts.h"
#include "Norvelia/Editor/EditorVoiceWriting.h"
#include "Norvelia/Editor/EditorWorkspaceViews.h"
#include "Norvelia/Editor/FormatMarkerBar.h"
#include "Norvelia/Editor/SceneNavigator.h"
#include "Norvelia/Editor/ScriptIndexWorker.h"
#include "Norvelia/Library/LibraryPanel.h"
#include "Norvelia/Platform/Settings.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QAction>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

using namespace Qt::StringLiterals;

// The window's presentation switches: the side panels, focus mode, the font scale, the writing / code view
// and the script / note mode.

namespace Norvelia {

namespace {

// A step is added, not multiplied: one increase from 1.0 asks the view for 1.08, one decrease for
// 0.92.
constexpr qreal fontScaleStep = 0.08;

}

void EditorWindow::toggleLibrary()
{
    togglePanel(EditorPanel::library);
}

void EditorWindow::toggleSidebar()
{
    togglePanel(EditorPanel::outline);
}

void EditorWindow::togglePanel(EditorPanel panel)
{
    // With the record gone, leaving focus mode later falls back to its defaults, which want both
    // panels and the voice bar.
    savedFocusPanels.reset();
    const bool isLibrary = panel == EditorPanel::library;
    // The new wish comes from what is on screen, not from the old wish: a panel that is wanted but
    // hidden at the moment is asked for again, not switched off.
    const bool wasHidden = (isLibrary ? static_cast<QWidget*>(libraryPanel) : sceneNavigator)->isHidden();
    (isLibrary ? wantsLibrary : wantsOutline) = wasHidden;
    // Only a panel being opened becomes the preferred one; closing one leaves the preference as it
    // was.
    if (wasHidden)
        preferredPanel = panel;
    layoutSidePanels(workspace->width());
    mainTextView->setFocus();
}

void EditorWindow::toggleFocusMode()
{
    isImmersiveMode = !isImmersiveMode;
    if (isImmersiveMode) {
        // Stops the fade timer and takes off the opacity effects, so that dimming from typing does
        // not last into focus mode, where scheduleChromeFade does nothing.
        restoreChrome();
        // The wishes have to be stored before the next three statements clear them.
        savedFocusPanels = FocusWishes {{wantsLibrary, wantsOutline}, voiceWritingState->wantsCastBar()};
        wantsLibrary = false;
        wantsOutline = false;
        voiceWritingState->setWantsCastBar(false);
        formatMarkerBar->hide();
        footer->hide();
        mainTextView->setImmersiveDimmingEnabled(true);
        updateCornerLabel();
        immersiveCornerLabel->setVisible(!isDualPageActive);
        immersiveCornerLabel->raise();
        scheduleFocusModeFollowUp();
    } else {
        const FocusWishes wishes = savedFocusPanels.value_or(FocusWishes {{true, true}, true});
        savedFocusPanels.reset();
        // Dual page ended during focus mode: its record of hidden panels is stale now.
        if (!isDualPageActive)
            savedDualPanels.reset();
        wantsLibrary = wishes.panels.wantsLibrary;
        wantsOutline = wishes.panels.wantsOutline;
        voiceWritingState->setWantsCastBar(wishes.wantsCastBar);
        formatMarkerBar->setVisible(!isNoteMode());
        footer->show();
        mainTextView->setImmersiveDimmingEnabled(false);
        immersiveCornerLabel->hide();
    }
    layoutSidePanels(workspace->width());
    layoutBottomBars();
    services.diagnostics.log(
        u"UI"_s, u"immersiveMode="_s + (isImmersiveMode ? u"true"_s : u"false"_s));
    mainTextView->setFocus();
}

// Queued, so the scroll runs from the event loop after the caller has finished its layout changes.
// By then the window may be gone or focus mode over, so both are tested inside the call.
void EditorWindow::scheduleFocusModeFollowUp()
{
    QMetaObject::invokeMethod(this, [window = QPointer(this)] {
        if (window && window->isImmersiveMode)
            window->mainTextView->scrollCaretToReadingLine();
    }, Qt::QueuedConnection);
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
    // The pages share one layout, which the first page changes: an independent left page keeps its caret's
    // line in place by itself, while a following one moves with the first page.
    const bool isCompanionIndependent = isDualPageActive && !dualPageContinuousFlow;
    // Measured before the scale changes, since the new layout moves the line; the position is used
    // again once both views have the new scale.
    const int companionCaretTop = isCompanionIndependent ? companionTextView->cursorRect().top() : 0;
    mainTextView->setFontScale(scale);
    // The companion and the stored setting take the scale the main view reports back, not the one
    // asked for, so all three agree even if the view adjusts the value.
    if (companionTextView)
        companionTextView->setFontScale(mainTextView->fontScale());
    if (isCompanionIndependent)
        companionTextView->scrollCaretLineTo(companionCaretTop);
    Settings().open()->setValue(Settings::fontScaleKey, mainTextView->fontScale());
}

void EditorWindow::setSourceMode(bool isSource)
{
    // Checking a button from code does not emit idClicked, so the switch has to be called by hand.
    modeControl->button(isSource ? 1 : 0)->setChecked(true);
    switchEditingPresentation();
}

void EditorWindow::toggleSourceMode()
{
    setSourceMode(!sourceMode);
}

void EditorWindow::switchEditingPresentation()
{
    // The clicked button is already checked at this point, so a refused switch has to set the
    // check back to match sourceMode.
    if (mainTextView->isComposing()) {
        modeControl->button(sourceMode ? 1 : 0)->setChecked(true);
        return;
    }
    sourceMode = modeControl->checkedId() == 1;
    if (sourceMode)
        exitVoiceWriting();
    // The restyling below works from currentIndex, so an outdated one is rebuilt first. The
    // waiting build is dropped because this one covers the current text.
    if (!isIndexCurrent()) {
        worker->cancelPending();
        worker->buildNow(mainTextView->toRawText());
    }
    restyleWholeText();
    mainTextView->setFocus();
}

void EditorWindow::formatLine(Kestrine::LineRole role)
{
    applyLineRole(role);
}

void EditorWindow::toggleDocumentMode()
{
    if (!document)
        return;
    // The helpers below ask isNoteMode again, so the mode has to change before they run.
    document->setDocumentMode(isNoteMode() ? DocumentMode::screenplay : DocumentMode::note);
    applyDocumentModeChrome();
    restyleWholeText();
    updateCornerLabel();
}

void EditorWindow::restyleWholeText()
{
    // No parse happens here: the index already held is applied again, for changes that leave the
    // text alone.
    mainTextView->applyStyledIndex(currentIndex, sourceMode, isNoteMode(), true);
    if (isDualPageActive)
        companionTextView->applyStyledIndex(currentIndex, sourceMode, isNoteMode(), true);
}

void EditorWindow::applyDocumentModeChrome()
{
    const bool isNote = isNoteMode();
    // Both voice buttons are hidden in note mode, so voice writing left on would have no visible
    // button to end it.
    if (isNote)
        exitVoiceWriting();
    voiceToolbarItem->setVisible(!isNote);
    voiceHintButton->setVisible(!isNote);
    docModeButton->setText(isNote ? u"笔记模式"_s : u"剧本模式"_s);
    formatMarkerBar->setVisible(!isNote);
    layoutBottomBars();
    count->setText(countLabelText(currentIndex, isNote));
}

}
