#pragma once

#include "Norvelia/View/ScriptDocumentLayout.h"

#include <QList>

#include <optional>

namespace Norvelia {

class ScriptTextView;

// Where a script view's text stands on screen: the caret's line kept at a reading height or at a given top,
// the shown text kept in place while blocks above it are laid out higher or lower than their estimate, the
// caret's line held where a jump put it until the author takes over, and the caret and scroll kept where the
// author left them while a long text is appended after its load.
class ScriptViewScrolling {
public:
    explicit ScriptViewScrolling(ScriptTextView& view);

    // Scrolls so that the caret's line sits at 42 % of the visible height.
    void scrollCaretToReadingLine();
    // Scrolls so that the top of the caret's line stands `top` pixels below the top of the visible text, as
    // far as the text reaches.
    void scrollCaretLineTo(int top);
    // Scrolls as scrollCaretLineTo does and keeps the caret's line there, as the blocks around it are laid out
    // and the text's width changes, until the author scrolls, moves the caret or edits: a jump far into a text
    // still laid out on estimates lands where the text settles.
    void holdCaretLineAt(int top);
    // Puts the held caret's line back where it is held, after heights or the width changed.
    void followHeldCaretLine();
    // As followHeldCaretLine, once control is back in the event loop: heights that change while the text
    // changes are only reported.
    void scheduleFollowHeldCaretLine();
    void releaseCaretLine() { heldTop.reset(); }
    // Scrolls by the changes above the shown text so that it stays where it is, and paints again what moved
    // on the screen below a change within it.
    void keepTextInPlace(const QList<ScriptDocumentLayout::HeightChange>& changes);
    // `added` characters of a loaded text were appended at `position`.
    void keepCaretThroughAppend(qsizetype position, qsizetype added);
    // Scrolls down by `delta` pixels, carrying the part of a pixel a scroll bar cannot take to the next call.
    void scrollTextBy(qreal delta);

private:
    // Lays out the blocks shown up to `room` pixels above the caret's block, so that the scroll is measured
    // on their heights rather than their estimates.
    void layOutAboveCaret(qreal room);

    ScriptTextView& view;
    // Where the caret's line is held, from the top of the visible text; none when it is not.
    std::optional<int> heldTop;
    bool isFollowScheduled = false;
    // The part of a pixel scrollTextBy could not scroll yet.
    qreal unscrolledShift = 0;
};

}
