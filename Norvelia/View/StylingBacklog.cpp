/*
 * Keeps a sorted list of separate character ranges and rebuilds it in one pass for each change.
 * Ranges are joined in add alone, so noteEdit, whose shifted ranges may come to touch, feeds its
 * results back through it. Since remove can only shrink, split or drop ranges, it leaves the order
 * and the gaps intact.
 */
#include "Norvelia/View/StylingBacklog.h"

#include <algorithm>

using namespace Kestrine;

namespace Norvelia {

qsizetype StylingBacklog::size() const
{
    qsizetype total = 0;
    for (TextRange range : pending)
        total += range.length;
    return total;
}

void StylingBacklog::add(TextRange range)
{
    if (range.length <= 0)
        return;
    qsizetype start = range.location;
    qsizetype end = range.end();
    QList<TextRange> merged;
    merged.reserve(pending.size() + 1);
    bool isPlaced = false;
    for (TextRange waiting : pending) {
        // The strict comparisons let touching ranges join: with 0 to 5 waiting, adding 5 to 8
        // leaves the one range 0 to 8.
        if (waiting.end() < start) {
            merged.append(waiting);
        } else if (waiting.location > end) {
            // The joined range goes in before the first range wholly after it; the list is sorted,
            // so nothing later can still reach it.
            if (!std::exchange(isPlaced, true))
                merged.append(TextRange{start, end - start});
            merged.append(waiting);
        } else {
            start = std::min(start, waiting.location);
            end = std::max(end, waiting.end());
        }
    }
    if (!isPlaced)
        merged.append(TextRange{start, end - start});
    pending = merged;
}

void StylingBacklog::remove(TextRange range)
{
    if (range.length <= 0)
        return;
    QList<TextRange> left;
    left.reserve(pending.size() + 1);
    for (TextRange waiting : pending) {
        if (waiting.end() <= range.location || waiting.location >= range.end()) {
            left.append(waiting);
            continue;
        }
        // Both ends may survive: taking 4 to 6 out of 0 to 10 leaves 0 to 4 and 6 to 10.
        if (waiting.location < range.location)
            left.append(TextRange{waiting.location, range.location - waiting.location});
        if (waiting.end() > range.end())
            left.append(TextRange{range.end(), waiting.end() - range.end()});
    }
    pending = left;
}

void StylingBacklog::noteEdit(qsizetype position, qsizetype removed, qsizetype added)
{
    const qsizetype editEnd = position + removed;
    QList<TextRange> moved;
    moved.reserve(pending.size());
    for (TextRange waiting : pending) {
        if (waiting.end() <= position) {
            moved.append(waiting);
        } else if (waiting.location >= editEnd) {
            // Text inserted exactly at the start of a waiting range lands here too: it pushes the
            // range along and is not covered by it.
            moved.append(TextRange{waiting.location + added - removed, waiting.length});
        } else {
            // With 10 to 20 waiting, 5 characters at 8 replaced by 2 give min(10, 8) = 8 to
            // max(17, 10) = 17. A range deleted whole comes out empty and is dropped.
            const qsizetype start = std::min(waiting.location, position);
            const qsizetype end = std::max(waiting.end() + added - removed, position + added);
            if (end > start)
                moved.append(TextRange{start, end - start});
        }
    }
    pending.clear();
    for (TextRange range : moved)
        add(range);
}

std::optional<TextRange> StylingBacklog::nextFrom(qsizetype position) const
{
    if (pending.isEmpty())
        return std::nullopt;
    for (TextRange waiting : pending) {
        if (waiting.end() > position) {
            const qsizetype start = std::max(waiting.location, position);
            return TextRange{start, waiting.end() - start};
        }
    }
    return pending.first();
}

}
