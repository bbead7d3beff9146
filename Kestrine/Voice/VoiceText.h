#pragma once

#include <QList>
#include <QStringView>

namespace Kestrine {

// Text primitives of voice writing. A character is a user-perceived character (grapheme cluster); a
// Chinese ideograph is a character that is exactly one scalar in U+4E00 to U+9FFF, so one UTF-16 unit.
namespace VoiceText {

constexpr bool isIdeographUnit(char16_t unit)
{
    return unit >= 0x4E00 && unit <= 0x9FFF;
}

// The Unicode scalar that starts at `position` and its length in UTF-16 units; a lone surrogate reads as
// U+FFFD of one unit.
struct Scalar {
    char32_t value;
    qsizetype length;
};
Scalar scalarAt(QStringView text, qsizetype position);

qsizetype characterCount(QStringView text);

// The UTF-16 start of every character in order, followed by the text's length.
QList<qsizetype> characterStarts(QStringView text);

// Whether a character that is a Chinese ideograph starts at `position`.
bool isIdeographAt(QStringView text, qsizetype position);

bool containsIdeograph(QStringView text);

// Whether the text is not empty and every character of it is a Chinese ideograph.
bool isAllIdeographs(QStringView text);

// Whether the last character of the text is one of `marks`, a list of one-unit characters.
bool endsWithMarkOf(QStringView text, QStringView marks);

}

}
