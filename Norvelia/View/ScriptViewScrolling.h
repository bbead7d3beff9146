#pragma once

#include "Norvelia/View/ScriptDocumentLayout.h"

#include <QList>

namespace Norvelia {

class ScriptTextView;

// Where a script view's text stands on screen: the caret's line kept at a reading height or at a given top,
// the shown text kept in place while blocks above it are laid out higher or lower than their estimate, and
// the caret and scroll kept where the author left them while a long text is appended after its load.
class ScriptViewScrolling {
public:
    explicit ScriptViewScrolling(ScriptTextView& view);

    // Scrolls so that the caret's line sits at 42 % of the visible height.
    void scrollCaretToReadingLine();
    // Scrolls so that the top of the caret's line stands `top` pixels below the top of the visible text, as
    // far as the text reaches.
    void scrollCaretLineTo(int top);
    // Scrolls by the changes above the shown text so that it stays where it is, and paints again what moved
    // on the screen below a change within it.
    void keepTextInPlace(const QList<ScriptDocumentLayout::HeightChange>& changes);
    // `added` characters of a loaded text were appended at `position`.
    void keepCaretThroughAppend(qsizetype position, qsizetype added);
    // Scrolls down by `delta` pixels, carrying the part of a pixel a scroll bar cannot take to the next call.
    void scrollTextBy(qreal delta);

private:
    ScriptTextView& view;
    // The part of a pixel scrollTextBy could not scroll yet.
    qreal unscrolledShift = 0;
};

}
