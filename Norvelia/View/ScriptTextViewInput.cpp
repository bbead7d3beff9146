// Keys, input methods, paste and drops, transforms, dictated text and the undo history of the script view.

#include "Norvelia/View/ScriptTextView.h"

#include "Kestrine/Editing/ScriptEditing.h"
#include "Norvelia/View/InsertedText.h"
#include "Norvelia/View/LiveDictationEdit.h"
#include "Norvelia/View/SuggestionList.h"
#include "Norvelia/View/TextReplacementCommand.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

// Only Ctrl, Alt and Meta rule a key out here. Shift with Up or Down gives none, which leaves
// extending the selection to Qt.
ScriptTextView::KeyCommand ScriptTextView::keyCommand(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers != Qt::NoModifier)
        return KeyCommand::none;
    switch (event->key()) {
    case Qt::Key_Up:
        return event->modifiers() & Qt::ShiftModifier ? KeyCommand::none : KeyCommand::moveUp;
    case Qt::Key_Down:
        return event->modifiers() & Qt::ShiftModifier ? KeyCommand::none : KeyCommand::moveDown;
    // Shift+Return is Return: Qt would insert a line separator, which the markup has no use for.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KeyCommand::newline;
    case Qt::Key_Tab:
        // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift held; both end up as
        // backtab.
        return event->modifiers() & Qt::ShiftModifier ? KeyCommand::backtab : KeyCommand::tab;
    case Qt::Key_Backtab:
        return KeyCommand::backtab;
    case Qt::Key_Escape:
        return KeyCommand::cancel;
    default:
        return KeyCommand::none;
    }
}

void ScriptTextView::keyPressEvent(QKeyEvent* event)
{
    // Taken before the key is handled, because handling it can end the marked text; the flag then
    // holds until this method returns.
    const QScopedValueRollback composing(isKeyFromMarkedText, hasMarkedText());
    if (!isKeyFromMarkedText && voiceKeyHandler && voiceKeyHandler(event)) {
        event->accept();
        return;
    }
    // A key that reaches the end of the text reaches the part of a long text still waiting to be appended too.
    if (event->matches(QKeySequence::SelectAll) || event->matches(QKeySequence::MoveToEndOfDocument)
        || event->matches(QKeySequence::SelectEndOfDocument))
        showWholeText();
    // Past this point a key may edit the text. While composing or read-only, Qt gets the key
    // unchanged, without the list, the script transforms or this view's undo steps.
    if (isComposing() || isReadOnly()) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    // Undo goes through the view's own steps, which first take away live dictated text and the
    // completion list.
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        event->matches(QKeySequence::Undo) ? undoStep() : redoStep();
        event->accept();
        return;
    }
    const KeyCommand command = keyCommand(event);
    // The order matters: with the list open, Return accepts a suggestion, and the script transform
    // is not even asked.
    if (routeKeyToCandidates(command) || applyScriptKey(command)) {
        event->accept();
        return;
    }
    switch (command) {
    case KeyCommand::newline:
        // The line break the view holds; the document's own goes into the file.
        {
            const QScopedValueRollback typing(textDocument->undoRecording().isTyping, true);
            textCursor().insertText(u"\n"_s);
        }
        ensureCursorVisible();
        event->accept();
        return;
    // A backtab that no transform took is swallowed, so it neither edits the text nor moves the
    // focus.
    case KeyCommand::backtab:
        event->accept();
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Backspace, Delete and Tab carry control characters, which are not printable. They go
    // straight to Qt and open no new list.
    const bool isTextKey = !text.isEmpty() && text.front().isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (isTextKey)
        insertTypedText(event);
    else
        typeThroughQt(event);
}

// Returns whether the list used up the key. Any key it has no use for closes the list and returns
// false, so the same key still does its normal work.
bool ScriptTextView::routeKeyToCandidates(KeyCommand command)
{
    if (!suggestionBox)
        return false;
    const int count = int(suggestionBox->items().size());
    switch (command) {
    case KeyCommand::moveDown:
        // The selection wraps round: with 3 items, down from 2 gives (2 + 1 + 3) % 3 = 0, and up
        // from 0 gives (0 - 1 + 3) % 3 = 2. Adding count keeps the remainder from going negative.
        suggestionBox->setCurrent((suggestionBox->current() + 1 + count) % count);
        return true;
    case KeyCommand::moveUp:
        suggestionBox->setCurrent((suggestionBox->current() - 1 + count) % count);
        return true;
    case KeyCommand::newline:
    case KeyCommand::tab:
        acceptCandidate(suggestionBox->current());
        return true;
    case KeyCommand::cancel:
        dismissCandidates();
        return true;
    default:
        dismissCandidates();
        return false;
    }
}

