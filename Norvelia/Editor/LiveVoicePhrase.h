#pragma once

#include "Kestrine/Foundation/TextRange.h"
#include "Kestrine/Voice/VoiceSlot.h"

#include <QString>

#include <optional>

namespace Norvelia {

class EditorVoiceSlots;
class ScriptTextView;

// The phrase being dictated, live in an editor's text: the separator put before it, what was heard of it
// and whether it continues the last character's speech; and the changes voice writing makes to the text
// and the caret. Each of those runs with isUpdatingText set, so that voice writing tells its own changes
// from the author's. Main thread only.
class LiveVoicePhrase {
public:
    LiveVoicePhrase(ScriptTextView& view, const EditorVoiceSlots& voiceSlots);

    bool isUpdatingText() const { return isUpdating; }
    const QString& spokenText() const { return spoken; }
    void setSpokenText(const QString& text) { spoken = text; }

    // A phrase begins at the caret, with the separator the text before it needs and nothing heard yet;
    // answers the caret.
    qsizetype beginAtCaret(bool continuingSameCharacter);
    // The markup that opens the phrase in the slot before anything is heard.
    QString opening(const Kestrine::VoiceSlot& slot) const;
    // The phrase's markup for what was heard, as partial or final text of the slot.
    QString formatted(const QString& spokenText, const Kestrine::VoiceSlot& slot, bool isFinal) const;
    // Replaces the range by `text` as partial or final dictated text; the live range that results, if any.
    std::optional<Kestrine::TextRange> replace(const QString& text, Kestrine::TextRange range, bool isFinal);
    // Puts the final phrase in place of the live text as one undo step, and ends the phrase.
    void commit(const QString& formattedText, Kestrine::TextRange live);
    // Ends the phrase; the text stays as it is.
    void clear();

    // Puts the sentence mark that the line before the caret lacks, as one undo step.
    void insertTrailingPunctuation();
    void setCaret(qsizetype position);
    // Gives the view the focus, keeping the author's place.
    void focusTextView();

private:
    ScriptTextView& view;
    const EditorVoiceSlots& voiceSlots;
    QString leadingSeparator;
    QString spoken;
    bool isContinuingSameCharacter = false;
    bool isUpdating = false;
};

}
