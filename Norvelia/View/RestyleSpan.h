#pragma once

#include "Kestrine/Foundation/TextRange.h"
#include "Kestrine/Screenplay/ScriptLine.h"

#include <QList>

#include <optional>

// Which lines of the script view need a new look after an edit. Pure functions of the old and the new
// line lists and of the range the edits covered, so the incremental restyle can be checked without a view.
namespace Norvelia::RestyleSpan {

// The lines [start, end) of the new list to restyle.
struct LineSpan {
    qsizetype start = 0;
    qsizetype end = 0;

    friend bool operator==(const LineSpan&, const LineSpan&) = default;
};

// Two lines look alike when role, content and the lengths of their ranges agree; where they stand is
// not compared, so lines that only moved keep their look.
bool linesLookAlike(const Kestrine::ScriptLine& first, const Kestrine::ScriptLine& second);

// The new lines between the common prefix and the common suffix of the two lists. The prefix ends at the
// first line that reaches past the start of the edited range, and the suffix at the first line that starts
// at or before its end: lines the edits touched are restyled even when they happen to look alike.
LineSpan changedLines(const QList<Kestrine::ScriptLine>& oldLines, const QList<Kestrine::ScriptLine>& newLines,
                      std::optional<Kestrine::TextRange> editedRange);

// The range the edits since the last restyle covered, after one more edit: `changed` is the edit's range in
// the new text, `lengthChange` how much the text grew (negative when it shrank), `textLength` its new length.
Kestrine::TextRange widenedEditedRange(std::optional<Kestrine::TextRange> editedRange, Kestrine::TextRange changed,
                                       qsizetype lengthChange, qsizetype textLength);

// The number of the line that holds `position`: the last line that starts at or before it, line 0 for a
// position before the first line, none without lines.
std::optional<qsizetype> lineIndexAt(const QList<Kestrine::ScriptLine>& lines, qsizetype position);

}
