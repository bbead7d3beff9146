/*
 * Turns the looks ScriptLineLooks works out into block and character formats of the document, for
 * script mode, the code view and note mode. Each of the three styling methods walks its lines in
 * order, reports a line that has characters to the observer and then hands its look to `apply`,
 * which writes through the batch's cursor. Space between lines is held as the lower line's top
 * margin, so a restyled line can affect the one below it.
 */
#include "Norvelia/View/ScriptStyler.h"

using namespace Kestrine;

namespace Norvelia {

// Document, cursor and looks are held by reference, so the styler must not outlive the batch or
// the looks it was made from.
ScriptStyler::ScriptStyler(ScriptTextDocument::FormatBatch& batch, const ScriptLineLooks& looks, LineObserver observer)
    : document(batch.scriptDocument())
    , cursor(batch.cursor())
    , looks(looks)
    , observer(std::move(observer))
{
}

qsizetype ScriptStyler::styleLines(const ScriptIndex& index, qsizetype start, qsizetype end)
{
    const QList<ScriptLine>& lines = index.lines();
    for (qsizetype number = start; number < end; ++number)
        styleLine(index, number);
    if (end <= start || end >= lines.size())
        return end;
    const ScriptLine& next = lines[end];
    const QTextBlock block = document.findBlock(int(next.range.location));
    const ScriptStyleSheet& sheet = looks.styleSheet();
    // The same sum the next line's top margin has to hold: with 12 before it and 6 after the line
    // above, 18.
    const qreal spaceAbove = sheet.roleStyle(next.role).paragraph.spacingBefore
        + sheet.roleStyle(lines[end - 1].role).paragraph.spacingAfter;
    if (block.position() != next.range.location || block.blockFormat().topMargin() == spaceAbove)
        return end;
    // One line more is enough: the margin follows from roles alone, and styling this line changes
    // no role, so the line after it keeps its space.
    styleLine(index, end);
    return end + 1;
}

void ScriptStyler::styleLine(const ScriptIndex& index, qsizetype number)
{
    const ScriptLine& line = index.lines()[number];
    if (line.range.length > 0) {
        report(line.range);
        apply(line.range.location, looks.scriptLine(index.lines(), number, index.source()));
        return;
    }
    // The empty line after the text's last line break is as a line typed after the one above it.
    if (!isEmptyLastLine(line.range.location))
        return;
    LineLook look = looks.scriptLine(index.lines(), std::max<qsizetype>(number - 1, 0), index.source());
    // The look came with the runs of the line above; empty runs at this position keep them from
    // being written over that line again.
    look.runs = FormatRuns(line.range.location, 0, look.emptyLineFormat);
    apply(line.range.location, look);
}

void ScriptStyler::styleSourceLines(const QList<ScriptLine>& lines, qsizetype start, qsizetype end)
{
    for (qsizetype number = start; number < end; ++number) {
        const ScriptLine& line = lines[number];
        if (line.range.length <= 0) {
            if (isEmptyLastLine(line.range.location))
                apply(line.range.location, looks.sourceLine(line.range.location, 0));
            continue;
        }
        report(line.range);
        apply(line.range.location, looks.sourceLine(line.bodyRange.location, line.bodyRange.length));
    }
}

TextRange ScriptStyler::styleNoteLines(bool isSourceMode, qsizetype from, qsizetype length)
{
    QTextBlock block = document.findBlock(int(from));
    const qsizetype start = block.position();
    // A line's space above follows the line before it.
    const QTextBlock previous = block.previous();
    // Only the space after is taken from this look, so 0 will do for the space above it.
    qreal spacingAfterPrevious = previous.isValid() ? noteLook(previous, isSourceMode, 0).spacingAfter : 0;
    qsizetype end = start;
    // `end == start` lets the first line through even for a length of 0. With lines of 5
    // characters, `from` 7 and `length` 4, the lines at 5 and 10 are styled and the range is 5 to
    // 15.
    for (; block.isValid() && (end == start || end < from + length); block = block.next()) {
        const TextRange line = document.lineRangeAt(block.position());
        end = line.end();
        if (line.length > 0)
            report(line);
        const LineLook look = noteLook(block, isSourceMode, spacingAfterPrevious);
        apply(block.position(), look);
        spacingAfterPrevious = look.spacingAfter;
    }
    // The empty line after the text's last line break starts where the lines styled end.
    if (block.isValid() && isEmptyLastLine(block.position()))
        apply(block.position(), noteLook(block, isSourceMode, spacingAfterPrevious));
    return TextRange{start, end - start};
}

LineLook ScriptStyler::noteLook(const QTextBlock& block, bool isSourceMode, qreal spacingAfterPrevious) const
{
    const QString text = block.text();
    return isSourceMode ? looks.sourceLine(block.position(), text.size())
                        : looks.noteLine(block.position(), text, block.next().isValid(), spacingAfterPrevious);
}

bool ScriptStyler::isEmptyLastLine(qsizetype location) const
{
    const QTextBlock block = document.findBlock(int(location));
    // A block's length counts its paragraph end, so 1 means no characters. An empty document
    // passes too, at location 0.
    return block.position() == location && block.length() == 1 && !block.next().isValid();
}

void ScriptStyler::apply(qsizetype location, const LineLook& look)
{
    const QTextBlock block = document.findBlock(int(location));
    if (block.isValid() && block.position() == location) {
        if (block.blockFormat() != look.paragraph) {
            cursor.setPosition(int(location));
            cursor.setBlockFormat(look.paragraph);
        }
        // Only an empty line takes its height from this format; a line with text takes it from its text.
        if (block.length() == 1 && block.charFormat() != look.emptyLineFormat) {
            cursor.setPosition(int(location));
            cursor.setBlockCharFormat(look.emptyLineFormat);
        }
    }
    look.runs.write(cursor);
}

void ScriptStyler::report(TextRange line) const
{
    if (observer)
        observer(line);
}

}
