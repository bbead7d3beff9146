#include "Norvelia/View/ScriptViewEditing.h"

#include "Kestrine/Editing/ScriptEditing.h"
#include "Kestrine/Editing/TextDifferences.h"
#include "Norvelia/View/ScriptTextView.h"
#include "Norvelia/View/TextReplacementCommand.h"

#include <QScopedValueRollback>

#include <algorithm>

using namespace Kestrine;

namespace Norvelia {

namespace {

// Replacements longer than this (characters removed and inserted) are made by loading the whole text again,
// a head at a time as at opening: Qt takes megabytes into a document far slower than the eye waits, in one
// event.
constexpr qsizetype longestReplacedInPlace = 1 << 16;
// Past this many replacements made together, they too are made by a load: each one moves the text after it,
// which in a manuscript of megabytes costs what a key does.
constexpr qsizetype mostReplacedInPlace = 32;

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
    // Only the lines that differ are replaced, so the caret and what stays around it keep their places.
    const TextReplacements replacements = textDifferences(view.toRawText(), lines);
    if (replacements.isEmpty())
        return true;
    const TextRange followed = followedSelection(view.selectionRange(), replacements);
    view.dismissCandidates();
    view.breakUndoCoalescing();
    // The replacements record nothing: the step is pushed as the edits they stand for.
    if (DocumentUndoStack* history = view.undoStack())
        history->push(new TextReplacementCommand(*history, view, replacements));
    if (isLoadDue(replacements))
        loadWholeText(view, lines, followed, replacements.front().position);
    else
        replaceInPlace(view, replacements, followed);
    view.breakUndoCoalescing();
    return true;
}

bool ScriptViewEditing::isLoadDue(const TextReplacements& replacements) const
{
    return replacedLength(replacements) > longestReplacedInPlace || replacements.size() > mostReplacedInPlace
        || replacements.back().removedRange().end() > view.scriptDocument()->textLength();
}

void ScriptViewEditing::replaceInPlace(ScriptTextView& target, const TextReplacements& replacements,
                                       TextRange selection)
{
    ScriptTextDocument& document = *view.scriptDocument();
    {
        const QScopedValueRollback recording(document.undoRecording().isEnabled, false);
        const QScopedValueRollback held(view.isEditReportHeld, replacements.size() > 1);
        QTextCursor cursor(&document);
        // From the last: the ranges before it are still where they were.
        for (auto replacement = replacements.crbegin(); replacement != replacements.crend(); ++replacement) {
            cursor.setPosition(int(replacement->position));
            cursor.setPosition(int(replacement->removedRange().end()), QTextCursor::KeepAnchor);
            cursor.insertText(replacement->inserted);
        }
    }
    if (replacements.size() > 1)
        reportAsOneEdit(replacements);
    target.selectRange(selection);
    target.ensureCursorVisible();
}

void ScriptViewEditing::reportAsOneEdit(const TextReplacements& replacements)
{
    const qsizetype from = replacements.front().position;
    const qsizetype removed = replacements.back().removedRange().end() - from;
    qsizetype added = removed;
    for (const TextReplacement& replacement : replacements)
        added += replacement.inserted.size() - replacement.removed.size();
    emit view.charactersEdited(from, removed, added);
}

void ScriptViewEditing::loadWholeText(ScriptTextView& target, const QString& lines, TextRange selection,
                                      qsizetype firstChange)
{
    // The caret's line stays where it stood on screen.
    const int caretTop = target.cursorRect().top();
    target.dismissCandidates();
    const ScriptTextDocument& document = *view.scriptDocument();
    // Far down in a long text, the caret's line would take seconds to load at once: the text is shown from
    // its first change, and the caret waits for its line.
    const bool isCaretShown = document.isLoadedAtOnceThrough(selection.location, lines.size());
    const qsizetype shownFrom = isCaretShown ? selection.location
        : document.isLoadedAtOnceThrough(firstChange, lines.size()) ? firstChange
                                                                     : 0;
    view.setRawText(lines, shownFrom);
    target.selectRange({shownFrom, 0});
    target.holdCaretLineAt(caretTop);
    if (isCaretShown && selection.length == 0)
        return;
    target.runWithTextThrough(selection.end(), [&target, selection, caretTop, isCaretShown] {
        target.selectRange(selection);
        if (!isCaretShown)
            target.holdCaretLineAt(caretTop);
    });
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
    const TextReplacements replacements {{range.location, view.toRawText().mid(range.location, range.length), text}};
    if (isLoadDue(replacements)) {
        // The caret stays where the author has it: the step's own selection may span megabytes.
        replaceRecorded(replacements);
        return;
    }
    ScriptTextView* stepping = document.undoRecording().steppingView;
    replaceInPlace(stepping ? *stepping : view, replacements, selection);
}

void ScriptViewEditing::replaceRecorded(const TextReplacements& replacements)
{
    view.dictation.drop();
    ScriptTextDocument& document = *view.scriptDocument();
    if (replacements.isEmpty() || replacements.back().removedRange().end() > document.wholeTextLength())
        return;
    ScriptTextView* stepping = document.undoRecording().steppingView;
    ScriptTextView& target = stepping ? *stepping : view;
    const TextRange selection = followedSelection(target.selectionRange(), replacements);
    if (!isLoadDue(replacements)) {
        replaceInPlace(target, replacements, selection);
        return;
    }
    loadWholeText(target, replacedText(view.toRawText(), replacements), selection, replacements.front().position);
    // A load is no edit of the view's text: the window still has to hand this one on.
    reportAsOneEdit(replacements);
}

}
