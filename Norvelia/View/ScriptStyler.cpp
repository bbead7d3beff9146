#include "View/ScriptStyler.h"

using namespace Kestrine;

namespace Norvelia {

ScriptStyler::ScriptStyler(ScriptTextDocument::FormatBatch& batch, const ScriptLineLooks& looks, LineObserver observer)
    : document(batch.scriptDocument())
    , cursor(batch.cursor())
    , looks(looks)
    , observer(std::move(observer))
{
}

void ScriptStyler::styleLines(const ScriptIndex& index, qsizetype start, qsizetype end)
{
    const QList<ScriptLine>& lines = index.lines();
    for (qsizetype number = start; number < end; ++number)
        styleLine(index, number);
    if (end <= start || end >= lines.size())
        return;
    const ScriptLine& next = lines[end];
    const QTextBlock block = document.findBlock(int(next.range.location));
    const ScriptStyleSheet& sheet = looks.styleSheet();
    const qreal spaceAbove = sheet.roleStyle(next.role).paragraph.spacingBefore
        + sheet.roleStyle(lines[end - 1].role).paragraph.spacingAfter;
    if (block.position() == next.range.location && block.blockFormat().topMargin() != spaceAbove)
        styleLine(index, end);
}

void ScriptStyler::styleLine(const ScriptIndex& index, qsizetype number)
{
    const ScriptLine& line = index.lines()[number];
    if (line.range.length <= 0)
        return;
    report(line.range);
    apply(line.range.location, looks.scriptLine(index.lines(), number, index.source()));
}

void ScriptStyler::styleSourceLines(const QList<ScriptLine>& lines, qsizetype start, qsizetype end)
{
    for (qsizetype number = start; number < end; ++number) {
        const ScriptLine& line = lines[number];
        if (line.range.length <= 0)
            continue;
        report(line.range);
        apply(line.range.location, looks.sourceLine(line.bodyRange.location, line.bodyRange.length));
    }
}

void ScriptStyler::styleNoteText(bool isSourceMode)
{
    qreal spacingAfterPrevious = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const TextRange line = document.lineRangeAt(block.position());
        if (line.length <= 0)
            continue;
        report(line);
        const QString text = block.text();
        const LineLook look = isSourceMode
            ? looks.sourceLine(block.position(), text.size())
            : looks.noteLine(block.position(), text, block.next().isValid(), spacingAfterPrevious);
        apply(block.position(), look);
        spacingAfterPrevious = look.spacingAfter;
    }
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
