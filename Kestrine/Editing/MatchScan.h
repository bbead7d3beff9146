#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace Kestrine {

// Looks for a search text in a text a stretch at a time, so that a long text is searched in short steps
// with other work between them. Every step must be handed the same text. Matches ignore case, and each is
// as long as the search text.
class MatchScan {
public:
    // The first match that starts at `from` or after it; failing that, the first of the text.
    static MatchScan nextMatch(const QString& needle, qsizetype from);
    // The last match that starts before `from`; failing that, the last of the text.
    static MatchScan previousMatch(const QString& needle, qsizetype from);
    // Counts the matches from the start, each one after the end of the one before.
    static MatchScan matchCount(const QString& needle);

    // Looks at the next `stretch` starting places at most (a few more for the last match); true while some
    // remain.
    bool scan(QStringView text, qsizetype stretch);
    bool isDone() const { return done; }
    // Where the match found starts; none while scanning or when there is none.
    std::optional<qsizetype> match() const { return found; }
    // The matches counted so far.
    qsizetype count() const { return counted; }
    const QString& searchText() const { return needle; }

private:
    enum class Goal { next, previous, count };

    MatchScan(Goal goal, const QString& needle, qsizetype from);

    // Scans the starting places [start, end) in the order of the goal; true once the goal is met.
    bool scanPlaces(QStringView text, qsizetype start, qsizetype end);

    Goal goal;
    QString needle;
    qsizetype origin;
    // How many starting places have been looked at, in the order of the goal.
    qsizetype scanned = 0;
    // Counting: the first place not inside a match counted.
    qsizetype countFrom = 0;
    qsizetype counted = 0;
    std::optional<qsizetype> found;
    bool done = false;
};

}
