/*
 * Places one or two text pages in a row, with a crease between them and labels floating above. The
 * main view exists from the start; the companion is made by the first setDualPage call and
 * afterwards only shown or hidden. Control runs from the main view's scroll bar to
 * syncDualPageScroll, which moves the companion in continuous flow and only refreshes the labels
 * when the pages scroll independently.
 */
#include "Norvelia/Editor/EditorPages.h"

#include "Norvelia/Editor/ChromeTextColor.h"
#include "Norvelia/Editor/DualPageScroll.h"
#include "Norvelia/Editor/EditorWorkspaceViews.h"
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/ViewFonts.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace Norvelia {

EditorPages::EditorPages(IdleTurns& turns, QWidget* parent)
    : QWidget(parent)
    , mainTextView(new ScriptTextView(turns, this))
{
    setObjectName(u"editorHost"_s);
    mainTextView->setObjectName(u"scriptEditor"_s);
    mainTextView->setAccessibleName(u"剧本正文"_s);
    mainTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mainTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* pages = new QHBoxLayout(this);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);
    pages->addWidget(mainTextView);
    // The labels stay out of the layout and float over the pages; placePageLabels positions them
    // by hand.
    immersiveCornerLabel = new QLabel(this);
    immersiveCornerLabel->setObjectName(u"immersiveCornerLabel"_s);
    immersiveCornerLabel->setFont(ViewFonts::systemFont(10.5));
    immersiveCornerLabel->hide();

    centerCreaseRule = new HairlineRuleView(this);
    centerCreaseRule->setObjectName(u"centerCrease"_s);
    centerCreaseRule->setFixedWidth(1);
    centerCreaseRule->hide();
    // The crease goes in front of the text, and makeCompanionPage later inserts at index 0 as
    // well, which gives the order companion, crease, main.
    pages->insertWidget(0, centerCreaseRule);
    // The companion gets the same stretch of 1, so the pages share the width evenly: 1001 pixels
    // less the 1-pixel crease leaves 500 for each.
    pages->setStretchFactor(mainTextView, 1);
    for (QLabel** label : {&leftLabel, &rightLabel}) {
        *label = new QLabel(this);
        (*label)->setFont(ViewFonts::systemFont(10.5));
        (*label)->hide();
    }
    leftLabel->setObjectName(u"leftPageLabel"_s);
    rightLabel->setObjectName(u"rightPageLabel"_s);
    for (QLabel* label : {immersiveCornerLabel, leftLabel, rightLabel})
        setChromeTextColor(label, AdaptivePalette::tertiaryInkColor(), 0.65);
    connect(mainTextView->verticalScrollBar(), &QScrollBar::valueChanged, this, &EditorPages::syncDualPageScroll);
    // The range can change with the text or the view's height while the value stays put, and the
    // labels and companion must follow then too.
    connect(mainTextView->verticalScrollBar(), &QScrollBar::rangeChanged, this, &EditorPages::syncDualPageScroll);
}

void EditorPages::makeCompanionPage()
{
    companionTextView = new ScriptTextView(mainTextView->scriptDocument(), this);
    companionTextView->setObjectName(u"companionEditor"_s);
    companionTextView->setAccessibleName(u"双页左栏"_s);
    companionTextView->setSecondaryMirror(true);
    companionTextView->setDualPagePane(true);
    companionTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    companionTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    companionTextView->hide();
    // The cast relies on the constructor having installed a QHBoxLayout.
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, companionTextView, 1);
}

void EditorPages::setDualPage(bool isOn)
{
    // Made even when dual page is being turned off, because the code below uses the companion
    // without a null check.
    if (!companionTextView)
        makeCompanionPage();
    isDualPageActive = isOn;
    mainTextView->setDualPagePane(isOn);
    companionTextView->setDualPagePane(isOn);
    for (QWidget* view : {static_cast<QWidget*>(companionTextView), static_cast<QWidget*>(centerCreaseRule),
             static_cast<QWidget*>(leftLabel), static_cast<QWidget*>(rightLabel)})
        view->setVisible(isOn);
    // A new companion does not have the main view's scale yet, and a scale set directly on the
    // main view does not reach an existing one.
    if (isOn)
        companionTextView->setFontScale(mainTextView->fontScale());
}

