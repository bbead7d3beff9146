#pragma once

#include <QList>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace Norvelia {

// The character formats wanted over one stretch of a document, as runs of equal formats. A line's look is
// built by giving the whole stretch a format and then merging looks into parts of it (markers, bold,
// tagged names); it is then compared with what the document holds, so that a line whose look did not
// change costs no document change and no new layout.
class FormatRuns {
public:
    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        QTextCharFormat format;

        qsizetype end() const { return start + length; }
        friend bool operator==(const Run&, const Run&) = default;
    };

    // The stretch of `length` positions from `start`, all in `format`.
    FormatRuns(qsizetype start, qsizetype length, const QTextCharFormat& format);

    // Merges the look's properties into the formats of the part of the stretch from `start`.
    void merge(qsizetype start, qsizetype length, const QTextCharFormat& look);

    // The runs in order, neighbours with equal formats joined.
    QList<Run> runs() const;

    // Gives the document these formats over the stretch, writing only the runs it does not hold yet.
    void write(QTextCursor& cursor) const;

private:
    // The formats the document holds over the stretch, as runs.
    QList<Run> heldRuns(const QTextDocument& document) const;

    // Splits the run that holds `position` so that a run starts there.
    void splitAt(qsizetype position);

    qsizetype stretchStart;
    qsizetype stretchEnd;
    QList<Run> parts;
};

}
