#pragma once

#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Norvelia/Document/ScriptEntity.h"
#include "Norvelia/View/FormatRuns.h"
#include "Norvelia/View/ScriptStyleSheet.h"

#include <QList>
#include <QStringView>
#include <QTextBlockFormat>
#include <QTextCursor>

namespace Norvelia {

// The look of one line: the formats of its characters, its paragraph, and the format that sets the line's
// height while it is empty.
struct LineLook {
    FormatRuns runs;
    QTextBlockFormat paragraph;
    QTextCharFormat emptyLineFormat;
    // The space below the line, which the next line takes into its space above.
    qreal spacingAfter = 0;
};

// Works out the looks of lines from their text: role fonts and paragraphs, markers that are faint away from
// the caret and hang left of the text, bold markup, tagged names (the longest first, so a name inside a
// longer one is not marked there), note headings, and the one monospaced look of the code view. Every look
// is the one a line has away from the caret; the caret's line is shown by each view on its own.
//
// A line longer than longestStyledLine keeps the plain look its text was loaded in, in every mode: looks
// worked out and laid out across megabytes of one line would hold up the window.
class ScriptLineLooks {
public:
    static constexpr qsizetype longestStyledLine = 10000;

    ScriptLineLooks(const ScriptStyleSheet& styleSheet, const QList<ScriptEntity>& taggedEntities);

    // The characters' look a text is loaded in before its lines are styled, and that of a line too long to
    // style: the body look of the mode.
    static QTextCharFormat plainCharacters(const ScriptStyleSheet& sheet, bool isSourceMode, bool isNoteMode);

    // Line `number` of a script index; `source` is the index's text.
    LineLook scriptLine(const QList<Kestrine::ScriptLine>& lines, qsizetype number, QStringView source) const;
    // The text from `location` in the monospaced look of the code view.
    LineLook sourceLine(qsizetype location, qsizetype length) const;
    // A line of a note starting at `location`; `hasLineBreak` when a line break follows `text`.
    LineLook noteLine(qsizetype location, QStringView text, bool hasLineBreak, qreal spacingAfterPrevious) const;

    const ScriptStyleSheet& styleSheet() const { return sheet; }

private:
    LineLook plainLine(qsizetype location, qsizetype length, const QTextCharFormat& characters) const;
    void styleBoldMarkup(FormatRuns& runs, QStringView text, qsizetype base, const TextStyle& style) const;
    void highlightEntities(FormatRuns& runs, QStringView text, qsizetype base, qsizetype start) const;

    const ScriptStyleSheet& sheet;
    QList<ScriptEntity> entitiesLongestFirst;
};

}
