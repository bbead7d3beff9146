#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>

namespace Kestrine {

// Matching of the library's patterns, which are written for ICU, also on text that holds a lone surrogate.
// PCRE2 refuses such a subject (nothing matches), where ICU reads the surrogate as a code point outside
// every class of these patterns. U+FFFD, outside them too, stands in for it with the same length, so the
// positions of a match are positions in `text`: take groups with `captured`.
namespace PatternMatching {

QRegularExpressionMatch match(const QRegularExpression& pattern, QStringView text);
QRegularExpressionMatchIterator globalMatch(const QRegularExpression& pattern, QStringView text);

// The text of a group of `match`, taken from the text that was matched (empty when the group is absent).
QStringView captured(QStringView text, const QRegularExpressionMatch& match, int group);

// The text with every match replaced by its group `keptGroup`, or removed when `keptGroup` is negative.
QString replaceMatches(const QRegularExpression& pattern, QStringView text, int keptGroup);

}

}
