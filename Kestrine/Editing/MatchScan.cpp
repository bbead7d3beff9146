#include "Kestrine/Editing/MatchScan.h"

#include <algorithm>

namespace Kestrine {

MatchScan::MatchScan(Goal goal, const QString& needle, qsizetype from)
    : goal(goal)
    , needle(needle)
    , origin(std::max<qsizetype>(from, 0))
{
}

MatchScan MatchScan::nextMatch(const QString& needle, qsizetype from)
{
    return MatchScan(Goal::next, needle, from);
}

MatchScan MatchScan::previousMatch(const QString& needle, qsizetype from)
{
    return MatchScan(Goal::previous, needle, from);
}

MatchScan MatchScan::matchCount(const QString& needle)
{
    return MatchScan(Goal::count, needle, 0);
}

bool MatchScan::scan(QStringView text, qsizetype stretch)
{
    if (done)
        return false;
    // The places a match can start at; the next and previous matches go around the text from the origin.
    const qsizetype places = needle.isEmpty() ? 0 : std::max<qsizetype>(text.size() - needle.size() + 1, 0);
    const qsizetype from = std::min(origin, places);
    const qsizetype end = std::min(scanned + std::max<qsizetype>(stretch, 1), places);
    bool isMet = false;
    switch (goal) {
    case Goal::next:
        // From the origin to the end of the text, then from its start.
        isMet = (from + scanned < places && scanPlaces(text, from + scanned, std::min(from + end, places)))
            || (from + end > places && scanPlaces(text, std::max(from + scanned, places) - places, from + end - places));
        break;
    case Goal::previous:
        // From before the origin back to the start of the text, then back from its end.
        isMet = (from - scanned > 0 && scanPlaces(text, std::max<qsizetype>(from - end, 0), from - scanned))
            || (from - end < 0 && scanPlaces(text, places + from - end, places + from - std::max(scanned, from)));
        break;
    case Goal::count:
        scanPlaces(text, scanned, end);
        break;
    }
    scanned = end;
    done = isMet || scanned >= places;
    return !done;
}

bool MatchScan::scanPlaces(QStringView text, qsizetype start, qsizetype end)
{
    if (start >= end)
        return false;
    // Only matches that start in [start, end) are seen.
    const QStringView reach = text.first(end + needle.size() - 1);
    switch (goal) {
    case Goal::next:
        if (const qsizetype at = reach.indexOf(needle, start, Qt::CaseInsensitive); at >= 0)
            found = at;
        break;
    case Goal::previous:
        if (const qsizetype at = reach.sliced(start).lastIndexOf(needle, -1, Qt::CaseInsensitive); at >= 0)
            found = start + at;
        break;
    case Goal::count:
        for (qsizetype at = reach.indexOf(needle, std::max(start, countFrom), Qt::CaseInsensitive); at >= 0;
             at = reach.indexOf(needle, countFrom, Qt::CaseInsensitive)) {
            ++counted;
            countFrom = at + needle.size();
        }
        break;
    }
    return found.has_value();
}

}