// Returns false when there is no transform for the key at this place, and keyPressEvent then gives
// it its plain meaning.
bool ScriptTextView::applyScriptKey(KeyCommand command)
{
    const bool isTransformKey =
        command == KeyCommand::newline || command == KeyCommand::tab || command == KeyCommand::backtab;
    if (sourceMode || noteMode || !isTransformKey)
        return false;
    const QString text = toRawText();
    std::optional<TextEdit> edit;
    if (command == KeyCommand::newline) {
        // The index speaks for the caret's line only while nothing changed since it was applied.
        std::optional<ScriptLine> indexedLine;
        if (!editedRange && shownIndex && isIndexOfText(*shownIndex))
            indexedLine = shownIndex->line(caretPosition());
        edit = ScriptEditing::enter(text, selectionRange(), u"\n"_s, indexedLine);
    } else {
        edit = ScriptEditing::cycle(text, selectionRange(), command == KeyCommand::backtab);
    }
    if (!edit)
        return false;
    applyTextEdit(*edit);
    return true;
}

void ScriptTextView::insertTypedText(QKeyEvent* event)
{
    const QString text = event->text();
    // The marker edit replaces the keystroke, so Qt must not see the key as well. The key's text
    // is tested first, so a key that cannot start a marker does not cost a call to toRawText().
    if (!sourceMode && !noteMode && !isPastingPlainText && ScriptEditing::supportsQuickMarker(text)) {
        if (const std::optional<TextEdit> edit = ScriptEditing::quickMarker(text, toRawText(), selectionRange())) {
            applyTextEdit(*edit);
            updateCandidates();
            return;
        }
    }
    typeThroughQt(event);
    if (!noteMode)
        updateCandidates();
}

void ScriptTextView::typeThroughQt(QKeyEvent* event)
{
    // Keys with Ctrl are commands (cut, paste, deleting words): each a step of its own.
    const bool isTyping = !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (!isTyping)
        breakUndoCoalescing();
    const QScopedValueRollback typing(textDocument->undoRecording().isTyping, isTyping);
    // The revision tells an edit from a mere move: if it is the same after the key but the caret
    // or anchor differs, the key just moved.
    const int revision = textDocument->revision();
    const int position = textCursor().position();
    const int anchor = textCursor().anchor();
    QTextEdit::keyPressEvent(event);
    // A key that only moves the caret or the selection (arrows, Home, Page Down) ends the run of typing, so
    // typing after moving away and back is a step of its own.
    if (textDocument->revision() == revision
        && (textCursor().position() != position || textCursor().anchor() != anchor))
        breakUndoCoalescing();
}

void ScriptTextView::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->preeditString().isEmpty())
        dismissCandidates();
    // As Qt's own caret: every event shows it, unless its caret attribute has no length.
    isInsertionPointHiddenByInputMethod = false;
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            isInsertionPointHiddenByInputMethod = attribute.length == 0;
    }
    const QString commit = cleanInsertedText(event->commitString());
    const QScopedValueRollback typing(textDocument->undoRecording().isTyping, true);
    // The event's commit string is replaced by its cleaned form, so a new event has to carry over
    // the preedit text, the attributes and the range to replace.
    if (commit != event->commitString()) {
        QInputMethodEvent cleaned(event->preeditString(), event->attributes());
        cleaned.setCommitString(commit, event->replacementStart(), event->replacementLength());
        QTextEdit::inputMethodEvent(&cleaned);
    } else {
        QTextEdit::inputMethodEvent(event);
    }
    restartInsertionPoint();
    if (commit.isEmpty() || noteMode || hasMarkedText())
        return;
    // Completion for committed text waits for the input method to finish its turn.
    const TextRange selection = selectionRange();
    // With this view as its context, the call is dropped if the view is destroyed first. If the
    // selection has changed by then, no list opens for the outdated place.
    QTimer::singleShot(0, this, [this, selection] {
        if (selectionRange() == selection)
            updateCandidates();
    });
}

bool ScriptTextView::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText();
}

void ScriptTextView::insertFromMimeData(const QMimeData* source)
{
    dismissCandidates();
    if (!source->hasText() || isReadOnly())
        return;
    const QScopedValueRollback pasting(isPastingPlainText, true);
    // A break before and after makes the paste a step of its own, joined neither to the typing
    // before it nor to the typing after it.
    breakUndoCoalescing();
    QTextCursor cursor = textCursor();
    cursor.insertText(cleanInsertedText(source->text()));
    // textCursor() returned a copy, so the view's caret moves behind the pasted text only when the
    // copy is set back.
    setTextCursor(cursor);
    breakUndoCoalescing();
    ensureCursorVisible();
}

void ScriptTextView::mousePressEvent(QMouseEvent* event)
{
    dismissCandidates();
    // A click ends the run of typing even if the caret lands where it already was.
    breakUndoCoalescing();
    QTextEdit::mousePressEvent(event);
}

void ScriptTextView::focusOutEvent(QFocusEvent* event)
{
    dismissCandidates();
    QTextEdit::focusOutEvent(event);
    caretBlink.stop();
}

