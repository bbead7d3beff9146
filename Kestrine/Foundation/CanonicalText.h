#pragma once

#include "Kestrine/Foundation/TextRange.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QTextBoundaryFinder>

#include <optional>

namespace Kestrine {

// A text to find names in as the author reads them: a composed and a decomposed spelling of the same
// characters are one name (Unicode canonical equivalence), and a match covers whole user-perceived
// characters, so "Cafe" is not found in "Cafe\u0301", whose last character is an accented e. Ranges are
// those of the original text. A text already in composed form (Chinese text, most Latin text) is searched
// as it is; any other keeps one composed copy, made once for all the names looked for in it. The text
// must outlive the object, which is meant for one thread.
class CanonicalText {
public:
    explicit CanonicalText(QStringView text, Qt::CaseSensitivity sensitivity = Qt::CaseSensitive);

    // The occurrences of `name` that start at or after `from`, in text order and without overlaps (a
    // search goes on after the end of each occurrence); none for an empty name.
    QList<TextRange> occurrences(QStringView name, qsizetype from = 0) const;
    bool contains(QStringView name) const;

private:
    // A character of the text whose composed (or case-folded) form differs from it.
    struct ChangedCharacter {
        TextRange original;
        TextRange key;
    };

    std::optional<TextRange> firstOccurrence(QStringView nameKey, qsizetype keyFrom) const;
    QString keyOf(QStringView part) const;
    bool isOwnKey(QStringView part) const;
    qsizetype keyPosition(qsizetype originalPosition) const;
    std::optional<qsizetype> originalPosition(qsizetype keyPosition) const;
    bool isCharacterBoundary(qsizetype position) const;
    QTextBoundaryFinder& characters() const;

    QStringView original;
    Qt::CaseSensitivity sensitivity;
    // The text in composed form when it is not its own key, with the characters that changed on the way.
    std::optional<QString> keyText;
    QList<ChangedCharacter> changedCharacters;
    mutable std::optional<QTextBoundaryFinder> characterFinder;
};

// The occurrences of `name` in `text` from `from` on, matched as CanonicalText matches them.
QList<TextRange> canonicalOccurrences(QStringView text, QStringView name, qsizetype from = 0);

}
