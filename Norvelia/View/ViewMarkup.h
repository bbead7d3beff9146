#pragma once

#include "Kestrine/Foundation/TextRange.h"

#include <QList>
#include <QRegularExpression>
#include <QStringView>

#include <optional>

// The markup the script view gives a look of its own: a line's marker, a note heading's "#" run and the
// "**" pairs of bold. Offsets are UTF-16 offsets in the text given. The patterns are compiled once on first
// use and run through Kestrine::PatternMatching, like the library's markup patterns.
namespace Norvelia::ViewMarkup {

// The markup marker at the start of a line's body, with the white space before and after it.
const QRegularExpression& lineMarkerPattern();
// A note heading's run of one to three "#" and the white space after it. Group 1: the "#" run.
const QRegularExpression& noteHeadingPattern();

// The length of the marker that opens a line's body, its white space included; none without a marker.
std::optional<qsizetype> lineMarkerLength(QStringView body);

struct NoteHeading {
    int level = 1;
    // The "#" run with the white space after it.
    qsizetype markerLength = 0;
};

// The heading that opens a note line (given with its line break, which may be the heading's white space).
std::optional<NoteHeading> noteHeading(QStringView line);

struct BoldMarkup {
    Kestrine::TextRange text;
    Kestrine::TextRange opening;
    Kestrine::TextRange closing;
};

// Every "**text**" of one line, in order.
QList<BoldMarkup> boldMarkups(QStringView line);

}
