/*
 * Carries one dictated phrase from its start at the caret to its final text in the view.
 * beginAtCaret must come first, because opening and formatted put the separator and the
 * continuation flag it stores into the markup they build. The caller hands that markup to replace
 * while the phrase is live, and to commit at the end, which also resets the phrase. Code that runs
 * during a replacement or a caret move made here can recognise it by isUpdatingText.
 */
#include "Norvelia/Editor/LiveVoicePhrase.h"

#include "Kestrine/Voice/VoiceLexicon.h"
#include "Kestrine/Voice/VoiceTranscriptFormatter.h"
#include "Norvelia/Editor/EditorVoiceSlots.h"
#include "Norvelia/Editor/TextRevealing.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QScopedValueRollback>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

// The view holds "\n" alone between lines; the document's own line break goes only into the file.
const QString viewLineBreak = u"\n"_s;

}

LiveVoicePhrase::LiveVoicePhrase(ScriptTextView& view, const EditorVoiceSlots& voiceSlots)
    : view(view)
    , voiceSlots(voiceSlots)
{
}

qsizetype LiveVoicePhrase::beginAtCaret(bool continuingSameCharacter)
{
    // With a selection the phrase starts at its beginning; the selected text is not removed here.
    const qsizetype caret = view.textCursor().selectionStart();
    leadingSeparator = VoiceTranscriptFormatter::leadingSeparator(view.toRawText(), caret, viewLineBreak);
    spoken.clear();
    isContinuingSameCharacter = continuingSameCharacter;
    return caret;
}

QString LiveVoicePhrase::opening(const VoiceSlot& slot) const
{
    // Empty spoken text, no context strings and a partial result leave just the markup around the
    // words.
    return leadingSeparator
        + VoiceTranscriptFormatter::format(QString(), slot, isContinuingSameCharacter, viewLineBreak, {}, false);
}

QString LiveVoicePhrase::formatted(const QString& spokenText, const VoiceSlot& slot, bool isFinal) const
{
    return leadingSeparator
        + VoiceTranscriptFormatter::format(spokenText, slot, isContinuingSameCharacter, viewLineBreak,
            voiceSlots.recognitionContextStrings(), isFinal);
}

std::optional<TextRange> LiveVoicePhrase::replace(const QString& text, TextRange range, bool isFinal)
{
    // The rollback restores the former value on every way out, an exception included, and a nested
    // call leaves the outer flag set.
    const QScopedValueRollback updating(isUpdating, true);
    return view.replaceTextForDictation(text, range, isFinal);
}

void LiveVoicePhrase::commit(const QString& formattedText, TextRange live)
{
    // The partial text goes without a step, so that the one step of the final text is all an undo removes.
    replace(QString(), live, false);
    // The live text is already gone, so the final text goes into an empty range at its old start:
    // a live range at 10 is followed by an insertion at 10 with length 0.
    replace(formattedText, TextRange {live.location, 0}, true);
    clear();
}

void LiveVoicePhrase::clear()
{
    leadingSeparator.clear();
    spoken.clear();
    isContinuingSameCharacter = false;
}

void LiveVoicePhrase::insertTrailingPunctuation()
{
    const qsizetype caret = view.textCursor().position();
    const std::optional<VoiceLexicon::PunctuationInsertion> insertion
        = VoiceLexicon::trailingPunctuationInsertion(view.toRawText(), caret);
    if (!insertion)
        return;
    // If the view reports no resulting range, the caret is left alone.
    if (!replace(insertion->punctuation, TextRange {insertion->location, 0}, true))
        return;
    // The mark goes in before the caret, which therefore shifts by the mark's length: from 20 to
    // 21 for a single character.
    const qsizetype target = caret + insertion->punctuation.size();
    if (view.scriptDocument()->textLength() >= target)
        setCaret(target);
}

void LiveVoicePhrase::setCaret(qsizetype position)
{
    const QScopedValueRollback updating(isUpdating, true);
    TextRevealing::placeCaret(view, position);
}

void LiveVoicePhrase::focusTextView()
{
    // Taking the focus may move the caret; the author's place stays.
    const QTextCursor noted = view.textCursor();
    view.setFocus();
    // The noted place is put back only if it still lies within the text and the caret did move.
    if (noted.position() <= view.scriptDocument()->textLength() && view.textCursor() != noted) {
        const QScopedValueRollback updating(isUpdating, true);
        view.setTextCursor(noted);
    }
}

}
