#pragma once

#include <QString>

class QKeyEvent;

namespace Norvelia {

// What a key pressed in voice writing does. Keys with Ctrl, Alt or Meta are typed (or are shortcuts) as
// usual; Shift does not count, so Shift+A still chooses slot A. A held key's repeats are swallowed.
enum class VoiceKeyAction {
    // Not voice writing's: the view handles it.
    passed,
    // A repeat of a held key: nothing happens.
    swallowed,
    // Return or Enter: a new paragraph in the active slot.
    newParagraph,
    // Tab: the slot configuration.
    configureSlots,
    // Space: pause or resume listening.
    togglePause,
    // Backspace: drop the live text, or undo.
    deleteBackward,
    // Escape: leave voice writing.
    exitVoiceWriting,
    // Any other key: the slot whose key this is, if there is one.
    chooseSlot,
};

struct VoiceKeyRoute {
    VoiceKeyAction action = VoiceKeyAction::passed;
    // For chooseSlot: the key's character, not yet normalised.
    QString slotKey;

    friend bool operator==(const VoiceKeyRoute&, const VoiceKeyRoute&) = default;
};

// The route of a key: its Qt key code, modifiers, whether it repeats a held key and the text it types.
// A letter or digit key counts as its own character whatever Shift does to its text.
VoiceKeyRoute voiceKeyRoute(int key, Qt::KeyboardModifiers modifiers, bool isAutoRepeat, const QString& text);
VoiceKeyRoute voiceKeyRoute(const QKeyEvent& event);

}
