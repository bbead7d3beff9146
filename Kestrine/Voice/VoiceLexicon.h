#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace Kestrine {

// The text repairs between a speech recognizer and the manuscript: hint words for the recognizer,
// Chinese punctuation rebuilt by rule and from the pauses between recognized segments, the sentence mark
// for a line the author leaves, placeholder character names, and character names the recognizer spelled
// by sound. Pure functions of their arguments; any thread may call them.
//
// A character is a user-perceived character; counts of characters count those. A Chinese ideograph is a
// character that is one scalar in U+4E00 to U+9FFF. Trimming removes white space and line breaks.
namespace VoiceLexicon {

// One piece of a recognizer's result with its place in the audio, in seconds from the start.
struct RecognizedSegment {
    QString text;
    double timestamp = 0;
    double duration = 0;
};

// Where to insert which sentence mark, as a UTF-16 offset.
struct PunctuationInsertion {
    qsizetype location = 0;
    QString punctuation;

    friend bool operator==(const PunctuationInsertion&, const PunctuationInsertion&) = default;
};

// The 17 screenplay words the recognizer is told to expect.
const QStringList& screenplayTerms();

// Whether the name stands for no real character: blank, "人物", or "角色" followed by at most two ASCII
// letters or digits.
bool isPlaceholderCharacterName(QStringView name);

// The recognizer's hint words: the given names trimmed, of at least two characters and no placeholder,
// then the screenplay terms when asked; each text once.
QStringList contextualStrings(const QStringList& characters, bool includeSceneTerms);

// The last sentence of the text: the last non-empty piece between "。", "？", "！", "；" and line feeds;
// the whole text when there is none.
QString lastSentence(QStringView text);

// The mark that ends the sentence: "？" for a question, "！" for an exclamation, else "。".
QString sentenceEndMark(QStringView sentence);

// The trimmed text with Chinese punctuation: ASCII "?", "!", "," and ";" made full width, one comma before
// a conjunction of a long phrase without marks, and with `finalize` the sentence mark at the end. A text
// without Chinese ideographs comes back trimmed and otherwise unchanged.
QString punctuateChinese(QStringView text, bool finalize);

// The segments joined with a sentence mark after a long pause and a comma after a shorter one, then
// punctuated; or the recognizer's own text punctuated, when it already holds a mark or there are fewer
// than two segments.
QString reconstructWithPauses(const QList<RecognizedSegment>& segments, QStringView fallbackFormatted,
    bool finalize);

// The sentence mark to add at the end of the last non-blank text before `beforeUtf16`, or none when that
// line already ends with a mark, holds no ideograph or is a markup line that takes none.
std::optional<PunctuationInsertion> trailingPunctuationInsertion(QStringView text, qsizetype beforeUtf16);

// The text with every run of ideographs that sounds like one of the names (same syllables, tones aside)
// replaced by the name, longer names first. The length in characters and in UTF-16 units never changes.
QString normalizePresetCharacters(QStringView text, const QStringList& presetCharacters);

}

}
