#include "Norvelia/View/ScriptTextView.h"

#include "Norvelia/View/RestyleSpan.h"
#include "Norvelia/View/ScriptLineLooks.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

using namespace Kestrine;

namespace Norvelia {

namespace {

// Lines of about this many characters are styled between looks at the budget.
constexpr qsizetype stylingUnitLength = 2048;

}

void ScriptTextView::applyStyledIndex(const ScriptIndex& index, bool isSourceMode, bool isNoteMode, bool force)
{
    if (isKeyFromMarkedText || hasMarkedText() || !isIndexOfText(index))
        return;
    if (isSourceMode != sourceMode || isNoteMode != noteMode)
        force = true;
    sourceMode = isSourceMode;
    noteMode = isNoteMode;
    updateTextContainerInset();

    if (secondaryMirror) {
        shownIndex = index;
        editedRange.reset();
        activeLine.reset();
        activeNoteLine.reset();
        refreshActiveLine();
        refreshOverlays();
        viewport()->update();
        return;
    }

    force = force || isFullRestyleDue;
    isFullRestyleDue = false;
    const ScriptStyleSheet& sheet = scriptStyleSheet();
    const qsizetype caret = caretPosition();
    const qsizetype length = textDocument->wholeTextLength();
    const QList<ScriptLine>& lines = index.lines();
    if (force || !shownIndex) {
        backlog.add(TextRange{0, length});
    } else if (noteMode && editedRange) {
        // A note line's look follows its own text and the line above it.
        backlog.add(TextRange{editedRange->location, std::min(editedRange->length + 1, length - editedRange->location)});
    } else if (!noteMode) {
        const RestyleSpan::LineSpan span = RestyleSpan::changedLines(shownIndex->lines(), lines, editedRange);
        if (span.start < span.end) {
            const qsizetype start = lines[span.start].range.location;
            backlog.add(TextRange{start, lines[span.end - 1].range.end() - start});
        }
    }
    shownIndex = index;
    editedRange.reset();
    activeLine = sourceMode || noteMode ? std::nullopt : RestyleSpan::lineIndexAt(lines, caret);
    activeNoteLine.reset();
    if (noteMode && !sourceMode && textDocument->textLength() > 0)
        activeNoteLine = textDocument->lineRangeAt(std::min(caret, textDocument->textLength() - 1));
    styleDueNow();
    if (sourceMode)
        setTypingFormat(sheet.sourceStyle().character);
    else
        setTypingFormat(noteMode ? sheet.noteBodyStyle().character : sheet.roleStyle(typingRole(index)).character);
    if (dimmingEnabled)
        applyImmersiveDimming();
    else
        refreshOverlays();
    viewport()->update();
}

void ScriptTextView::styleDueNow()
{
    if (backlog.isEmpty())
        return;
    if (backlog.size() <= sliceLength) {
        while (styleWaiting(0, backlog.size())) { }
        return;
    }
    styleWaiting(firstVisiblePosition(), sliceLength);
    scheduleSlice();
}

void ScriptTextView::styleNextSlice(const SliceBudget& budget)
{
    if (backlog.isEmpty() || secondaryMirror)
        return;
    // An index that does not fit the text waits for the next one, which asks for a slice again.
    if (isComposing() || !shownIndex || !isIndexOfText(*shownIndex))
        return;
    if (verticalScrollBar()->value() == 0) {
        styleWaiting(0, sliceLength, budget);
    } else {
        // Block tops lie between whole pixels: the shift is measured on them, not on the caret's rectangle.
        const QTextBlock anchor = textDocument->findBlock(int(firstVisiblePosition()));
        QAbstractTextDocumentLayout* layout = textDocument->documentLayout();
        const qreal anchorTop = layout->blockBoundingRect(anchor).top();
        styleWaiting(anchor.position(), sliceLength, budget);
        scrollTextBy(layout->blockBoundingRect(anchor).top() - anchorTop);
    }
    scheduleSlice();
}

bool ScriptTextView::styleWaiting(qsizetype from, qsizetype characters, const SliceBudget& budget)
{
    if (!shownIndex || !nextStyleable(from))
        return false;
    const ScriptLineLooks looks(scriptStyleSheet(), entities);
    while (characters > 0) {
        const std::optional<TextRange> stretch = nextStyleable(from);
        if (!stretch)
            break;
        TextRange styled;
        {
            // A batch a unit: the lines styled are laid out again as it ends, and that is timed too. Without
            // a time limit the whole stretch is one unit, laid out once.
            ScriptTextDocument::FormatBatch batch(*textDocument);
            ScriptStyler styler(batch, looks, lineStyledObserver);
            styled = styleStretch(styler, *stretch,
                                  budget.isUnbounded() ? characters : std::min(characters, stylingUnitLength));
        }
        backlog.remove(styled);
        characters -= std::max<qsizetype>(styled.length, 1);
        from = styled.end();
        if (budget.isSpent())
            break;
    }
    return true;
}

TextRange ScriptTextView::styleStretch(ScriptStyler& styler, TextRange stretch, qsizetype budget)
{
    if (noteMode)
        return styler.styleNoteLines(sourceMode, stretch.location, std::min(stretch.length, budget));
    const QList<ScriptLine>& lines = shownIndex->lines();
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
    if (sourceMode)
        styler.styleSourceLines(lines, first, end);
    else
        end = styler.styleLines(*shownIndex, first, end);
    const qsizetype start = lines[first].range.location;
    return TextRange{start, std::max(lines[end - 1].range.end(), stretch.location + 1) - start};
}

std::optional<TextRange> ScriptTextView::nextStyleable(qsizetype position) const
{
    std::optional<TextRange> stretch = backlog.nextFrom(position);
    if (!textDocument->hasPendingText() || !stretch)
        return stretch;
    const qsizetype length = textDocument->textLength();
    if (stretch->location >= length)
        stretch = backlog.nextFrom(0);
    if (stretch->location >= length)
        return std::nullopt;
    return TextRange{stretch->location, std::min(stretch->end(), length) - stretch->location};
}

void ScriptTextView::scheduleSlice()
{
    if (!nextStyleable(0))
        return;
    if (onStylingSliceDue) {
        onStylingSliceDue();
        return;
    }
    stylingSteps.schedule();
}

qsizetype ScriptTextView::firstVisiblePosition() const
{
    // At the top no layout needs to be asked.
    return verticalScrollBar()->value() == 0 ? 0 : cursorForPosition(QPoint(0, 0)).position();
}

LineRole ScriptTextView::typingRole(const ScriptIndex& index) const
{
    const std::optional<ScriptLine> line = index.line(caretPosition());
    return line && line->role != LineRole::blank ? line->role : LineRole::action;
}

void ScriptTextView::setTypingFormat(const QTextCharFormat& format)
{
    // With a selection Qt would format the selected text instead.
    if (!textCursor().hasSelection())
        setCurrentCharFormat(format);
}

void ScriptTextView::setFontScale(qreal fontScale)
{
    const qreal oldScale = scale;
    scale = fontScale;
    fontScaleDidChange(oldScale);
}

void ScriptTextView::fontScaleDidChange(qreal oldScale)
{
    const qreal clamped = std::clamp(scale, smallestFontScale, largestFontScale);
    if (clamped != scale) {
        setFontScale(clamped);
        return;
    }
    if (std::abs(oldScale - clamped) > 0.001) {
        // The caret's line keeps its place on screen while the text grows or shrinks around it.
        const int caretTop = cursorRect().top();
        restyleEverything();
        scrollCaretLineTo(caretTop);
    }
}

void ScriptTextView::scrollCaretLineTo(int top)
{
    // A restyle lays a line laid out in pieces out again only from its start.
    layOutThroughCaret();
    QScrollBar* scroller = verticalScrollBar();
    scroller->setValue(scroller->value() + cursorRect().top() - top);
}

void ScriptTextView::restyleEverything()
{
    if (!shownIndex)
        return;
    if (!secondaryMirror && !isIndexOfText(*shownIndex))
        isFullRestyleDue = true;
    applyStyledIndex(*shownIndex, sourceMode, noteMode, true);
}

}
