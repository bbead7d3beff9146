#include "View/ScriptTextView.h"

#include "View/RestyleSpan.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

using namespace Kestrine;

namespace Norvelia {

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
    const qsizetype length = textDocument->textLength();
    const QList<ScriptLine>& lines = index.lines();
    if (noteMode) {
        shownIndex = index;
        editedRange.reset();
        activeLine.reset();
        {
            const ScriptLineLooks looks(sheet, entities);
            ScriptTextDocument::FormatBatch batch(*textDocument);
            ScriptStyler(batch, looks, lineStyledObserver).styleNoteText(sourceMode);
        }
        activeNoteLine.reset();
        if (!sourceMode && length > 0)
            activeNoteLine = textDocument->lineRangeAt(std::min(caret, length - 1));
        setTypingFormat(sourceMode ? sheet.sourceStyle().character : sheet.noteBodyStyle().character);
    } else {
        const RestyleSpan::LineSpan span = !shownIndex || force
            ? RestyleSpan::LineSpan{0, lines.size()}
            : RestyleSpan::changedLines(shownIndex->lines(), lines, editedRange);
        shownIndex = index;
        activeLine = sourceMode ? std::nullopt : RestyleSpan::lineIndexAt(lines, caret);
        activeNoteLine.reset();
        editedRange.reset();
        if (span.start < span.end) {
            const ScriptLineLooks looks(sheet, entities);
            ScriptTextDocument::FormatBatch batch(*textDocument);
            ScriptStyler styler(batch, looks, lineStyledObserver);
            if (sourceMode)
                styler.styleSourceLines(lines, span.start, span.end);
            else
                styler.styleLines(index, span.start, span.end);
        }
        setTypingFormat(sourceMode ? sheet.sourceStyle().character : sheet.roleStyle(typingRole(index)).character);
    }
    if (dimmingEnabled)
        applyImmersiveDimming();
    else
        refreshOverlays();
    viewport()->update();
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
