#pragma once

#include "Kestrine/Screenplay/ScriptLine.h"

#include <QStringView>

namespace Kestrine {

// Text primitives shared by the classifier, the index and the editing transforms: the trim set, the
// line-range rule of the editor and tests on the first and last user-perceived character of a line.
namespace Screenplay {

// Unicode White_Space: general category Z, tab, U+000A to U+000D and U+0085.
constexpr bool isWhiteSpace(char16_t unit)
{
    if (unit < 0x80)
        return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
    return unit == 0x85 || unit == 0xA0 || unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A)
        || unit == 0x2028 || unit == 0x2029 || unit == 0x202F || unit == 0x205F || unit == 0x3000;
}

// The trim set of every script rule: white space, line breaks and the byte-order mark U+FEFF.
constexpr bool isTrimCharacter(char16_t unit)
{
    return isWhiteSpace(unit) || unit == 0xFEFF;
}

constexpr bool isLineTerminator(char16_t unit)
{
    return unit == u'\n' || unit == u'\r' || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

QStringView trimmed(QStringView text);

// The line that contains `location` (0 up to the text's length inclusive). A CR LF pair is one
// terminator and is never split.
LineBounds lineBounds(QStringView text, qsizetype location);

// The end of the terminator that starts at `position` (a line terminator), CR LF taken as one.
inline qsizetype terminatorEnd(QStringView text, qsizetype position)
{
    if (text[position] == u'\r' && position + 1 < text.size() && text[position + 1] == u'\n')
        return position + 2;
    return position + 1;
}

// Calls `visit(LineBounds)` for every line of the text in order. A text that ends with a terminator has
// a final empty line at its end; the empty text has one empty line.
template <typename Visit>
void forEachLine(QStringView text, Visit&& visit)
{
    const char16_t* units = text.utf16();
    const qsizetype length = text.size();
    qsizetype start = 0;
    while (true) {
        qsizetype position = start;
        while (position < length && !isLineTerminator(units[position]))
            ++position;
        if (position == length) {
            const TextRange whole{start, length - start};
            visit(LineBounds{whole, whole});
            return;
        }
        const qsizetype end = terminatorEnd(text, position);
        visit(LineBounds{TextRange{start, end - start}, TextRange{start, position - start}});
        start = end;
    }
}

// Whether a grapheme-cluster boundary lies before `position`. Both ends of a text are boundaries.
bool isCharacterBoundary(QStringView text, qsizetype position);

// Whether the text starts (ends) with `prefix` (`suffix`) as whole user-perceived characters: a
// combining mark after a marker makes the marker part of another character.
inline bool hasCharacterPrefix(QStringView text, QStringView prefix)
{
    return text.startsWith(prefix) && isCharacterBoundary(text, prefix.size());
}

inline bool hasCharacterSuffix(QStringView text, QStringView suffix)
{
    return text.endsWith(suffix) && isCharacterBoundary(text, text.size() - suffix.size());
}

// The length in UTF-16 units of the first user-perceived character (0 for the empty text).
qsizetype firstCharacterLength(QStringView text);

}

}
