/*
 * Switches an editor window between its ways of showing a manuscript and keeps the flags for them.
 * A command changes a flag or the panel wishes first and then passes the result on to the pages,
 * bars, toolbar and voice parts. Side panels are shown and hidden in layoutSidePanels alone, so
 * wishes must be updated before it is called. Text styling combines the pipeline's index with the
 * source and note modes, which must therefore be settled before a restyle.
 */
#include "Norvelia/Editor/EditorPresentation.h"

#include "Kestrine/Diagnostics/RunDiagnostics.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Editor/DualPageScroll.h"
#include "Norvelia/Editor/EditorChromeFade.h"
#include "Norvelia/Editor/EditorFooter.h"
#include "Norvelia/Editor/EditorFooterTexts.h"
#include "Norvelia/Editor/EditorIndexPipeline.h"
#include "Norvelia/Editor/EditorPages.h"
#include "Norvelia/Editor/EditorToolbar.h"
#include "Norvelia/Editor/EditorVoiceControls.h"
#include "Norvelia/Editor/EditorWorkspaceViews.h"
#include "Norvelia/Editor/FormatMarkerBar.h"
#include "Norvelia/Editor/SceneNavigator.h"
#include "Norvelia/Library/LibraryPanel.h"
#include "Norvelia/Platform/Settings.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QLineEdit>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

// Added to or taken from the view's current scale: two increases from 1.0 ask for 1.08 and then
// 1.16.
constexpr qreal fontScaleStep = 0.08;

QString flagText(bool flag)
{
    return flag ? u"true"_s : u"false"_s;
}

}

EditorPresentation::EditorPresentation(
    EditorPresentationServices services, ManuscriptDocument& document, QObject* parent)
    : QObject(parent)
    , services(services)
    , document(&document)
{
}

bool EditorPresentation::isNoteMode() const
{
    // Once the document is destroyed the pointer is null, and the window counts as showing a
    // script.
    return document && document->documentMode() == DocumentMode::note;
}

void EditorPresentation::layoutSidePanels(int width)
{
    // The width decides only what is shown. The wishes stay as they are, so a wanted panel left
    // out of a narrow window can return when there is room.
    shownPanels = wishes.panelsForWidth(width);
    services.libraryPanel.setVisible(shownPanels.showsLibrary);
    services.libraryRule.setVisible(shownPanels.showsLibrary);
    services.navigator.setVisible(shownPanels.showsOutline);
    services.outlineRule.setVisible(shownPanels.showsOutline);
}

void EditorPresentation::togglePanel(EditorPanel panel)
{
    const QWidget& panelView = panel == EditorPanel::library ? static_cast<QWidget&>(services.libraryPanel)
                                                             : services.navigator;
    // Goes by what is on screen, not by the wish. With both panels wanted, room for one and the
    // library preferred, toggling the outline finds it hidden, makes it the preferred panel and
    // lets it take the library's place. isHidden, unlike a test of isVisible, does not report
    // every panel as hidden while the window itself is not yet shown.
    wishes.togglePanel(panel, panelView.isHidden());
    layoutSidePanels(services.workspace.width());
    services.pages.textView()->setFocus();
}

void EditorPresentation::focusLibrary()
{
    if (services.libraryPanel.isHidden())
        togglePanel(EditorPanel::library);
    services.libraryPanel.focusSearchOrAdd();
}

void EditorPresentation::focusNavigation()
{
    if (services.navigator.isHidden())
        togglePanel(EditorPanel::outline);
    // Has to come after togglePanel, which gives the focus to the text.
    services.navigator.filterField()->setFocus();
}

void EditorPresentation::addLibraryFolder()
{
    if (services.libraryPanel.isHidden())
        togglePanel(EditorPanel::library);
    services.libraryPanel.addFolder();
}

void EditorPresentation::toggleCastBar()
{
    wishes.savedFocusPanels.reset();
    services.voice.toggleCastBar();
    services.pages.textView()->setFocus();
}

void EditorPresentation::toggleFocusMode()
{
    EditorVoiceWriting& voiceWriting = services.voice.writing();
    ScriptTextView* view = services.pages.textView();
    isImmersiveMode = !isImmersiveMode;
    if (isImmersiveMode) {
        services.chromeFade.restoreChrome();
        // The voice bar's wish is recorded here before the next line clears it; in the other
        // order, leaving focus mode would bring back a false wish.
        wishes.enterFocusMode(voiceWriting.wantsCastBar());
        voiceWriting.setWantsCastBar(false);
        services.markerBar.hide();
        services.footer.hide();
        view->setImmersiveDimmingEnabled(true);
        updateCornerLabel();
        // In dual page the right page's label already stands near this corner, so the counts are
        // left out. toggleDualPage applies the same rule when the pages change during focus mode.
        services.pages.showCorner(!services.pages.isDualPage());
        scheduleFocusModeFollowUp();
    } else {
        // Restores the wishes before the panels are laid out below. When focus mode began inside a
        // dual page that had hidden both panels, its record says neither is wanted, so they stay
        // hidden here; dual page keeps its own record and gives them back when it ends.
        voiceWriting.setWantsCastBar(wishes.leaveFocusMode(services.pages.isDualPage()));
        // A note has no marker bar outside focus mode either, so it is not simply shown again.
        services.markerBar.setVisible(!isNoteMode());
        services.footer.show();
        view->setImmersiveDimmingEnabled(false);
        services.pages.showCorner(false);
    }
    layoutSidePanels(services.workspace.width());
    services.voice.layoutBottomBars();
    services.diagnostics.log(u"UI"_s, u"immersiveMode="_s + flagText(isImmersiveMode));
    view->setFocus();
}

