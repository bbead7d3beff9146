/*
 * Works on line lists and ranges by value alone. widenedEditedRange gathers several edits into one
 * range, and changedLines takes such a range to decide which lines cannot be kept. Ranges are
 * half-open, and lineIndexAt searches by halves, so it needs the lines sorted by their start.
 */
#include "Norvelia/View/RestyleSpan.h"

#include <algorithm>

using namespace Kestrine;

namespace Norvelia::RestyleSpan {

bool linesLookAlike(const ScriptLine& first, const ScriptLine& second)
{
    return first.role == second.role && first.range.length == second.range.length
        && first.bodyRange.length == second.bodyRange.length && first.content == second.content;
}

LineSpan changedLines(const QList<ScriptLine>& oldLines, const QList<ScriptLine>& newLines,
                      std::optional<TextRange> editedRange)
{
    // With the edited range known, every pair compared lies outside it, so both lines have the same text;
    // a line's content follows from its text and role, so role and lengths tell them apart.
    const auto lookAlike = [&](const ScriptLine& first, const ScriptLine& second) {
        if (!editedRange)
            return linesLookAlike(first, second);
        return first.role == second.role && first.range.length == second.range.length
            && first.bodyRange.length == second.bodyRange.length;
    };
    const qsizetype sharedCount = std::min(oldLines.size(), newLines.size());
    qsizetype prefix = 0;
    // A line that ends exactly where the edit starts may still be shared: for an edit at 12, an
    // end of 12 passes and 13 does not.
    while (prefix < sharedCount && !(editedRange && newLines[prefix].range.end() > editedRange->location)
           && lookAlike(oldLines[prefix], newLines[prefix]))
        ++prefix;

    qsizetype oldEnd = oldLines.size();
    qsizetype newEnd = newLines.size();
    // The suffix may not run into the prefix, or repeated lines would count twice: two equal lines
    // grown to three give a prefix of 2 and the span 2 to 3. A plain deletion can leave an empty
    // span.
    while (prefix < oldEnd && prefix < newEnd) {
        if (editedRange && editedRange->end() >= newLines[newEnd - 1].range.location)
            break;
        if (!lookAlike(oldLines[oldEnd - 1], newLines[newEnd - 1]))
            break;
        --oldEnd;
        --newEnd;
    }
    return LineSpan{prefix, newEnd};
}

TextRange widenedEditedRange(std::optional<TextRange> editedRange, TextRange changed, qsizetype lengthChange,
                             qsizetype textLength)
{
    if (!editedRange)
        return changed;
    const qsizetype start = std::min(changed.location, editedRange->location);
    // The earlier range at 5 to 10, after 3 characters inserted at 2, ends at 13, and the result
    // is 2 to 13. After a shrink the end is not moved back, so the range may cover more than
    // needed, but not past the text.
    const qsizetype shiftedEnd = std::min(editedRange->end() + std::max<qsizetype>(lengthChange, 0), textLength);
    const qsizetype end = std::max(changed.end(), shiftedEnd);
    return TextRange{start, std::max<qsizetype>(end - start, 0)};
}

std::optional<qsizetype> lineIndexAt(const QList<ScriptLine>& lines, qsizetype position)
{
    if (lines.isEmpty())
        return std::nullopt;
    const auto after = std::upper_bound(
        lines.cbegin(), lines.cend(), position,
        [](qsizetype value, const ScriptLine& line) { return value < line.range.location; });
    // For lines starting at 0, 10 and 20, position 10 finds the line at 20 as the first one after
    // it, which gives 1.
    return std::max<qsizetype>(after - lines.cbegin() - 1, 0);
}

}
