/*
 * Keeps the wanted formats of a stretch as adjoining parts, which merge cuts at the edges of each
 * look and write compares with the fragments the document holds. The parts stay cut; equal
 * neighbours are joined only in the lists that runs and heldRuns return, so both sides are
 * compared in joined form.
 */
#include "Norvelia/View/FormatRuns.h"

#include <QTextBlock>

#include <algorithm>

namespace Norvelia {

namespace {

void appendJoined(QList<FormatRuns::Run>& runs, const FormatRuns::Run& run)
{
    if (run.length <= 0)
        return;
    if (!runs.isEmpty() && runs.last().end() == run.start && runs.last().format == run.format)
        runs.last().length += run.length;
    else
        runs.append(run);
}

}

FormatRuns::FormatRuns(qsizetype start, qsizetype length, const QTextCharFormat& format)
    : stretchStart(start)
    , stretchEnd(start + length)
{
    if (length > 0)
        parts.append(Run{start, length, format});
}

void FormatRuns::splitAt(qsizetype position)
{
    for (qsizetype index = 0; index < parts.size(); ++index) {
        Run& run = parts[index];
        // A position on a run's edge or outside the stretch cuts nothing, so no empty run arises.
        if (position <= run.start || position >= run.end())
            continue;
        // The tail is taken before the run is shortened, because end() follows from the length: 10
        // to 20 cut at 14 gives 10 to 14 and 14 to 20. Inserting may move the elements, so `run`
        // is not used afterwards.
        const Run tail{position, run.end() - position, run.format};
        run.length = position - run.start;
        parts.insert(index + 1, tail);
        return;
    }
}

void FormatRuns::merge(qsizetype start, qsizetype length, const QTextCharFormat& look)
{
    // In a stretch from 10 to 20, a look from 5 of length 8 is clamped to 10 to 13.
    const qsizetype from = std::max(start, stretchStart);
    const qsizetype to = std::min(start + length, stretchEnd);
    if (from >= to)
        return;
    splitAt(from);
    splitAt(to);
    for (Run& run : parts) {
        // After both cuts each run lies wholly inside or wholly outside the part.
        if (run.start >= from && run.end() <= to)
            run.format.merge(look);
    }
}

QList<FormatRuns::Run> FormatRuns::runs() const
{
    QList<Run> joined;
    for (const Run& run : parts)
        appendJoined(joined, run);
    return joined;
}

QList<FormatRuns::Run> FormatRuns::heldRuns(const QTextDocument& document) const
{
    QList<Run> held;
    for (QTextBlock block = document.findBlock(int(stretchStart)); block.isValid() && block.position() < stretchEnd;
         block = block.next()) {
        for (QTextBlock::iterator fragments = block.begin(); !fragments.atEnd(); ++fragments) {
            const QTextFragment fragment = fragments.fragment();
            const qsizetype from = std::max<qsizetype>(fragment.position(), stretchStart);
            const qsizetype to = std::min<qsizetype>(fragment.position() + fragment.length(), stretchEnd);
            if (from < to)
                appendJoined(held, Run{from, to - from, fragment.charFormat()});
        }
    }
    return held;
}

void FormatRuns::write(QTextCursor& cursor) const
{
    // Read once before any write: setting formats moves no text, and the wanted runs do not
    // overlap.
    const QList<Run> held = heldRuns(*cursor.document());
    for (const Run& run : runs()) {
        const bool isHeld = std::any_of(held.cbegin(), held.cend(), [&](const Run& holding) {
            return holding.start <= run.start && run.end() <= holding.end() && holding.format == run.format;
        });
        if (isHeld)
            continue;
        cursor.setPosition(int(run.start));
        cursor.setPosition(int(run.end()), QTextCursor::KeepAnchor);
        cursor.setCharFormat(run.format);
    }
}

}
