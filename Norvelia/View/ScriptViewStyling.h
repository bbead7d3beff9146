#pragma once

#include "Kestrine/Foundation/TextRange.h"
#include "Norvelia/View/IdleWork.h"
#include "Norvelia/View/StylingBacklog.h"

#include <algorithm>
#include <optional>

class QString;
class QTextCharFormat;

namespace Kestrine {
class ScriptIndex;
}

namespace Norvelia {

class ScriptStyler;
class ScriptTextView;

// The restyling of a script view from the indexes the editor window hands it: only the lines that changed
// since the last index, or the whole text after a load or a new mode, scale or appearance. What waits to be
// styled is styled at once when it is no more than a slice; otherwise the waiting lines on screen are styled
// at once and the rest in slices on the main thread's idle time, each slice from the lines on screen on, so
// that no text is ever styled in one long pass. The text on screen keeps its place while the lines above it
// change their height. Edits made meanwhile move what still waits.
class ScriptViewStyling {
public:
    ScriptViewStyling(ScriptTextView& view, IdleTurns& turns);

    StylingBacklog& backlog() { return waiting; }
    const StylingBacklog& backlog() const { return waiting; }
    void setSliceLength(qsizetype length) { slice = std::max<qsizetype>(length, 1); }

    // Restyles from a new index (see ScriptTextView::applyStyledIndex).
    void applyIndex(const Kestrine::ScriptIndex& index, bool isSourceMode, bool isNoteMode, bool force);
    // Restyles the whole text from the index it wears, after a change of scale or appearance.
    void restyleEverything();
    // Styles the text just loaded plain as `lines` (see ScriptTextView::setRawText).
    void styleLoadedText(const QString& lines, const QTextCharFormat& plain);

    // Styles all that waits when it is no more than a slice, otherwise the lines on screen, and asks for a
    // slice for the rest.
    void styleDueNow();
    // Styles one slice of what waits, while the budget lasts.
    void styleNextSlice(const SliceBudget& budget);
    // Asks for a slice when something styleable waits: of whoever hears stylingSliceDue, else of the turns.
    void scheduleSlice();

private:
    // Styles what waits up to `characters` characters, from `from` on; true when something was styled.
    bool styleWaiting(qsizetype from, qsizetype characters, const SliceBudget& budget = SliceBudget::unbounded());
    // The first waiting part from `position` on (or from the start) that is in the document yet, cut at its
    // end: the text still to be appended waits for its looks until it is there.
    std::optional<Kestrine::TextRange> nextStyleable(qsizetype position) const;
    // Styles the whole lines of one stretch of what waits, at most `budget` characters of them, and returns
    // the range styled.
    Kestrine::TextRange styleStretch(ScriptStyler& styler, Kestrine::TextRange stretch, qsizetype budget);
    // The position of the first character on screen.
    qsizetype firstVisiblePosition() const;

    // Takes the look of the caret's line for typing.
    void setTypingLook(const Kestrine::ScriptIndex& index);

    ScriptTextView& view;
    StylingBacklog waiting;
    // A full restyle was asked for (new scale or appearance) while the index did not fit the text.
    bool isFullRestyleDue = false;
    qsizetype slice = 16384;
    // A slice asks for the next itself (scheduleSlice), so that a listener hears of it too.
    IdleWork steps;
};

}
