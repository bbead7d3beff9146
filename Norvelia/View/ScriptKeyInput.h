#pragma once

class QInputMethodEvent;
class QKeyEvent;
class QMimeData;

namespace Norvelia {

class ScriptTextView;

// The keys, input-method events and pasted text of a script view. Keys go first to the voice-key handler
// (while nothing is being composed), then to the completion list when it is open; in script mode Return, Tab,
// Shift+Tab and typed quick markers become single edits of the pure ScriptEditing transforms. Text an input
// method is still composing is never transformed or completed. Paste, drops and input-method commits come in
// as clean plain text. What Qt itself does with a key is recorded as typing, or as a step of its own for a
// command key.
class ScriptKeyInput {
public:
    // What a key asks of the view beyond inserting its text.
    enum class Command { none, moveUp, moveDown, newline, tab, backtab, cancel };
    static Command command(const QKeyEvent* event);

    explicit ScriptKeyInput(ScriptTextView& view);

    void keyPress(QKeyEvent* event);
    void inputMethod(QInputMethodEvent* event);
    void paste(const QMimeData* source);
    // The input method is composing text that is not yet part of the document.
    bool hasMarkedText() const;
    // Takes what the input method is composing as typed.
    void commitMarkedText();
    // The key being handled arrived while the input method was composing.
    bool isKeyFromMarkedText() const { return isFromMarkedText; }

private:
    // Return, Tab and Shift+Tab as script transforms; true when one applied.
    bool applyScriptKey(Command command);
    // A typed character: a quick marker, or typing.
    void insertTypedText(QKeyEvent* event);
    // The key, once the voice keys and the text still waiting to be appended had their turn.
    void handleKey(QKeyEvent* event);
    // Ctrl+End, Shift+Ctrl+End or Ctrl+A, once the whole text is in.
    void reachTheEnd(QKeyEvent* event);
    static bool isModifierKey(int key);
    static bool isJumpToTheEnd(const QKeyEvent* event);
    // Lets Qt handle the key; what it changes is recorded as typing.
    void typeThroughQt(QKeyEvent* event);

    ScriptTextView& view;
    bool isFromMarkedText = false;
    bool isPastingPlainText = false;
};

}
