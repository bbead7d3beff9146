#include "Kestrine/Editing/TextDifferences.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace Kestrine {

namespace {

// Past this many differing lines, the differences are one replacement: the path's record would grow with
// the square of it.
constexpr qsizetype mostDifferingLines = 1000;
// Line comparisons allowed for each line of the texts, and a floor for short ones. A few differences far
// apart take about one comparison per line; texts that differ in most lines give up after these.
constexpr qsizetype comparisonsPerLine = 2;
constexpr qsizetype leastComparisons = 1 << 20;

// The lines of a stretch of text, each with its line break.
class Lines {
public:
    explicit Lines(QStringView text)
        : text(text)
    {
        starts.push_back(0);
        for (qsizetype lineBreak = text.indexOf(u'\n'); lineBreak >= 0; lineBreak = text.indexOf(u'\n', lineBreak + 1))
            starts.push_back(lineBreak + 1);
        if (starts.back() < text.size())
            starts.push_back(text.size());
    }

    qsizetype count() const { return qsizetype(starts.size()) - 1; }
    qsizetype start(qsizetype line) const { return starts[size_t(line)]; }
    QStringView line(qsizetype line) const { return text.sliced(start(line), start(line + 1) - start(line)); }

private:
    QStringView text;
    std::vector<qsizetype> starts;
};

// Lines [oldFrom, oldTo) of the text before became lines [newFrom, newTo) of the text after.
struct LineChange {
    qsizetype oldFrom;
    qsizetype oldTo;
    qsizetype newFrom;
    qsizetype newTo;
};

// The shortest script of whole-line deletions and insertions, as runs of changed lines in order; none when
// it would take more work than allowed.
std::optional<std::vector<LineChange>> lineChanges(const Lines& before, const Lines& after)
{
    const qsizetype n = before.count();
    const qsizetype m = after.count();
    const qsizetype mostSteps = std::min(n + m, mostDifferingLines);
    qsizetype comparisonsLeft = std::max(comparisonsPerLine * (n + m), leastComparisons);
    // The furthest point reached on each diagonal k = x - y after each number of steps, kept for the way back.
    std::vector<std::vector<qsizetype>> reached;
    std::vector<qsizetype> furthest(size_t(2 * mostSteps + 3), 0);
    const qsizetype offset = mostSteps + 1;
    qsizetype steps = -1;
    for (qsizetype d = 0; d <= mostSteps && steps < 0; ++d) {
        for (qsizetype k = -d; k <= d; k += 2) {
            const qsizetype below = furthest[size_t(offset + k - 1)];
            const qsizetype above = furthest[size_t(offset + k + 1)];
            const bool isInsertion = k == -d || (k != d && below < above);
            qsizetype x = isInsertion ? above : below + 1;
            qsizetype y = x - k;
            while (x < n && y < m && before.line(x) == after.line(y)) {
                ++x;
                ++y;
                if (--comparisonsLeft < 0)
                    return std::nullopt;
            }
            furthest[size_t(offset + k)] = x;
            if (x >= n && y >= m) {
                steps = d;
                break;
            }
        }
        reached.emplace_back(furthest.begin() + (offset - d), furthest.begin() + (offset + d + 1));
    }
    if (steps < 0)
        return std::nullopt;

    // Back from the end: each step is one line deleted or inserted before the run of equal lines it reached.
    std::vector<LineChange> changes;
    qsizetype x = n;
    qsizetype y = m;
    for (qsizetype d = steps; d > 0; --d) {
        const std::vector<qsizetype>& previous = reached[size_t(d - 1)];
        const auto previousAt = [&previous, d](qsizetype k) { return previous[size_t(k + d - 1)]; };
        const qsizetype k = x - y;
        const bool isInsertion = k == -d || (k != d && previousAt(k - 1) < previousAt(k + 1));
        const qsizetype previousK = isInsertion ? k + 1 : k - 1;
        const qsizetype previousX = previousAt(previousK);
        const qsizetype previousY = previousX - previousK;
        LineChange change = isInsertion ? LineChange {previousX, previousX, previousY, previousY + 1}
                                        : LineChange {previousX, previousX + 1, previousY, previousY};
        // Changes that touch join into one run.
        if (!changes.empty() && changes.back().oldFrom == change.oldTo && changes.back().newFrom == change.newTo) {
            changes.back().oldFrom = change.oldFrom;
            changes.back().newFrom = change.newFrom;
        } else {
            changes.push_back(change);
        }
        x = previousX;
        y = previousY;
    }
    std::reverse(changes.begin(), changes.end());
    return changes;
}

TextReplacement replacementOf(QStringView before, QStringView after, qsizetype position)
{
    const TextRange removed = differingRange(before, after);
    const qsizetype insertedLength = after.size() - (before.size() - removed.length);
    return {position + removed.location, before.sliced(removed.location, removed.length).toString(),
            after.sliced(removed.location, insertedLength).toString()};
}

}

TextRange differingRange(QStringView before, QStringView after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = std::mismatch(before.begin(), before.begin() + shorter, after.begin()).first - before.begin();
    qsizetype tail
        = std::mismatch(before.rbegin(), before.rbegin() + (shorter - head), after.rbegin()).first - before.rbegin();
    if (head > 0 && before[head - 1].isHighSurrogate())
        --head;
    if (tail > 0 && before[before.size() - tail].isLowSurrogate())
        --tail;
    return TextRange {head, before.size() - head - tail};
}

TextReplacements textDifferences(QStringView before, QStringView after)
{
    const TextRange differing = differingRange(before, after);
    const qsizetype afterEnd = after.size() - (before.size() - differing.end());
    if (differing.length == 0 && afterEnd == differing.location)
        return {};
    // The lines around the differences, whole: the common start and end are the same in both texts.
    const qsizetype from = differing.location == 0 ? 0 : before.lastIndexOf(u'\n', differing.location - 1) + 1;
    const qsizetype lineEnd = before.indexOf(u'\n', differing.end());
    const qsizetype commonEnd = lineEnd < 0 ? 0 : before.size() - (lineEnd + 1);
    const QStringView beforeLines = before.sliced(from, before.size() - commonEnd - from);
    const QStringView afterLines = after.sliced(from, after.size() - commonEnd - from);
    const Lines oldLines(beforeLines);
    const Lines newLines(afterLines);
    const std::optional<std::vector<LineChange>> changes = lineChanges(oldLines, newLines);
    if (!changes)
        return {replacementOf(beforeLines, afterLines, from)};
    TextReplacements replacements;
    for (const LineChange& change : *changes) {
        const qsizetype oldStart = oldLines.start(change.oldFrom);
        const qsizetype newStart = newLines.start(change.newFrom);
        replacements.append(replacementOf(beforeLines.sliced(oldStart, oldLines.start(change.oldTo) - oldStart),
                                          afterLines.sliced(newStart, newLines.start(change.newTo) - newStart),
                                          from + oldStart));
    }
    return replacements;
}

}