// The common way in for transforms, markers and accepted suggestions. An edit whose range does not
// lie within the current text is refused whole. The selection counts in the text after the
// replacement, so it is set last, and the two breaks make the edit one undo step.
void ScriptTextView::applyTextEdit(const TextEdit& edit)
{
    if (isReadOnly() || edit.range.location < 0 || edit.range.length < 0
        || edit.range.end() > textDocument->textLength())
        return;
    dismissCandidates();
    breakUndoCoalescing();
    QTextCursor cursor(textDocument);
    cursor.setPosition(int(edit.range.location));
    cursor.setPosition(int(edit.range.end()), QTextCursor::KeepAnchor);
    cursor.insertText(edit.replacement);
    selectRange(edit.selection);
    breakUndoCoalescing();
    ensureCursorVisible();
}

// An empty edit means the command has nothing to change at this selection, and the text and
// history stay untouched.
void ScriptTextView::applyEditCommand(const std::optional<TextEdit>& edit)
{
    if (edit)
        applyTextEdit(*edit);
}

void ScriptTextView::toggleNote()
{
    if (!isComposing())
        applyEditCommand(ScriptEditing::toggleNote(toRawText(), selectionRange()));
}

void ScriptTextView::toggleBold()
{
    if (!isComposing())
        applyEditCommand(ScriptEditing::bold(toRawText(), selectionRange()));
}

void ScriptTextView::applyLineRole(LineRole role)
{
    if (!isComposing())
        applyEditCommand(ScriptEditing::format(role, toRawText(), selectionRange()));
}

void ScriptTextView::recordReplacement(qsizetype position, const QString& removed, const QString& inserted)
{
    // Every edit of the text, from either page, keeps the live dictated text in place; the history records
    // the edit at the positions of the text without it.
    LiveDictationEdit::Replacement edit{position, removed, inserted};
    // Remembered here and announced at the end, so listeners hear that the live text is gone after
    // the edit has been recorded.
    bool hasEndedLiveDictation = false;
    if (liveDictation && !isPuttingPartialDictation) {
        LiveDictationEdit::TrackedEdit tracked = LiveDictationEdit::trackEdit(*liveDictation, liveDictationText, edit);
        edit = std::move(tracked.recorded);
        liveDictation = tracked.live;
        if (!liveDictation) {
            liveDictationText.clear();
            hasEndedLiveDictation = true;
        }
    }
    ScriptTextDocument::UndoRecording& recording = textDocument->undoRecording();
    DocumentUndoStack* history = undoStack();
    // The first page records the edits of both pages, as the page that made each one said.
    if (recording.isEnabled && history && !history->isStepRunning() && !secondaryMirror) {
        const bool startsRun = recording.isRunBroken;
        // Typing "a" and then "b" leaves the flag false after "a", so "b" does not start a run. A
        // paste sets it to true, so the next typed letter does.
        recording.isRunBroken = !recording.isTyping;
        history->push(new TextReplacementCommand(*history, *this, edit.position, edit.removed, edit.inserted,
                                                 recording.isTyping, startsRun));
    }
    if (hasEndedLiveDictation) {
        textDocument->noteLiveDictationChanged(nullptr);
        emit liveDictationEnded();
    }
}

void ScriptTextView::replaceRecordedText(TextRange range, const QString& text, TextRange selection)
{
    // The step's positions do not count live dictated text.
    dropLiveDictation();
    // Checked after the live text is gone, because the range has to fit the text without it.
    if (range.end() > textDocument->textLength())
        return;
    // The history already holds this step, so carrying it out must not record another edit.
    const QScopedValueRollback recording(textDocument->undoRecording().isEnabled, false);
    QTextCursor cursor(textDocument);
    cursor.setPosition(int(range.location));
    cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    cursor.insertText(text);
    // The page where undo or redo was called gets the selection and scrolls to it, even if the
    // step is held by this one; outside such a call this view takes it.
    ScriptTextView* stepping = textDocument->undoRecording().steppingView;
    ScriptTextView& target = stepping ? *stepping : *this;
    target.selectRange(selection);
    target.ensureCursorVisible();
}

void ScriptTextView::selectRange(TextRange range)
{
    const int length = int(textDocument->textLength());
    QTextCursor cursor(textDocument);
    // QTextCursor ignores a position outside the text, so both ends are clamped: in a text of 10,
    // location 8 with length 5 selects 8 to 10.
    cursor.setPosition(std::clamp(int(range.location), 0, length));
    cursor.setPosition(std::clamp(int(range.end()), 0, length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

// The location is the lower end whichever way the selection was dragged, and a length of 0 is a
// plain caret. The direction is lost, so setting the range again through selectRange puts the
// caret at its end.
TextRange ScriptTextView::selectionRange() const
{
    const QTextCursor cursor = textCursor();
    return TextRange{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

}
