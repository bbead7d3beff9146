#include "Norvelia/View/ScriptViewEditing.h"

#include "Kestrine/Editing/ScriptEditing.h"
#include "Norvelia/View/ScriptTextView.h"
#include "Norvelia/View/TextReplacementCommand.h"

#include <QScopedValueRollback>

#include <algorithm>

using namespace Kestrine;

namespace Norvelia {

namespace {

// A replacement longer than this (characters removed and inserted) is made by loading the whole text again,
// a head at a time as at opening: Qt takes megabytes into a document far slower than the eye waits, in one
// event.
constexpr qsizetype longestReplacedInPlace = 1 << 16;

// The range of `old` that differs from `lines`, never between the halves of a surrogate pair.
TextRange differingRange(QStringView old, QStringView lines)
{
    const qsizetype shorter = std::min(old.size(), lines.size());
    qsizetype head = std::mismatch(old.begin(), old.begin() + shorter, lines.begin()).first - old.begin();
    qsizetype tail = std::mismatch(old.rbegin(), old.rbegin() + (shorter - head), lines.rbegin()).first - old.rbegin();
    if (head > 0 && old[head - 1].isHighSurrogate())
        --head;
    if (tail > 0 && old[old.size() - tail].isLowSurrogate())
        --tail;
    return TextRange {head, old.size() - head - tail};
}

// Where a position goes when `changed` becomes `insertedLength` characters: before the change it stays, after
// it it moves with the text, within it it stays as far in as the new text reaches.
qsizetype followedPosition(qsizetype position, TextRange changed, qsizetype insertedLength)
{
    if (position <= changed.location)
        return position;
    if (position >= changed.end())
        return position - changed.length + insertedLength;
    return std::min(position, changed.location + insertedLength);
}

TextRange followedSelection(TextRange selection, TextRange changed, qsizetype insertedLength)
{
    const qsizetype start = followedPosition(selection.location, changed, insertedLength);
    return {start, followedPosition(selection.end(), changed, insertedLength) - start};
}

}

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
    if (view.isReadOnly())
        return false;
    const QString lines = ScriptTextDocument::withPlainLineBreaks(text);
    TextRange changed;
    QString removed;
    // The view's text is let go before the edit: held while it is made, the text would be copied whole.
    {
        const QString old = view.toRawText();
        // Only the part that differs is replaced, so the caret and what stays around it keep their places.
        changed = differingRange(old, lines);
        if (isLoadDue(changed, lines.size() - (old.size() - changed.length)))
            removed = old.mid(changed.location, changed.length);
    }
    const qsizetype insertedLength = lines.size() - (view.scriptDocument()->wholeTextLength() - changed.length);
    if (changed.length == 0 && insertedLength == 0)
        return true;
    const TextRange followed = followedSelection(view.selectionRange(), changed, insertedLength);
    if (!isLoadDue(changed, insertedLength)) {
        apply({changed, lines.mid(changed.location, insertedLength), followed});
        return true;
    }
    // A load records nothing: the step is pushed as the edit would have been.
    view.breakUndoCoalescing();
    if (DocumentUndoStack* history = view.undoStack()) {
        history->push(new TextReplacementCommand(*history, view, changed.location, removed,
                                                 lines.mid(changed.location, insertedLength), false, true));
    }
    loadWholeText(view, lines, followed);
    view.breakUndoCoalescing();
    return true;
}

bool ScriptViewEditing::isLoadDue(TextRange range, qsizetype insertedLength) const
{
    return range.length + insertedLength > longestReplacedInPlace || range.end() > view.scriptDocument()->textLength();
}

void ScriptViewEditing::loadWholeText(ScriptTextView& target, const QString& lines, TextRange selection)
{
    // The caret's line stays where it stood on screen.
    const int caretTop = target.cursorRect().top();
    target.dismissCandidates();
    view.setRawText(lines, selection.location);
    target.selectRange({selection.location, 0});
    target.holdCaretLineAt(caretTop);
    if (selection.length > 0)
        target.runWithTextThrough(selection.end(), [&target, selection] { target.selectRange(selection); });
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
    if (range.end() > document.wholeTextLength())
        return;
    ScriptTextView* stepping = document.undoRecording().steppingView;
    ScriptTextView& target = stepping ? *stepping : view;
    if (isLoadDue(range, text.size())) {
        QString whole = view.toRawText();
        whole.replace(range.location, range.length, text);
        // The caret stays where the author has it: the step's own selection may span megabytes.
        loadWholeText(target, whole, followedSelection(target.selectionRange(), range, text.size()));
        // A load is no edit of the view's text: the window still has to hand this one on.
        emit view.charactersEdited(range.location, range.length, text.size());
        return;
    }
    const QScopedValueRollback recording(document.undoRecording().isEnabled, false);
    QTextCursor cursor(&document);
    cursor.setPosition(int(range.location));
    cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    cursor.insertText(text);
    target.selectRange(selection);
    target.ensureCursorVisible();
}

}
