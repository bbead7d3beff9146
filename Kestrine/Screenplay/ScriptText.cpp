#include "Kestrine/Screenplay/ScriptText.h"

#include <QTextBoundaryFinder>

namespace Kestrine::Screenplay {

namespace {

// Units of the grapheme-break class Other or Control: two of them side by side never join into one
// character (but for CR LF), while one of them may still join a combining mark that follows it. Covers
// ASCII and Latin-1, CJK ideographs and punctuation and the full-width forms, so the boundary search is
// needed only next to combining marks, joiners, emoji, Hangul and other scripts.
constexpr bool standsAlone(char16_t unit)
{
    return unit < 0x0300 || (unit >= 0x3000 && unit <= 0x3029) || (unit >= 0x3400 && unit <= 0x4DBF)
        || (unit >= 0x4E00 && unit <= 0x9FFF) || (unit >= 0xFF01 && unit <= 0xFF5E)
        || (unit >= 0xFFE0 && unit <= 0xFFE6);
}

}

QStringView trimmed(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimCharacter(text[start].unicode()))
        ++start;
    while (end > start && isTrimCharacter(text[end - 1].unicode()))
        --end;
    return text.sliced(start, end - start);
}

LineBounds lineBounds(QStringView text, qsizetype location)
{
    const qsizetype length = text.size();
    qsizetype start = location;
    if (start > 0 && start < length && text[start] == u'\n' && text[start - 1] == u'\r')
        --start;
    while (start > 0 && !isLineTerminator(text[start - 1].unicode()))
        --start;

    qsizetype position = start;
    while (position < length && !isLineTerminator(text[position].unicode()))
        ++position;
    const qsizetype end = position < length ? terminatorEnd(text, position) : length;
    return LineBounds{TextRange{start, end - start}, TextRange{start, position - start}};
}

bool isCharacterBoundary(QStringView text, qsizetype position)
{
    if (position <= 0 || position >= text.size())
        return true;
    const char16_t before = text[position - 1].unicode();
    const char16_t after = text[position].unicode();
    if (standsAlone(before) && standsAlone(after))
        return !(before == u'\r' && after == u'\n');
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.setPosition(position);
    return finder.isAtBoundary();
}

qsizetype firstCharacterLength(QStringView text)
{
    if (text.size() <= 1)
        return text.size();
    if (standsAlone(text[0].unicode()) && standsAlone(text[1].unicode()) && text[0] != u'\r')
        return 1;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    return finder.toNextBoundary();
}

}
