#pragma once

#include <QRegularExpression>
#include <QString>

#include <optional>

namespace Kestrine {

// Reads version texts from release tags and feeds and decides whether an offered release is newer than the
// running one. Pure functions: no state, no files, no network.
namespace ReleaseVersion {

// The first "digits(.digits)+" stretch of the text (v1.2.3, "Release 1.2.3 beta" and 1.2.3-rc1 give 1.2.3);
// without one, the text with "v", "V" and spaces stripped from both ends.
QString extractVersion(const QString& text);

// The build number of a text trimmed of white space: none when absent, empty, not all ASCII digits or beyond
// the signed 64-bit range.
std::optional<qint64> parseBuild(const std::optional<QString>& text);

// True when the candidate's version is numerically greater, component by component (a missing component
// counts as 0); on equal versions, only when both builds are present, neither is negative and the
// candidate's is greater. An unreadable version on either side is never newer.
bool isNewer(const QString& candidateVersion, std::optional<qint64> candidateBuild, const QString& currentVersion,
    std::optional<qint64> currentBuild);

// The same decision with both builds given as texts, each read with parseBuild.
bool isNewer(const QString& candidateVersion, const std::optional<QString>& candidateBuild,
    const QString& currentVersion, const std::optional<QString>& currentBuild);

// The pattern that finds a version inside a text.
const QRegularExpression& versionPattern();

}

}
