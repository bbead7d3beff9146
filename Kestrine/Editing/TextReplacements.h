#pragma once

#include "Kestrine/Foundation/TextRange.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace Kestrine {

// `removed` at `position` of a text became `inserted`.
struct TextReplacement {
    qsizetype position = 0;
    QString removed;
    QString inserted;

    TextRange removedRange() const { return {position, removed.size()}; }
    friend bool operator==(const TextReplacement&, const TextReplacement&) = default;
};

// Replacements made together: in order of position and apart, each position in the text before any of them.
using TextReplacements = QList<TextReplacement>;

// Where `position` goes when one range becomes `insertedLength` characters: before the range it stays, after
// it it moves with the text, within it it stays as far in as the new text reaches.
qsizetype followedPosition(qsizetype position, TextRange changed, qsizetype insertedLength);
// Where `position` goes through every one of `replacements`.
qsizetype followedPosition(qsizetype position, const TextReplacements& replacements);
TextRange followedSelection(TextRange selection, const TextReplacements& replacements);

// The replacements that take the text they made back to the one before, each position in the text after.
TextReplacements undoneReplacements(const TextReplacements& replacements);
// `text` with every one of `replacements` made.
QString replacedText(QStringView text, const TextReplacements& replacements);
// The characters removed and inserted by them all.
qsizetype replacedLength(const TextReplacements& replacements);

}
