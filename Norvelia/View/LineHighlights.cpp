/*
 * Keeps the caret's line and the range left undimmed, and turns them into one list of extra
 * selections. refreshActiveLine and applyDimming update this state and go through refresh, which
 * rebuilds the whole list; takeCaretLine and forgetCaretLine change it without touching the view.
 * Dimming takes the place of the active line's look, while live dictation is added to either. A
 * script line is held as a number into the styled index, so it is painted only while that index is
 * current.
 */
#include "Norvelia/View/LineHighlights.h"

#include "Norvelia/View/RestyleSpan.h"
#include "Norvelia/View/ScriptTextView.h"
#include "Norvelia/View/ViewOverlays.h"

using namespace Kestrine;

namespace Norvelia {

LineHighlights::LineHighlights(ScriptTextView& view)
    : view(view)
{
}

void LineHighlights::setDimmingEnabled(bool isEnabled)
{
    isDimming = isEnabled;
    applyDimming();
}

void LineHighlights::takeCaretLine()
{
    const std::optional<ScriptIndex>& index = view.styledIndex();
    const ScriptTextDocument& document = *view.scriptDocument();
    const qsizetype caret = view.caretPosition();
    const bool isScript = !view.isSourceMode() && !view.isNoteMode();
    scriptLine = isScript && index ? RestyleSpan::lineIndexAt(index->lines(), caret) : std::nullopt;
    noteLine.reset();
    // The caret can stand after the last character: with 10 characters and the caret at 10,
    // position 9 is looked up. The length test keeps this from becoming -1 in an empty text.
    if (view.isNoteMode() && !view.isSourceMode() && document.textLength() > 0)
        noteLine = document.lineRangeAt(std::min(caret, document.textLength() - 1));
}

void LineHighlights::forgetCaretLine()
{
    scriptLine.reset();
    noteLine.reset();
}

void LineHighlights::clear()
{
    forgetCaretLine();
    // Only the range goes; isDimming stays, so the next applyDimming dims again around the new
    // caret.
    dimmingFocus.reset();
    view.setExtraSelections({});
}

void LineHighlights::refreshActiveLine()
{
    const ScriptTextDocument& document = *view.scriptDocument();
    const qsizetype length = document.textLength();
    if (view.isSourceMode() || view.isComposing() || length == 0)
        return;
    const qsizetype caret = view.caretPosition();
    if (view.isNoteMode()) {
        const TextRange line = document.lineRangeAt(std::min(caret, std::max<qsizetype>(length - 1, 0)));
        // A move within the same line ends here, which spares rebuilding the selections at every
        // caret step.
        if (noteLine == line)
            return;
        noteLine = line;
        refresh();
        return;
    }
    const std::optional<ScriptIndex>& index = view.styledIndex();
    // An outdated index numbers the lines of an earlier text, so the active line stays as it was.
    // The index is dereferenced right after this test, which relies on a current index being
    // present.
    if (!view.isStyledIndexCurrent() || index->lines().isEmpty())
        return;
    const std::optional<qsizetype> line = RestyleSpan::lineIndexAt(index->lines(), caret);
    if (line == scriptLine)
        return;
    scriptLine = line;
    refresh();
    // The refresh above still used the old dimming range; this moves the range to the new line and
    // refreshes again.
    if (isDimming)
        applyDimming();
}

void LineHighlights::applyDimming()
{
    const ScriptTextDocument& document = *view.scriptDocument();
    const qsizetype length = document.textLength();
    if (view.isSecondaryMirror() || length == 0)
        return;
    if (!isDimming) {
        if (dimmingFocus) {
            dimmingFocus.reset();
            refresh();
        }
        return;
    }
    const qsizetype position = std::min(view.caretPosition(), std::max<qsizetype>(length - 1, 0));
    // The line of the text at the caret is the starting point, and stays the whole focus in case
    // the index is outdated.
    TextRange focus = document.lineRangeAt(position);
    const std::optional<ScriptIndex>& index = view.styledIndex();
    if (view.isStyledIndexCurrent()) {
        const QList<ScriptLine>& lines = index->lines();
        const std::optional<qsizetype> number = RestyleSpan::lineIndexAt(lines, position);
        // A dialogue line keeps its cue in view, unless a parenthetical stands between them.
        const bool isSpoken =
            number && *number > 0 && (lines[*number].role == LineRole::dialogue || lines[*number].role == LineRole::paren);
        if (isSpoken) {
            const ScriptLine& previous = lines[*number - 1];
            // Only one line back is looked at. With a cue at 10 to 14 and its dialogue at 14 to
            // 30, start is 10 and the focus becomes 10 with length 20. After a parenthetical, that
            // line joins instead and the cue above it is dimmed.
            if (previous.role == LineRole::paren || previous.role == LineRole::character) {
                const qsizetype start = std::min(focus.location, previous.range.location);
                focus = TextRange{start, std::max(focus.end(), previous.range.end()) - start};
            }
        }
    }
    dimmingFocus = focus;
    refresh();
}

void LineHighlights::refresh()
{
    ScriptTextDocument& document = *view.scriptDocument();
    const ScriptStyleSheet& sheet = view.scriptStyleSheet();
    const std::optional<ScriptIndex>& index = view.styledIndex();
    const bool isScript = !view.isSourceMode() && !view.isNoteMode();
    ViewOverlays::Overlays overlays;
    if (dimmingFocus) {
        overlays = ViewOverlays::dimming(document, *dimmingFocus, sheet);
    } else if (!view.isSourceMode() && view.isNoteMode() && noteLine) {
        // The stored lines are tested again here, because the mode or the index may have changed
        // since they were taken; a shorter index would otherwise be read past its end.
        overlays = ViewOverlays::activeNoteLine(document, *noteLine, sheet);
    } else if (isScript && scriptLine && view.isStyledIndexCurrent() && *scriptLine < index->lines().size()) {
        overlays = ViewOverlays::activeScriptLine(document, index->lines()[*scriptLine], sheet);
    }
    // The live text may have been dictated into the other page: both pages show it pale.
    const ScriptTextView* dictating = document.liveDictationView();
    if (const std::optional<TextRange> live = dictating ? dictating->liveDictationRange() : std::nullopt)
        ViewOverlays::addLiveDictation(overlays, document, *live, sheet);
    view.setExtraSelections(overlays);
}

}
