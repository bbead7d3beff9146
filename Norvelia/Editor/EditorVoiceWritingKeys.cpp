/*
 * Sorts a key press in voice writing by a fixed order of tests: modifiers, then auto-repeat, then
 * the named keys, and last the keys that may choose a slot.
 */
#include "Norvelia/Editor/EditorVoiceWritingKeys.h"

#include <QKeyEvent>

namespace Norvelia {

VoiceKeyRoute voiceKeyRoute(int key, Qt::KeyboardModifiers modifiers, bool isAutoRepeat, const QString& text)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    // Tested after the modifiers, so a held Ctrl+key still repeats in the view.
    if (isAutoRepeat)
        return {VoiceKeyAction::swallowed, {}};
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return {VoiceKeyAction::newParagraph, {}};
    // Shift+Tab arrives as Backtab.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return {VoiceKeyAction::configureSlots, {}};
    case Qt::Key_Space:
        return {VoiceKeyAction::togglePause, {}};
    case Qt::Key_Backspace:
        return {VoiceKeyAction::deleteBackward, {}};
    case Qt::Key_Escape:
        return {VoiceKeyAction::exitVoiceWriting, {}};
    default:
        break;
    }
    // Qt's codes for these keys equal the uppercase character, so "a" and "A" both give "A".
    const bool isLetterOrDigit = (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
    const QString character = isLetterOrDigit ? QString(QChar(key)) : text;
    // Keys that type nothing, such as Shift alone, go to the view.
    if (character.isEmpty())
        return {};
    return {VoiceKeyAction::chooseSlot, character};
}

VoiceKeyRoute voiceKeyRoute(const QKeyEvent& event)
{
    return voiceKeyRoute(event.key(), event.modifiers(), event.isAutoRepeat(), event.text());
}

}
