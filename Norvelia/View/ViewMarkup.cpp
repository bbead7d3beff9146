/*
 * Recognises the markup of a single line and gives offsets into the text passed in, so a caller
 * working on a document adds the line's own position. Both patterns here are anchored at the
 * start, which lets the end of a match serve as the marker's length. Bold can occur several times
 * in a line and is gathered with the library's pattern.
 */
#include "Norvelia/View/ViewMarkup.h"

#include "Kestrine/Foundation/PatternMatching.h"
#include "Kestrine/Screenplay/ScriptPatterns.h"

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia::ViewMarkup {

namespace {

// "\s" with Unicode properties covers the ideographic space U+3000 that Chinese lines open with.
QRegularExpression compiled(const QString& pattern)
{
    QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    expression.optimize();
    return expression;
}

}

const QRegularExpression& lineMarkerPattern()
{
    // Two "#" count as one marker only before white space: "## a" gives a length of 3, while "##a"
    // matches just the first "#" and gives 1.
    static const QRegularExpression expression = compiled(u"^\\s*(?://|##(?=\\s)|[!！+＋@#¥￥%％])\\s*"_s);
    return expression;
}

const QRegularExpression& noteHeadingPattern()
{
    // Four "#" in a row match nothing, since white space has to follow the third at the latest.
    static const QRegularExpression expression = compiled(u"^(#{1,3})\\s+"_s);
    return expression;
}

std::optional<qsizetype> lineMarkerLength(QStringView body)
{
    const QRegularExpressionMatch marker = PatternMatching::match(lineMarkerPattern(), body);
    if (!marker.hasMatch())
        return std::nullopt;
    return marker.capturedEnd();
}

std::optional<NoteHeading> noteHeading(QStringView line)
{
    const QRegularExpressionMatch heading = PatternMatching::match(noteHeadingPattern(), line);
    if (!heading.hasMatch())
        return std::nullopt;
    return NoteHeading{int(heading.capturedLength(1)), heading.capturedEnd()};
}

QList<BoldMarkup> boldMarkups(QStringView line)
{
    QList<BoldMarkup> markups;
    // The plain search spares a line without "**" the regular expression.
    if (!line.contains(u"**"_s))
        return markups;
    QRegularExpressionMatchIterator matches = PatternMatching::globalMatch(Screenplay::Patterns::boldRun(), line);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // The outer two characters at each end are the markers: for "**ab**" at 3 the match ends
        // at 9, so the text is 5 to 7 and the closing pair starts at 7.
        markups.append(BoldMarkup{TextRange{match.capturedStart(1), match.capturedLength(1)},
                                  TextRange{match.capturedStart(), 2}, TextRange{match.capturedEnd() - 2, 2}});
    }
    return markups;
}

}
