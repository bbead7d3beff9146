#include "Norvelia/View/ScriptViewEditing.h"

#include "Kestrine/Editing/ScriptEditing.h"
#include "Norvelia/View/ScriptTextView.h"
#include "Norvelia/View/TextReplacementCommand.h"

#include <QScopedValueRollback>

#include <algorithm>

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

bool ScriptViewEditing::replaceWholeText(const QString& text)
{
    ScriptTextDocument& document = *view.scriptDocument();
    if (view.isReadOnly() || document.hasPendingText())
        return false;
    const QString lines = ScriptTextDocument::withPlainLineBreaks(text);
    // Only the part that differs is replaced, so the caret and what stays around it keep their places.
    const TextRange changed = [&] {
        const QString old = view.toRawText();
        const qsizetype shorter = std::min(old.size(), lines.size());
        qsizetype head = 0;
        while (head < shorter && old[head] == lines[head])
            ++head;
        qsizetype tail = 0;
        while (tail < shorter - head && old[old.size() - 1 - tail] == lines[lines.size() - 1 - tail])
            ++tail;
        // Never between the halves of a surrogate pair.
        if (head > 0 && old[head - 1].isHighSurrogate())
            --head;
        if (tail > 0 && old[old.size() - tail].isLowSurrogate())
            --tail;
        return TextRange {head, old.size() - head - tail};
    }();
    const qsizetype insertedLength = lines.size() - (document.textLength() - changed.length);
    if (changed.length == 0 && insertedLength == 0)
        return true;
    const TextRange selection = view.selectionRange();
    const auto follow = [&](qsizetype position) {
        if (position <= changed.location)
            return position;
        if (position >= changed.end())
            return position - changed.length + insertedLength;
        return changed.location + insertedLength;
    };
    const qsizetype start = follow(selection.location);
    apply({changed, lines.mid(changed.location, insertedLength), {start, follow(selection.end()) - start}});
    return true;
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
