#include "Norvelia/View/ScriptViewStyling.h"

#include "Norvelia/View/RestyleSpan.h"
#include "Norvelia/View/ScriptLineLooks.h"
#include "Norvelia/View/ScriptStyler.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QMetaMethod>
#include <QScrollBar>
#include <QTextBlock>

using namespace Kestrine;

namespace Norvelia {

namespace {

// Lines of about this many characters are styled between looks at the budget.
constexpr qsizetype stylingUnitLength = 2048;

}

ScriptViewStyling::ScriptViewStyling(ScriptTextView& view, IdleTurns& turns)
    : view(view)
    , steps(
          [this](const SliceBudget& budget) {
              styleNextSlice(budget);
              return false;
          },
          turns)
{
}

void ScriptViewStyling::applyIndex(const ScriptIndex& index, bool isSourceMode, bool isNoteMode, bool force)
{
    if (view.isComposing() || !view.isIndexOfText(index))
        return;
    if (isSourceMode != view.sourceMode || isNoteMode != view.noteMode)
        force = true;
    view.sourceMode = isSourceMode;
    view.noteMode = isNoteMode;
    view.updateTextContainerInset();
    LineHighlights& highlights = view.highlights;

    if (view.secondaryMirror) {
        view.shownIndex = index;
        view.editedRange.reset();
        highlights.forgetCaretLine();
        highlights.refreshActiveLine();
        highlights.refresh();
        view.viewport()->update();
        return;
    }

    force = force || isFullRestyleDue;
    isFullRestyleDue = false;
    const qsizetype length = view.textDocument->wholeTextLength();
    const QList<ScriptLine>& lines = index.lines();
    const std::optional<TextRange>& edited = view.editedRange;
    if (force || !view.shownIndex) {
        waiting.add(TextRange{0, length});
    } else if (isNoteMode && edited) {
        // A note line's look follows its own text and the line above it.
        waiting.add(TextRange{edited->location, std::min(edited->length + 1, length - edited->location)});
    } else if (!isNoteMode) {
        const RestyleSpan::LineSpan span = RestyleSpan::changedLines(view.shownIndex->lines(), lines, edited);
        if (span.start < span.end) {
            const qsizetype start = lines[span.start].range.location;
            waiting.add(TextRange{start, lines[span.end - 1].range.end() - start});
        }
    }
    view.shownIndex = index;
    view.editedRange.reset();
    highlights.takeCaretLine();
    styleDueNow();
    const ScriptStyleSheet& sheet = view.scriptStyleSheet();
    if (isSourceMode)
        view.setTypingFormat(sheet.sourceStyle().character);
    else if (isNoteMode)
        view.setTypingFormat(sheet.noteBodyStyle().character);
    else
        setTypingLook(index);
    if (highlights.isDimmingEnabled())
        highlights.applyDimming();
    else
        highlights.refresh();
    view.viewport()->update();
}

void ScriptViewStyling::restyleEverything()
{
    const std::optional<ScriptIndex>& index = view.shownIndex;
    if (!index)
        return;
    if (!view.secondaryMirror && !view.isIndexOfText(*index))
        isFullRestyleDue = true;
    applyIndex(*index, view.sourceMode, view.noteMode, true);
}

void ScriptViewStyling::styleLoadedText(const QString& lines, const QTextCharFormat& plain)
{
    view.shownIndex.reset();
    view.setTypingFormat(plain);
    // The second page never writes looks: the first page styles the text.
    if (view.sourceMode || view.noteMode || view.secondaryMirror)
        return;
    if (lines.size() <= slice) {
        view.shownIndex = ScriptIndex(lines);
        view.editedRange.reset();
        // An empty text has no character to wait with, but its one line has a look.
        waiting.add(TextRange{0, std::max<qsizetype>(lines.size(), 1)});
        styleDueNow();
        view.highlights.takeCaretLine();
        setTypingLook(*view.shownIndex);
        view.highlights.refresh();
        return;
    }
    // A long text is shown from its top: its head is indexed and styled now, everything stays waiting for
    // the index of the whole text, which the head's looks are then checked against. A head that is one
    // line too long to style is shown plain anyway.
    waiting.add(TextRange{0, lines.size()});
    const qsizetype headEnd = lines.indexOf(u'\n', slice);
    if (headEnd < 0 || headEnd > ScriptLineLooks::longestStyledLine + slice
        || headEnd > view.textDocument->textLength())
        return;
    const ScriptIndex head(lines.first(headEnd));
    {
        const ScriptLineLooks looks(view.scriptStyleSheet(), view.entities);
        ScriptTextDocument::FormatBatch batch(*view.textDocument);
        ScriptStyler(batch, looks, view.lineObserver()).styleLines(head, 0, head.lines().size());
    }
    setTypingLook(head);
}

void ScriptViewStyling::setTypingLook(const ScriptIndex& index)
{
    // Typing takes the look of the caret's line, that of an action on a blank line.
    const std::optional<ScriptLine> line = index.line(view.caretPosition());
    const LineRole role = line && line->role != LineRole::blank ? line->role : LineRole::action;
    view.setTypingFormat(view.scriptStyleSheet().roleStyle(role).character);
}

void ScriptViewStyling::styleDueNow()
{
    if (waiting.isEmpty())
        return;
    if (waiting.size() <= slice) {
        while (styleWaiting(0, waiting.size())) { }
        return;
    }
    styleWaiting(firstVisiblePosition(), slice);
    scheduleSlice();
}

void ScriptViewStyling::styleNextSlice(const SliceBudget& budget)
{
    if (waiting.isEmpty() || view.isSecondaryMirror())
        return;
    // An index that does not fit the text waits for the next one, which asks for a slice again.
    const std::optional<ScriptIndex>& index = view.styledIndex();
    if (view.isComposing() || !index || !view.isIndexOfText(*index))
        return;
    if (view.verticalScrollBar()->value() == 0) {
        styleWaiting(0, slice, budget);
    } else {
        // Block tops lie between whole pixels: the shift is measured on them, not on the caret's rectangle.
        ScriptTextDocument& document = *view.scriptDocument();
        const QTextBlock anchor = document.findBlock(int(firstVisiblePosition()));
        QAbstractTextDocumentLayout* layout = document.documentLayout();
        const qreal anchorTop = layout->blockBoundingRect(anchor).top();
        styleWaiting(anchor.position(), slice, budget);
        view.scrolling.scrollTextBy(layout->blockBoundingRect(anchor).top() - anchorTop);
    }
    scheduleSlice();
}

bool ScriptViewStyling::styleWaiting(qsizetype from, qsizetype characters, const SliceBudget& budget)
{
    if (!view.styledIndex() || !nextStyleable(from))
        return false;
    const ScriptLineLooks looks(view.scriptStyleSheet(), view.taggedEntities());
    while (characters > 0) {
        const std::optional<TextRange> stretch = nextStyleable(from);
        if (!stretch)
            break;
        TextRange styled;
        {
            // A batch a unit: the lines styled are laid out again as it ends, and that is timed too. Without
            // a time limit the whole stretch is one unit, laid out once.
            ScriptTextDocument::FormatBatch batch(*view.scriptDocument());
            ScriptStyler styler(batch, looks, view.lineObserver());
            styled = styleStretch(styler, *stretch,
                                  budget.isUnbounded() ? characters : std::min(characters, stylingUnitLength));
        }
        waiting.remove(styled);
        characters -= std::max<qsizetype>(styled.length, 1);
        from = styled.end();
        if (budget.isSpent())
            break;
    }
    return true;
}

TextRange ScriptViewStyling::styleStretch(ScriptStyler& styler, TextRange stretch, qsizetype budget)
{
    if (view.isNoteMode())
        return styler.styleNoteLines(view.isSourceMode(), stretch.location, std::min(stretch.length, budget));
    const ScriptIndex& index = *view.styledIndex();
    const QList<ScriptLine>& lines = index.lines();
    if (lines.isEmpty())
        return stretch;
    const qsizetype first = RestyleSpan::lineIndexAt(lines, stretch.location).value_or(0);
    qsizetype end = first;
    qsizetype covered = 0;
    while (end < lines.size() && (end == first || (lines[end].range.location < stretch.end() && covered < budget))) {
        covered += lines[end].range.length;
        ++end;
    }
    // The empty line after the text's last line break has no character to wait with.
    if (end == lines.size() - 1 && lines[end].range.length == 0)
        ++end;
    if (view.isSourceMode())
        styler.styleSourceLines(lines, first, end);
    else
        end = styler.styleLines(index, first, end);
    const qsizetype start = lines[first].range.location;
    return TextRange{start, std::max(lines[end - 1].range.end(), stretch.location + 1) - start};
}

std::optional<TextRange> ScriptViewStyling::nextStyleable(qsizetype position) const
{
    std::optional<TextRange> stretch = waiting.nextFrom(position);
    const ScriptTextDocument& document = *view.scriptDocument();
    if (!document.hasPendingText() || !stretch)
        return stretch;
    const qsizetype length = document.textLength();
    if (stretch->location >= length)
        stretch = waiting.nextFrom(0);
    if (stretch->location >= length)
        return std::nullopt;
    return TextRange{stretch->location, std::min(stretch->end(), length) - stretch->location};
}

void ScriptViewStyling::scheduleSlice()
{
    if (!nextStyleable(0))
        return;
    if (view.isSignalConnected(QMetaMethod::fromSignal(&ScriptTextView::stylingSliceDue))) {
        emit view.stylingSliceDue();
        return;
    }
    steps.schedule();
}

qsizetype ScriptViewStyling::firstVisiblePosition() const
{
    // At the top no layout needs to be asked.
    return view.verticalScrollBar()->value() == 0 ? 0 : view.cursorForPosition(QPoint(0, 0)).position();
}

}
