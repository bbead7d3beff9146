/*
 * Runs the two-page view and brings a side panel forward for the keyboard. toggleDualPage creates
 * the companion page when first needed, sets the panel wishes aside if space is short, then lays
 * out the panels, places the labels and syncs the scrolling. From then on the main page's scroll
 * bar drives syncDualPageScroll, which moves the companion or only renews the labels, depending on
 * dualPageContinuousFlow. makeDualPageChrome must run before any of this, since it creates the
 * crease, the labels and the connections.
 */
#include "Norvelia/Editor/EditorWindow.h"

#include "Kestrine/Diagnostics/RunDiagnostics.h"
#include "Norvelia/Editor/DualPageScroll.h"
#include "Norvelia/Editor/EditorVoiceWriting.h"
#include "Norvelia/Editor/EditorWorkspaceViews.h"
#include "Norvelia/Editor/SceneNavigator.h"
#include "Norvelia/Kit/ViewFonts.h"
#include "Norvelia/Library/LibraryPanel.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollBar>

using namespace Qt::StringLiterals;

// Dual page, and the commands that bring a side panel forward with the keyboard focus in it.

namespace Norvelia {

namespace {

QString flagText(bool flag)
{
    return flag ? u"true"_s : u"false"_s;
}

}

void EditorWindow::makeDualPageChrome()
{
    centerCreaseRule = new HairlineRuleView(editorHost);
    centerCreaseRule->setObjectName(u"centerCrease"_s);
    centerCreaseRule->setFixedWidth(1);
    centerCreaseRule->hide();
    // The cast is unchecked: editorHost must have a QHBoxLayout. The companion is later inserted
    // at 0 too, which gives the order companion, crease, main page.
    auto* pages = static_cast<QHBoxLayout*>(editorHost->layout());
    pages->insertWidget(0, centerCreaseRule);
    pages->setStretchFactor(mainTextView, 1);
    for (QLabel** label : {&leftLabel, &rightLabel}) {
        *label = new QLabel(editorHost);
        (*label)->setFont(ViewFonts::systemFont(10.5));
        (*label)->hide();
    }
    leftLabel->setObjectName(u"leftPageLabel"_s);
    rightLabel->setObjectName(u"rightPageLabel"_s);
    connect(mainTextView->verticalScrollBar(), &QScrollBar::valueChanged, this, &EditorWindow::syncDualPageScroll);
    // The range can change while the value stays, for example when the text grows or the page is
    // resized, and the companion's offset depends on the page height too.
    connect(mainTextView->verticalScrollBar(), &QScrollBar::rangeChanged, this, &EditorWindow::syncDualPageScroll);
}

// Made on first use: every view of the shared text sets the width its lines wrap at when it is resized, so a
// second view must not exist before it has the width of a page.
void EditorWindow::makeCompanionPage()
{
    companionTextView = new ScriptTextView(mainTextView->scriptDocument(), editorHost);
    companionTextView->setObjectName(u"companionEditor"_s);
    companionTextView->setAccessibleName(u"双页左栏"_s);
    companionTextView->setSecondaryMirror(true);
    companionTextView->setDualPagePane(true);
    companionTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    companionTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    companionTextView->hide();
    static_cast<QHBoxLayout*>(editorHost->layout())->insertWidget(0, companionTextView, 1);
}

// The sizes are adjusted first because the right-hand positions depend on the label widths: in a
// host 1000 px wide, a label of 60 px starts at 1000 − 20 − 60 = 920.
void EditorWindow::placePageLabels()
{
    for (QLabel* label : {leftLabel, rightLabel, immersiveCornerLabel})
        label->adjustSize();
    // Each page number stands in the middle of its page's foot, below the text and its scene numbers.
    const int footMiddle = editorHost->height() - ScriptTextView::dualPageFootHeight / 2;
    leftLabel->move(20, footMiddle - leftLabel->height() / 2);
    rightLabel->move(editorHost->width() - 20 - rightLabel->width(), footMiddle - rightLabel->height() / 2);
    immersiveCornerLabel->move(editorHost->width() - 20 - immersiveCornerLabel->width(),
        editorHost->height() - 12 - immersiveCornerLabel->height());
    // The labels lie outside the layout, and a companion page made after them would otherwise
    // cover them.
    for (QLabel* label : {leftLabel, rightLabel, immersiveCornerLabel})
        label->raise();
}

void EditorWindow::toggleDualPage()
{
    // The companion is kept when dual page ends and only hidden, so later toggles use the same
    // view.
    if (!companionTextView)
        makeCompanionPage();
    isDualPageActive = !isDualPageActive;
    mainTextView->setDualPagePane(isDualPageActive);
    companionTextView->setDualPagePane(isDualPageActive);
    voiceWritingState->setCompanionTextView(isDualPageActive ? companionTextView : nullptr);
    for (QWidget* view : {static_cast<QWidget*>(companionTextView), static_cast<QWidget*>(centerCreaseRule),
             static_cast<QWidget*>(leftLabel), static_cast<QWidget*>(rightLabel)})
        view->setVisible(isDualPageActive);
    if (isDualPageActive) {
        immersiveCornerLabel->hide();
        if (!dualPageKeepsPanels(workspace->width())) {
            // With the library wanted and the outline not, the record holds true and false while
            // both wishes become false; the end of dual page puts them back.
            savedDualPanels = PanelWishes {wantsLibrary, wantsOutline};
            wantsLibrary = false;
            wantsOutline = false;
        } else {
            // Nothing was hidden, so a record from an earlier dual page must not come back at its end.
            savedDualPanels.reset();
        }
        // The companion takes over the main page's font scale and the current index each time dual
        // page starts, as either may have changed while it was hidden.
        companionTextView->setFontScale(mainTextView->fontScale());
        companionTextView->applyStyledIndex(currentIndex, sourceMode, isNoteMode(), true);
    } else {
        immersiveCornerLabel->setVisible(isImmersiveMode);
        // In immersive mode the wishes stay untouched and the record is kept.
        if (savedDualPanels && !isImmersiveMode) {
            wantsLibrary = savedDualPanels->wantsLibrary;
            wantsOutline = savedDualPanels->wantsOutline;
            savedDualPanels.reset();
        }
    }
    // The wishes changed above take effect only here.
    layoutSidePanels(workspace->width());
    placePageLabels();
    syncDualPageScroll();
    services.diagnostics.log(u"UI"_s,
        u"dualPage="_s + flagText(isDualPageActive) + u" continuousFlow="_s + flagText(dualPageContinuousFlow));
    mainTextView->setFocus();
}

void EditorWindow::toggleDualPageSyncMode()
{
    if (!isDualPageActive) {
        toggleDualPage();
        return;
    }
    dualPageContinuousFlow = !dualPageContinuousFlow;
    syncDualPageScroll();
    services.diagnostics.log(u"UI"_s, u"dualPageContinuousFlow="_s + flagText(dualPageContinuousFlow));
}

void EditorWindow::syncDualPageScroll()
{
    if (!isDualPageActive)
        return;
    // Independent pages keep their own scroll positions; only the labels are renewed.
    if (!dualPageContinuousFlow) {
        const DualPageScroll labels = independentDualPageLabels();
        leftLabel->setText(labels.leftLabel);
        rightLabel->setText(labels.rightLabel);
        placePageLabels();
        return;
    }
    // A call that arrives while the companion is being moved returns at once; the rollback clears
    // the flag on leaving the method.
    if (isSyncingDualPageScroll)
        return;
    const QScopedValueRollback syncing(isSyncingDualPageScroll, true);
    const DualPageScroll scroll
        = continuousDualPageScroll(mainTextView->viewport()->height(), mainTextView->verticalScrollBar()->value());
    // The main page leads: its height and offset determine the companion's.
    companionTextView->verticalScrollBar()->setValue(scroll.companionOffset);
    leftLabel->setText(scroll.leftLabel);
    rightLabel->setText(scroll.rightLabel);
    placePageLabels();
}

void EditorWindow::focusLibrary()
{
    // togglePanel would hide a panel that is already shown, hence the test. isHidden, unlike a
    // test of isVisible, does not count a panel as hidden merely because the window is not on
    // screen yet.
    if (libraryPanel->isHidden())
        togglePanel(EditorPanel::library);
    libraryPanel->focusSearchOrAdd();
}

void EditorWindow::focusNavigation()
{
    if (sceneNavigator->isHidden())
        togglePanel(EditorPanel::outline);
    sceneNavigator->filterField()->setFocus();
}

void EditorWindow::addLibraryFolder()
{
    if (libraryPanel->isHidden())
        togglePanel(EditorPanel::library);
    libraryPanel->addFolder();
}

}
