/*
 * Runs patterns over text that may not be valid UTF-16 and rebuilds text from the matches. Valid
 * text goes to the pattern as it is; other text is first copied with its lone surrogates replaced.
 * Results are then cut from the caller's text by position, so the replacements never reach them.
 */
#include "Kestrine/Foundation/PatternMatching.h"

namespace Kestrine::PatternMatching {

namespace {

QString withStandInsForLoneSurrogates(QStringView text)
{
    QString copy = text.toString();
    QChar* units = copy.data();
    // A proper pair is stepped over whole: in D83D D83D DE00 the first unit is replaced and the
    // other two stay.
    for (qsizetype position = 0; position < copy.size(); ++position) {
        if (units[position].isHighSurrogate() && position + 1 < copy.size()
            && units[position + 1].isLowSurrogate())
            ++position;
        else if (units[position].isSurrogate())
            units[position] = QChar::ReplacementCharacter;
    }
    return copy;
}

}

QRegularExpressionMatch match(const QRegularExpression& pattern, QStringView text)
{
    if (text.isValidUtf16())
        return pattern.match(text);
    return pattern.match(withStandInsForLoneSurrogates(text));
}

QRegularExpressionMatchIterator globalMatch(const QRegularExpression& pattern, QStringView text)
{
    if (text.isValidUtf16())
        return pattern.globalMatch(text);
    return pattern.globalMatch(withStandInsForLoneSurrogates(text));
}

QStringView captured(QStringView text, const QRegularExpressionMatch& match, int group)
{
    // An absent group starts at -1, which sliced must not be given.
    const qsizetype start = match.capturedStart(group);
    if (start < 0)
        return {};
    return text.sliced(start, match.capturedLength(group));
}

QString replaceMatches(const QRegularExpression& pattern, QStringView text, int keptGroup)
{
    QString result;
    result.reserve(text.size());
    qsizetype kept = 0;
    auto matches = globalMatch(pattern, text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch found = matches.next();
        result.append(text.sliced(kept, found.capturedStart() - kept));
        if (keptGroup >= 0)
            result.append(captured(text, found, keptGroup));
        // With group 1 of \[(.)\] on "a[b]c", "a" and "b" are appended, kept becomes 4 and the
        // tail adds "c".
        kept = found.capturedEnd();
    }
    result.append(text.sliced(kept));
    return result;
}

}
