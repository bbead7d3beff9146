#include "Norvelia/View/ScriptViewEditing.h"

#include "Kestrine/Editing/ScriptEditing.h"
#include "Norvelia/View/ScriptTextView.h"
#include "Norvelia/View/TextReplacementCommand.h"

#include <QScopedValueRollback>

using namespace Kestrine;

namespace Norvelia {

ScriptViewEditing::ScriptViewEditing(ScriptTextView& view)
    : view(view)
{
}

void ScriptViewEditing::apply(const TextEdit& edit)
{
    ScriptTextDocument& document = *view.scriptDocument();
    if (view.isReadOnly() || edit.range.location < 0 || edit.range.length < 0 || edit.range.end() > document.textLength())
        return;
    view.dismissCandidates();
    view.breakUndoCoalescing();
    QTextCursor cursor(&document);
    cursor.setPosition(int(edit.range.location));
    cursor.setPosition(int(edit.range.end()), QTextCursor::KeepAnchor);
    cursor.insertText(edit.replacement);
    view.selectRange(edit.selection);
    view.breakUndoCoalescing();
    view.ensureCursorVisible();
}

// The edit is worked out in a statement of its own: the copy of the text read for it must be let go before
// the edit is made, or making it copies the whole text.
void ScriptViewEditing::applyIfAny(const std::optional<TextEdit>& edit)
{
    if (edit)
        apply(*edit);
}

void ScriptViewEditing::toggleNote()
{
    if (view.isComposing())
        return;
    const std::optional<TextEdit> edit = ScriptEditing::toggleNote(view.toRawText(), view.selectionRange());
    applyIfAny(edit);
}

void ScriptViewEditing::toggleBold()
{
    if (view.isComposing())
        return;
    const std::optional<TextEdit> edit = ScriptEditing::bold(view.toRawText(), view.selectionRange());
    applyIfAny(edit);
}

void ScriptViewEditing::applyLineRole(LineRole role)
{
    if (view.isComposing())
        return;
    const std::optional<TextEdit> edit = ScriptEditing::format(role, view.toRawText(), view.selectionRange());
    applyIfAny(edit);
}

void ScriptViewEditing::record(qsizetype position, const QString& removed, const QString& inserted)
{
    // Every edit of the text, from either page, keeps the live dictated text in place; the history records
    // the edit at the positions of the text without it.
    DictatedText::TrackedEdit edit = view.dictation.track(LiveDictationEdit::Replacement{position, removed, inserted});
    ScriptTextDocument& document = *view.scriptDocument();
    ScriptTextDocument::UndoRecording& recording = document.undoRecording();
    DocumentUndoStack* history = view.undoStack();
    // The first page records the edits of both pages, as the page that made each one said.
    if (recording.isEnabled && history && !history->isStepRunning() && !view.isSecondaryMirror()) {
        const bool startsRun = recording.isRunBroken;
        recording.isRunBroken = !recording.isTyping;
        history->push(new TextReplacementCommand(*history, view, edit.recorded.position, edit.recorded.removed,
                                                 edit.recorded.inserted, recording.isTyping, startsRun));
    }
    if (edit.hasEndedLive) {
        document.noteLiveDictationChanged(nullptr);
        emit view.liveDictationEnded();
    }
}

void ScriptViewEditing::runStep(void (QUndoStack::*step)())
{
    emit view.aboutToStepHistory();
    view.dictation.drop();
    view.dismissCandidates();
    const QScopedValueRollback stepping(view.scriptDocument()->undoRecording().steppingView, &view);
    if (DocumentUndoStack* history = view.undoStack())
        (history->*step)();
    view.breakUndoCoalescing();
}

void ScriptViewEditing::replaceRecorded(TextRange range, const QString& text, TextRange selection)
{
    // The step's positions do not count live dictated text.
    view.dictation.drop();
    ScriptTextDocument& document = *view.scriptDocument();
    if (range.end() > document.textLength())
        return;
    const QScopedValueRollback recording(document.undoRecording().isEnabled, false);
    QTextCursor cursor(&document);
    cursor.setPosition(int(range.location));
    cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    cursor.insertText(text);
    ScriptTextView* stepping = document.undoRecording().steppingView;
    ScriptTextView& target = stepping ? *stepping : view;
    target.selectRange(selection);
    target.ensureCursorVisible();
}

}