void EditorPresentation::scheduleFocusModeFollowUp()
{
    // Waiting in the queue lets pending layout work settle before the caret's line is placed.
    // Focus mode may have been left by the time this runs, hence the check.
    QMetaObject::invokeMethod(this, [presentation = QPointer(this)] {
        if (presentation && presentation->isImmersiveMode)
            presentation->services.pages.textView()->scrollCaretToReadingLine();
    }, Qt::QueuedConnection);
}

void EditorPresentation::toggleDualPage()
{
    EditorPages& pages = services.pages;
    const bool isOn = !pages.isDualPage();
    // Comes first because it creates the companion view that the lines below hand out and style.
    pages.setDualPage(isOn);
    // Voice writing gets the companion only while it is shown; null takes it away again.
    services.voice.writing().setCompanionTextView(isOn ? pages.companionView() : nullptr);
    pages.showCorner(!isOn && isImmersiveMode);
    if (isOn) {
        // The wishes are noted and cleared only when the workspace is too narrow for panels beside
        // two pages.
        wishes.enterDualPage(dualPageKeepsPanels(services.workspace.width()));
        pages.companionView()->applyStyledIndex(services.pipeline.index(), sourceMode, isNoteMode(), true);
    } else {
        wishes.leaveDualPage(isImmersiveMode);
    }
    // The panels are settled first, as they change the width left for the pages; the labels are
    // then placed and the scroll positions and label texts brought up to date.
    layoutSidePanels(services.workspace.width());
    pages.placePageLabels();
    pages.syncDualPageScroll();
    services.diagnostics.log(
        u"UI"_s, u"dualPage="_s + flagText(isOn) + u" continuousFlow="_s + flagText(pages.isContinuousFlow()));
    pages.textView()->setFocus();
}

void EditorPresentation::toggleDualPageSyncMode()
{
    // With a single page showing there is no flow to change, so the command turns dual page on and
    // keeps the flow last chosen.
    if (!services.pages.isDualPage()) {
        toggleDualPage();
        return;
    }
    services.pages.toggleContinuousFlow();
    services.diagnostics.log(u"UI"_s, u"dualPageContinuousFlow="_s + flagText(services.pages.isContinuousFlow()));
}

void EditorPresentation::increaseFontSize()
{
    setFontScale(services.pages.textView()->fontScale() + fontScaleStep);
}

void EditorPresentation::decreaseFontSize()
{
    setFontScale(services.pages.textView()->fontScale() - fontScaleStep);
}

void EditorPresentation::resetFontSize()
{
    setFontScale(1.0);
}

void EditorPresentation::setFontScale(qreal scale)
{
    services.pages.setFontScale(scale);
    // Stores the scale read back from the view, so the setting matches what is shown even if the
    // view did not take the requested value as it was.
    Settings().open()->setValue(Settings::fontScaleKey, services.pages.textView()->fontScale());
}

void EditorPresentation::readStoredFontScale()
{
    bool isNumber = false;
    const double stored = Settings().open()->value(Settings::fontScaleKey).toDouble(&isNumber);
    // A missing or non-numeric setting fails isNumber, and one out of range is ignored, leaving
    // the view's own scale. The value goes straight to the main view without being saved again; a
    // companion picks it up when dual page is turned on.
    if (isNumber && stored >= ScriptTextView::smallestFontScale && stored <= ScriptTextView::largestFontScale)
        services.pages.textView()->setFontScale(stored);
}

void EditorPresentation::setSourceMode(bool isSource)
{
    // switchEditingPresentation reads the choice from the toolbar, so the toolbar must show it
    // first. A command and a click on the switch thus share one path.
    services.toolbar.showPresentation(isSource);
    switchEditingPresentation();
}

void EditorPresentation::switchEditingPresentation()
{
    ScriptTextView* view = services.pages.textView();
    // The switch is refused during input method composition, and the toolbar, which may already
    // show the other segment, is set back to the mode still in force.
    if (view->isComposing()) {
        services.toolbar.showPresentation(sourceMode);
        return;
    }
    sourceMode = services.toolbar.isCodeChosen();
    if (sourceMode)
        services.voice.writing().exitVoiceWriting();
    // The restyle below works from the pipeline's index, so an outdated one would style the text
    // by its earlier content.
    if (!services.pipeline.isIndexCurrent())
        services.pipeline.parseNow();
    restyleWholeText();
    view->setFocus();
}

void EditorPresentation::toggleDocumentMode()
{
    if (!document)
        return;
    // Must precede the calls below, which all ask the document for its mode through isNoteMode.
    document->setDocumentMode(isNoteMode() ? DocumentMode::screenplay : DocumentMode::note);
    applyDocumentModeChrome();
    restyleWholeText();
    updateCornerLabel();
}

void EditorPresentation::applyDocumentModeChrome()
{
    const bool isNote = isNoteMode();
    if (isNote)
        services.voice.writing().exitVoiceWriting();
    services.toolbar.setVoiceButtonShown(!isNote);
    services.footer.showDocumentMode(isNote);
    services.markerBar.setVisible(!isNote);
    services.voice.layoutBottomBars();
    // A long text is indexed a moment after it shows; till then there is nothing to count, rather than zero.
    if (services.pipeline.hasIndex())
        services.footer.showCounts(services.pipeline.index(), isNote);
}

void EditorPresentation::restyleWholeText()
{
    // Passes true to restyle every line, because a mode switch can change the look of lines whose
    // text did not change.
    services.pages.applyStyledIndex(services.pipeline.index(), sourceMode, isNoteMode(), true);
}

void EditorPresentation::updateCornerLabel()
{
    // Without an index the label is emptied, so no counts from an earlier state remain.
    services.pages.setCornerText(
        services.pipeline.hasIndex() ? cornerLabelText(services.pipeline.index(), isNoteMode()) : QString());
}

}
