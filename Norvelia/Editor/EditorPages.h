#pragma once

#include "Kestrine/Screenplay/ScriptIndex.h"

#include <QWidget>

class QLabel;

namespace Norvelia {

class HairlineRuleView;
class IdleTurns;
class ScriptTextView;

// The middle of the editor window between the marker bar and the voice bar: the script text view and, in
// dual page, a second page left of it showing the same text, either the page just above the first one's
// (continuous flow) or scrolled on its own, with a crease between them and a page label at the foot of
// each; and in focus mode the counts in the bottom right corner. Main thread only.
class EditorPages : public QWidget {
    Q_OBJECT

public:
    // The pages style and lay out their text in `turns`.
    EditorPages(IdleTurns& turns, QWidget* parent = nullptr);

    ScriptTextView* textView() const { return mainTextView; }
    // The left page; none before dual page was first turned on.
    ScriptTextView* companionView() const { return companionTextView; }
    QLabel* leftPageLabel() const { return leftLabel; }
    QLabel* rightPageLabel() const { return rightLabel; }
    QLabel* cornerLabel() const { return immersiveCornerLabel; }

    bool isDualPage() const { return isDualPageActive; }
    bool isContinuousFlow() const { return dualPageContinuousFlow; }
    // Shows or hides the left page, its crease and the page labels. The left page is made on first use:
    // every view of the shared text sets the width its lines wrap at when it is resized, so a second view
    // must not exist before it has the width of a page.
    void setDualPage(bool isOn);
    void toggleContinuousFlow();
    // Brings the left page and the page labels in line with the right page.
    void syncDualPageScroll();
    void placePageLabels();

    // Styles the shown pages for the index; whole restyles every line, else the lines that changed.
    void applyStyledIndex(const Kestrine::ScriptIndex& index, bool isSourceMode, bool isNoteMode, bool whole);
    // The font scale of both pages. The pages share one layout, which the first page changes: an
    // independent left page keeps its caret's line in place by itself, while a following one moves with
    // the first page.
    void setFontScale(qreal scale);
    void showCorner(bool isShown);
    void setCornerText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void makeCompanionPage();

    ScriptTextView* const mainTextView;
    ScriptTextView* companionTextView = nullptr;
    HairlineRuleView* centerCreaseRule = nullptr;
    QLabel* leftLabel = nullptr;
    QLabel* rightLabel = nullptr;
    QLabel* immersiveCornerLabel = nullptr;
    bool isDualPageActive = false;
    bool dualPageContinuousFlow = true;
    bool isSyncingDualPageScroll = false;
};

}
