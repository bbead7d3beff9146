#pragma once

#include "Kestrine/Foundation/TextRange.h"
#include "Kestrine/Screenplay/ScriptLine.h"
#include "Norvelia/View/ScriptLineLooks.h"
#include "Norvelia/View/ScriptTextDocument.h"

#include <QList>
#include <QTextBlock>
#include <QTextCursor>

#include <functional>

namespace Norvelia {

// Restyles lines of a script document in place: compares the look of each line with what the document
// holds and writes only what differs, so a line whose look did not change costs no document change and no
// new layout. Works inside a ScriptTextDocument::FormatBatch.
class ScriptStyler {
public:
    using LineObserver = std::function<void(Kestrine::TextRange)>;

    // `observer`, when set, hears the range of every line styled.
    ScriptStyler(ScriptTextDocument::FormatBatch& batch, const ScriptLineLooks& looks, LineObserver observer = {});

    // Script mode: lines [start, end) of an index of the document's text, and the paragraph of the line
    // after them, whose space above depends on the line before it. The empty line that ends a text with a
    // line break takes the look of the line above it, in the code view and note mode that of an empty line.
    // The number of the line after the last one styled: `end`, or the one after it when that line's space
    // above had to change, for which it is styled whole.
    qsizetype styleLines(const Kestrine::ScriptIndex& index, qsizetype start, qsizetype end);
    // Code view of a script: lines [start, end) in the monospaced look.
    void styleSourceLines(const QList<Kestrine::ScriptLine>& lines, qsizetype start, qsizetype end);
    // Note mode: the lines from the one that holds `from`, about `length` characters of them and at least
    // one (in the code view, in the monospaced look). The range of the lines styled.
    Kestrine::TextRange styleNoteLines(bool isSourceMode, qsizetype from, qsizetype length);

private:
    void styleLine(const Kestrine::ScriptIndex& index, qsizetype number);
    // The line at `location` is the empty one after the text's last line break.
    bool isEmptyLastLine(qsizetype location) const;
    LineLook noteLook(const QTextBlock& block, bool isSourceMode, qreal spacingAfterPrevious) const;
    // Gives the line starting at `location` its look.
    void apply(qsizetype location, const LineLook& look);
    void report(Kestrine::TextRange line) const;

    ScriptTextDocument& document;
    QTextCursor& cursor;
    const ScriptLineLooks& looks;
    LineObserver observer;
};

}
