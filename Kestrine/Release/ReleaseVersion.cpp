/*
 * Decides whether one release is newer than another, by version first and by build number only
 * when the versions are equal. Both version texts go through extractVersion and become lists of
 * numbers; an empty list marks an unreadable version and makes isNewer answer false. The overload
 * that takes texts parses the builds and passes them to the numeric one.
 */
#include "Kestrine/Release/ReleaseVersion.h"

#include "Kestrine/Foundation/PatternMatching.h"

#include <QList>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Kestrine {

namespace ReleaseVersion {

namespace {

bool isAsciiDigits(QStringView text)
{
    // True for empty text as well, so callers test for that first.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The version's decimal components; empty when any piece is empty, not ASCII digits or too large.
QList<qint64> versionComponents(const QString& text)
{
    // Empty pieces are kept so that "1..2" is refused instead of being read as 1.2.
    const QStringList pieces = extractVersion(text).split(u'.', Qt::KeepEmptyParts);
    QList<qint64> components;
    components.reserve(pieces.size());
    for (const QString& piece : pieces) {
        if (piece.isEmpty() || !isAsciiDigits(piece))
            return {};
        bool isValid = false;
        const qint64 value = piece.toLongLong(&isValid);
        if (!isValid)
            return {};
        components.append(value);
    }
    return components;
}

bool isStrippedFromVersionEnds(QChar c)
{
    return c == u'v' || c == u'V' || c == u' ';
}

}

const QRegularExpression& versionPattern()
{
    // \d matches every decimal digit as ICU's does; components later accept ASCII digits only.
    static const QRegularExpression pattern = [] {
        // Built once, on the first call, and shared by later ones.
        QRegularExpression expression(u"\\d+(?:\\.\\d+)+"_s,
            QRegularExpression::UseUnicodePropertiesOption);
        expression.optimize();
        return expression;
    }();
    return pattern;
}

QString extractVersion(const QString& text)
{
    const QRegularExpressionMatch match = PatternMatching::match(versionPattern(), text);
    // The pattern needs at least one dot, so "v5" doesn't match and the stripping below turns it
    // into "5".
    if (match.hasMatch())
        return match.captured(0);
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isStrippedFromVersionEnds(text.at(start)))
        ++start;
    while (end > start && isStrippedFromVersionEnds(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

std::optional<qint64> parseBuild(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    // The digit test also refuses "+5" and "-5", which toLongLong would accept, so a parsed build
    // is never negative.
    if (trimmed.isEmpty() || !isAsciiDigits(trimmed))
        return std::nullopt;
    bool isValid = false;
    const qint64 value = trimmed.toLongLong(&isValid);
    if (!isValid)
        return std::nullopt;
    return value;
}

bool isNewer(const QString& candidateVersion, std::optional<qint64> candidateBuild, const QString& currentVersion,
    std::optional<qint64> currentBuild)
{
    const QList<qint64> candidate = versionComponents(candidateVersion);
    const QList<qint64> current = versionComponents(currentVersion);
    if (candidate.isEmpty() || current.isEmpty())
        return false;
    // The shorter list is padded with zeros: 1.2 equals 1.2.0, and 1.10 beats 1.9 because 10 is
    // greater than 9.
    const qsizetype positions = std::max(candidate.size(), current.size());
    for (qsizetype position = 0; position < positions; ++position) {
        const qint64 offered = candidate.value(position, 0);
        const qint64 running = current.value(position, 0);
        if (offered != running)
            return offered > running;
    }
    // Negative builds can only come from callers that pass numbers directly.
    if (!candidateBuild || !currentBuild || *candidateBuild < 0 || *currentBuild < 0)
        return false;
    return *candidateBuild > *currentBuild;
}

bool isNewer(const QString& candidateVersion, const std::optional<QString>& candidateBuild,
    const QString& currentVersion, const std::optional<QString>& currentBuild)
{
    return isNewer(candidateVersion, parseBuild(candidateBuild), currentVersion, parseBuild(currentBuild));
}

}

}
