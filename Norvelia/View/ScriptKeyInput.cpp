#include "Norvelia/View/ScriptKeyInput.h"

#include "Kestrine/Editing/ScriptEditing.h"
#include "Norvelia/View/InsertedText.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

ScriptKeyInput::ScriptKeyInput(ScriptTextView& view)
    : view(view)
{
}

ScriptKeyInput::Command ScriptKeyInput::command(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers != Qt::NoModifier)
        return Command::none;
    switch (event->key()) {
    case Qt::Key_Up:
        return event->modifiers() & Qt::ShiftModifier ? Command::none : Command::moveUp;
    case Qt::Key_Down:
        return event->modifiers() & Qt::ShiftModifier ? Command::none : Command::moveDown;
    // Shift+Return is Return: Qt would insert a line separator, which the markup has no use for.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Command::newline;
    case Qt::Key_Tab:
        return event->modifiers() & Qt::ShiftModifier ? Command::backtab : Command::tab;
    case Qt::Key_Backtab:
        return Command::backtab;
    case Qt::Key_Escape:
        return Command::cancel;
    default:
        return Command::none;
    }
}

void ScriptKeyInput::keyPress(QKeyEvent* event)
{
    const QScopedValueRollback composing(isFromMarkedText, view.hasMarkedText());
    // A key comes after a command still waiting for text, and wins over it; a modifier alone is no key yet.
    if (!isModifierKey(event->key()))
        view.waitingCommand.cancel();
    if (!isFromMarkedText && view.voiceKeyHandler && view.voiceKeyHandler(event)) {
        event->accept();
        return;
    }
    if (!isJumpToTheEnd(event) && !event->matches(QKeySequence::SelectAll)) {
        handleKey(event);
        return;
    }
    // A key that reaches the end of the text reaches the part of a long text still waiting to be appended too:
    // it acts once that is in.
    const std::shared_ptr<QKeyEvent> key(event->clone());
    view.runWithWholeText([this, key] { reachTheEnd(key.get()); });
    event->accept();
}

bool ScriptKeyInput::isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true;
    default:
        return false;
    }
}

bool ScriptKeyInput::isJumpToTheEnd(const QKeyEvent* event)
{
    return event->matches(QKeySequence::MoveToEndOfDocument) || event->matches(QKeySequence::SelectEndOfDocument);
}

void ScriptKeyInput::reachTheEnd(QKeyEvent* event)
{
    handleKey(event);
    // The end of a long text is placed on estimates of the blocks above it until they are laid out.
    if (isJumpToTheEnd(event))
        view.scrolling.holdCaretLineAt(view.cursorRect().top());
}

void ScriptKeyInput::handleKey(QKeyEvent* event)
{
    if (view.isComposing() || view.isReadOnly()) {
        view.QTextEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        event->matches(QKeySequence::Undo) ? view.undoStep() : view.redoStep();
        event->accept();
        return;
    }
    const Command key = command(event);
    if (view.completion.routeKey(key) || applyScriptKey(key)) {
        event->accept();
        return;
    }
    switch (key) {
    case Command::newline:
        // The line break the view holds; the document's own goes into the file.
        {
            const QScopedValueRollback typing(view.textDocument->undoRecording().isTyping, true);
            view.textCursor().insertText(u"\n"_s);
        }
        view.ensureCursorVisible();
        event->accept();
        return;
    case Command::backtab:
        event->accept();
        return;
    default:
        break;
    }
    const QString text = event->text();
    const bool isTextKey = !text.isEmpty() && text.front().isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (isTextKey)
        insertTypedText(event);
    else
        typeThroughQt(event);
}

bool ScriptKeyInput::applyScriptKey(Command key)
{
    const bool isTransformKey = key == Command::newline || key == Command::tab || key == Command::backtab;
    if (view.sourceMode || view.noteMode || !isTransformKey)
        return false;
    std::optional<TextEdit> edit;
    if (key == Command::newline) {
        // The index speaks for the caret's line only while nothing changed since it was applied.
        std::optional<ScriptLine> indexedLine;
        if (!view.editedRange && view.shownIndex && view.isIndexOfText(*view.shownIndex))
            indexedLine = view.shownIndex->line(view.caretPosition());
        edit = ScriptEditing::enter(view.toRawText(), view.selectionRange(), u"\n"_s, indexedLine);
    } else {
        edit = ScriptEditing::cycle(view.toRawText(), view.selectionRange(), key == Command::backtab);
    }
    // The text read for the edit is let go by now: held while the edit is made, it would be copied whole.
    if (!edit)
        return false;
    view.applyTextEdit(*edit);
    return true;
}

