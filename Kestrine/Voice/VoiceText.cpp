/*
 * Measures dictated text in whole characters rather than UTF-16 units, working on views without
 * copying them. The character count is read off the same list of grapheme starts that callers can
 * walk, and both ideograph scans rest on one test at a single position, which asks the screenplay
 * code where characters begin and end.
 */
#include "Kestrine/Voice/VoiceText.h"

#include "Kestrine/Screenplay/ScriptText.h"

#include <QTextBoundaryFinder>

namespace Kestrine::VoiceText {

Scalar scalarAt(QStringView text, qsizetype position)
{
    const QChar unit = text[position];
    // A high surrogate at the very end of the text has no partner to read, so the length is
    // checked before looking one unit ahead.
    if (unit.isHighSurrogate() && position + 1 < text.size() && text[position + 1].isLowSurrogate())
        return Scalar{QChar::surrogateToUcs4(unit, text[position + 1]), 2};
    if (unit.isSurrogate())
        return Scalar{QChar::ReplacementCharacter, 1};
    return Scalar{unit.unicode(), 1};
}

qsizetype characterCount(QStringView text)
{
    // The list closes with the text's length, hence the minus one: "ab" gives 0, 1, 2 and so 2
    // characters, an empty text gives 0 alone and so none.
    return characterStarts(text).size() - 1;
}

QList<qsizetype> characterStarts(QStringView text)
{
    QList<qsizetype> starts;
    starts.reserve(text.size() + 1);
    starts.append(0);
    if (text.isEmpty())
        return starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    // The finder answers -1 once it is past the end, which stops the loop; the last boundary it
    // gives is the text's length.
    for (qsizetype boundary = finder.toNextBoundary(); boundary > 0; boundary = finder.toNextBoundary())
        starts.append(boundary);
    return starts;
}

bool isIdeographAt(QStringView text, qsizetype position)
{
    // Both ends must be character boundaries, so an ideograph that a combining mark extends into a
    // longer character does not count.
    return position >= 0 && position < text.size() && isIdeographUnit(text[position].unicode())
        && Screenplay::isCharacterBoundary(text, position) && Screenplay::isCharacterBoundary(text, position + 1);
}

bool containsIdeograph(QStringView text)
{
    for (qsizetype position = 0; position < text.size(); ++position) {
        if (isIdeographAt(text, position))
            return true;
    }
    return false;
}

bool isAllIdeographs(QStringView text)
{
    for (qsizetype position = 0; position < text.size(); ++position) {
        if (!isIdeographAt(text, position))
            return false;
    }
    return !text.isEmpty();
}

bool endsWithMarkOf(QStringView text, QStringView marks)
{
    return !text.isEmpty() && marks.contains(text.back())
        && Screenplay::isCharacterBoundary(text, text.size() - 1);
}

}
