// Dictated text in the script view: partial text that lives outside the undo history, final text as one
// step, and undo and redo, which must not run while partial text shows.

#include "Norvelia/View/ScriptTextView.h"

#include "Norvelia/View/InsertedText.h"

#include <QInputMethodEvent>
#include <QScopedValueRollback>
#include <QTextBlock>

using namespace Kestrine;

namespace Norvelia {

namespace {

bool rangesOverlap(TextRange first, TextRange second)
{
    return first.location < second.end() && second.location < first.end();
}

}

void ScriptTextView::commitMarkedText()
{
    if (!hasMarkedText())
        return;
    QInputMethodEvent commit;
    commit.setCommitString(textCursor().block().layout()->preeditAreaText());
    inputMethodEvent(&commit);
}

std::optional<TextRange> ScriptTextView::replaceTextForDictation(const QString& text, TextRange range, bool isFinal)
{
    commitMarkedText();
    if (isReadOnly() || range.location < 0 || range.length < 0 || range.end() > textDocument->textLength())
        return std::nullopt;
    if (isFinal && liveDictation == range) {
        // The final text of the live text: the live text goes without a step, so that the step of the
        // final text is all the history holds of it.
        putDictatedText(QString(), range, false);
        range.length = 0;
    } else if (!isFinal && liveDictation && *liveDictation != range) {
        // One live text at a time: a partial text elsewhere first takes the old one away.
        const TextRange live = *liveDictation;
        if (rangesOverlap(range, live) || (live.location < range.location && range.location < live.end()))
            return std::nullopt;
        dropLiveDictation();
        if (range.location >= live.end())
            range.location -= live.length;
    }
    dismissCandidates();
    const QString clean = cleanInsertedText(text);
    putDictatedText(clean, range, isFinal);
    selectRange(TextRange{range.location + clean.size(), 0});
    ensureCursorVisible();
    return TextRange{range.location, clean.size()};
}

void ScriptTextView::putDictatedText(const QString& text, TextRange range, bool isFinal)
{
    QTextCursor cursor(textDocument);
    cursor.setPosition(int(range.location));
    cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    if (isFinal) {
        breakUndoCoalescing();
        cursor.insertText(text);
        breakUndoCoalescing();
        return;
    }
    const QScopedValueRollback recording(textDocument->undoRecording().isEnabled, false);
    const QScopedValueRollback putting(isPuttingPartialDictation, true);
    cursor.insertText(text);
    liveDictation = text.isEmpty() ? std::nullopt : std::optional(TextRange{range.location, text.size()});
    liveDictationText = text;
    // The pale look is painted over the text on every page, so no restyle of its line takes it away while it
    // is live.
    textDocument->noteLiveDictationChanged(liveDictation ? this : nullptr);
}

void ScriptTextView::dropLiveDictation()
{
    if (!liveDictation)
        return;
    putDictatedText(QString(), *liveDictation, false);
    emit liveDictationEnded();
}

void ScriptTextView::undoStep()
{
    runHistoryStep(&QUndoStack::undo);
}

void ScriptTextView::redoStep()
{
    runHistoryStep(&QUndoStack::redo);
}

void ScriptTextView::runHistoryStep(void (QUndoStack::*step)())
{
    if (beforeHistoryStep)
        beforeHistoryStep();
    dropLiveDictation();
    dismissCandidates();
    const QScopedValueRollback stepping(textDocument->undoRecording().steppingView, this);
    if (DocumentUndoStack* history = undoStack())
        (history->*step)();
    breakUndoCoalescing();
}

}