void ScriptKeyInput::insertTypedText(QKeyEvent* event)
{
    const QString text = event->text();
    if (!view.sourceMode && !view.noteMode && !isPastingPlainText && ScriptEditing::supportsQuickMarker(text)) {
        if (const std::optional<TextEdit> edit =
                ScriptEditing::quickMarker(text, view.toRawText(), view.selectionRange())) {
            view.applyTextEdit(*edit);
            view.updateCandidates();
            return;
        }
    }
    typeThroughQt(event);
    if (!view.noteMode)
        view.updateCandidates();
}

void ScriptKeyInput::typeThroughQt(QKeyEvent* event)
{
    ScriptTextDocument& document = *view.textDocument;
    // Keys with Ctrl are commands (cut, paste, deleting words): each a step of its own.
    const bool isTyping = !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (!isTyping)
        view.breakUndoCoalescing();
    const QScopedValueRollback typing(document.undoRecording().isTyping, isTyping);
    const int revision = document.revision();
    const int position = view.textCursor().position();
    const int anchor = view.textCursor().anchor();
    view.QTextEdit::keyPressEvent(event);
    // A key that only moves the caret or the selection (arrows, Home, Page Down) ends the run of typing, so
    // typing after moving away and back is a step of its own.
    if (document.revision() == revision
        && (view.textCursor().position() != position || view.textCursor().anchor() != anchor))
        view.breakUndoCoalescing();
}

void ScriptKeyInput::inputMethod(QInputMethodEvent* event)
{
    if (!event->preeditString().isEmpty())
        view.dismissCandidates();
    // Text the input method composes or commits comes after a command still waiting for text, and wins.
    if (!event->preeditString().isEmpty() || !event->commitString().isEmpty())
        view.waitingCommand.cancel();
    // As Qt's own caret: every event shows it, unless its caret attribute has no length.
    bool isCaretHidden = false;
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            isCaretHidden = attribute.length == 0;
    }
    view.insertionPoint.setHiddenByInputMethod(isCaretHidden);
    const QString commit = cleanInsertedText(event->commitString());
    {
        const QScopedValueRollback typing(view.textDocument->undoRecording().isTyping, true);
        if (commit != event->commitString()) {
            QInputMethodEvent cleaned(event->preeditString(), event->attributes());
            cleaned.setCommitString(commit, event->replacementStart(), event->replacementLength());
            view.QTextEdit::inputMethodEvent(&cleaned);
        } else {
            view.QTextEdit::inputMethodEvent(event);
        }
        view.insertionPoint.restart();
    }
    if (commit.isEmpty() || view.noteMode || view.hasMarkedText())
        return;
    // Completion for committed text waits for the input method to finish its turn.
    const TextRange selection = view.selectionRange();
    QTimer::singleShot(0, &view, [this, selection] {
        if (view.selectionRange() == selection)
            view.updateCandidates();
    });
}

bool ScriptKeyInput::hasMarkedText() const
{
    const QTextBlock block = view.textCursor().block();
    return block.isValid() && block.layout() && !block.layout()->preeditAreaText().isEmpty();
}

void ScriptKeyInput::commitMarkedText()
{
    if (!hasMarkedText())
        return;
    QInputMethodEvent commit;
    commit.setCommitString(view.textCursor().block().layout()->preeditAreaText());
    inputMethod(&commit);
}

void ScriptKeyInput::paste(const QMimeData* source)
{
    view.dismissCandidates();
    if (!source->hasText() || view.isReadOnly())
        return;
    const QScopedValueRollback pasting(isPastingPlainText, true);
    view.breakUndoCoalescing();
    QTextCursor cursor = view.textCursor();
    cursor.insertText(cleanInsertedText(source->text()));
    view.setTextCursor(cursor);
    view.breakUndoCoalescing();
    view.ensureCursorVisible();
}

}
