#pragma once

#include "Kestrine/Voice/VoiceSlot.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace Kestrine {

// Turns one dictated phrase into the markup of the active voice slot: a scene heading from the place and
// time that were said, an action line or a transition, a character cue with dialogue, a parenthetical, or
// a note; and says whether the inserted text needs a line break before it. Pure functions; any thread may
// call them.
namespace VoiceTranscriptFormatter {

// The markup for the phrase in the slot's role, lines joined by `newline`. Names that sound like one of
// `presetCharacters` are written as that name; dialogue, action and notes are punctuated, finally when
// `isFinal`. An empty phrase gives the slot's line opener ("! ", "+ ", "@name" and "# ", "¥ （", "// ").
// With `continuingSameCharacter` a character slot writes its dialogue without a new cue.
QString format(QStringView spoken, const VoiceSlot& slot, bool continuingSameCharacter, QStringView newline,
    const QStringList& presetCharacters, bool isFinal);

// What to put before text inserted at the UTF-16 `location`: nothing at the start of the text or after a
// line break, else `newline`.
QString leadingSeparator(QStringView text, qsizetype location, QStringView newline);

// The transition line ("【切至客厅】") of a phrase that opens with a transition word, without the
// punctuation and white space at its end; none for any other phrase.
std::optional<QString> transitionFromSpeech(QStringView text);

// The body of a scene heading ("外 街道 - 夜") from a spoken one: a leading "场景" or "场次" dropped, the
// interior taken from the start, or from an outdoor place word, else "内", and the time from the end.
QString sceneHeadingFromSpeech(QStringView text);

// Whether a phrase reads as a scene heading: it opens with an interior / exterior token or with one of
// the heading words ("内景", "室外", "场景", ...).
bool looksLikeSceneHeading(QStringView text);

}

}