void EditorPages::toggleContinuousFlow()
{
    dualPageContinuousFlow = !dualPageContinuousFlow;
    // Returning to continuous flow brings the companion back to the main page's position at once.
    // Outside dual page only the flag changes, as the sync returns early.
    syncDualPageScroll();
}

void EditorPages::placePageLabels()
{
    // The sizes must be fitted to the texts first, since the positions are worked out from them.
    for (QLabel* label : {leftLabel, rightLabel, immersiveCornerLabel})
        label->adjustSize();
    // Each page number stands in the middle of its page's foot, below the text and its scene numbers.
    const int footMiddle = height() - ScriptTextView::dualPageFootHeight / 2;
    leftLabel->move(20, footMiddle - leftLabel->height() / 2);
    // Keeps a 20-pixel margin on the right: at a width of 1000, a label 60 wide starts at 920 and
    // ends at 980.
    rightLabel->move(width() - 20 - rightLabel->width(), footMiddle - rightLabel->height() / 2);
    immersiveCornerLabel->move(
        width() - 20 - immersiveCornerLabel->width(), height() - 12 - immersiveCornerLabel->height());
    // A companion made after the labels is stacked above them and would cover them.
    for (QLabel* label : {leftLabel, rightLabel, immersiveCornerLabel})
        label->raise();
}

void EditorPages::syncDualPageScroll()
{
    if (!isDualPageActive)
        return;
    if (!dualPageContinuousFlow) {
        const DualPageScroll labels = independentDualPageLabels();
        leftLabel->setText(labels.leftLabel);
        rightLabel->setText(labels.rightLabel);
        placePageLabels();
        return;
    }
    // If moving the companion changes the main view's bar in turn, its signal calls this method
    // again; the flag ends that nesting.
    if (isSyncingDualPageScroll)
        return;
    // Resets the flag on every way out of the method.
    const QScopedValueRollback syncing(isSyncingDualPageScroll, true);
    const DualPageScroll scroll
        = continuousDualPageScroll(mainTextView->viewport()->height(), mainTextView->verticalScrollBar()->value());
    // The scroll bar limits the offset to its own range, so near the ends the companion may stand
    // elsewhere than computed.
    companionTextView->verticalScrollBar()->setValue(scroll.companionOffset);
    leftLabel->setText(scroll.leftLabel);
    rightLabel->setText(scroll.rightLabel);
    placePageLabels();
}

void EditorPages::applyStyledIndex(const Kestrine::ScriptIndex& index, bool isSourceMode, bool isNoteMode, bool whole)
{
    mainTextView->applyStyledIndex(index, isSourceMode, isNoteMode, whole);
    // A hidden companion misses this index, so EditorPresentation::toggleDualPage restyles all of
    // it when it is shown again.
    if (isDualPageActive)
        companionTextView->applyStyledIndex(index, isSourceMode, isNoteMode, whole);
}

void EditorPages::setFontScale(qreal scale)
{
    const bool isCompanionIndependent = isDualPageActive && !dualPageContinuousFlow;
    // Must be read before the scale changes, because the new line heights move the caret. In
    // continuous flow the companion's position comes from the main page instead.
    const int companionCaretTop = isCompanionIndependent ? companionTextView->cursorRect().top() : 0;
    mainTextView->setFontScale(scale);
    // Takes the scale the main view ended up with, not the one requested, so the pages agree even
    // if the view adjusted it. A hidden companion is updated too.
    if (companionTextView)
        companionTextView->setFontScale(mainTextView->fontScale());
    if (isCompanionIndependent)
        companionTextView->scrollCaretLineTo(companionCaretTop);
}

void EditorPages::showCorner(bool isShown)
{
    immersiveCornerLabel->setVisible(isShown);
    if (isShown)
        immersiveCornerLabel->raise();
}

void EditorPages::setCornerText(const QString& text)
{
    immersiveCornerLabel->setText(text);
    immersiveCornerLabel->adjustSize();
}

void EditorPages::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the labels, so each resize has to move them to the new edges.
    placePageLabels();
}

}
