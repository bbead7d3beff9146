#pragma once

#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Norvelia/Document/ScriptEntity.h"
#include "Norvelia/Editor/NavigatorEntry.h"

#include <QList>
#include <QString>

#include <optional>

namespace Norvelia {

// The three lists of the scene navigator, built from an index: the scene tab's headings
// (episodes unnumbered, scenes numbered 01, 02, ... 100) followed by the tagged scenes; the characters the
// index found, followed by the tagged characters it did not; the tagged props. Tagged names are found in
// the text as CanonicalText finds them: case-sensitive, in any spelling of the same characters.
struct NavigatorLists {
    QList<NavigatorEntry> scenes;
    QList<NavigatorEntry> characters;
    QList<NavigatorEntry> props;

    static NavigatorLists build(const Kestrine::ScriptIndex& index, const QString& text,
                                const QList<ScriptEntity>& taggedEntities);
};

// The lists with the positions of a new index and text, when every row would look as it does in these
// (positions move with each edit); none when anything shown changed, for a rebuild. Saves a season's
// thousands of heading rows from being made again on every index.
std::optional<NavigatorLists> movedNavigatorLists(const NavigatorLists& lists, const Kestrine::ScriptIndex& index,
                                                  const QString& text, const QList<ScriptEntity>& taggedEntities);

// The entries a filter field's text keeps, in their order: all for a blank filter; otherwise those whose
// title contains the trimmed filter ignoring case (in any spelling of the same characters), and the scene
// whose number is exactly the filter.
QList<NavigatorEntry> filteredNavigatorEntries(const QList<NavigatorEntry>& entries, const QString& filterText);

// Whether two lists of rows look the same, row by row.
bool navigatorRowsLookSame(const QList<NavigatorEntry>& first, const QList<NavigatorEntry>& second);

// The row of the last episode or scene heading that begins at or before the offset; none before the first.
std::optional<int> navigatorHeadingRow(const QList<NavigatorEntry>& entries, qsizetype offset);

// The first occurrence that begins after the offset, wrapping to the first; none without occurrences.
std::optional<Kestrine::TextRange> nextOccurrenceAfter(const QList<Kestrine::TextRange>& occurrences,
                                                       qsizetype offset);

}
