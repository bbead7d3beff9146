/*
 * Builds extra selections, each a range of the document with an ink colour, for a view to paint.
 * For the caret's line, markup offsets are found in the line's text and moved to document
 * positions; for focus mode the whole text is coloured in three parts. The pale dictation ink is
 * worked into a list the other functions have filled, so addLiveDictation has to run after them.
 */
#include "Norvelia/View/ViewOverlays.h"

#include "Norvelia/View/ScriptLineLooks.h"
#include "Norvelia/View/ViewMarkup.h"

#include <algorithm>
#include <utility>

using namespace Kestrine;

namespace Norvelia::ViewOverlays {

namespace {

// The alpha of the ink of partial dictated text.
constexpr qreal partialDictationAlpha = 0.58;

// The overlay comes by value, so its format and document carry over and only the range changes.
// KeepAnchor makes the second move select from the first position.
QTextEdit::ExtraSelection selectionOf(QTextEdit::ExtraSelection selection, TextRange range)
{
    selection.cursor.setPosition(int(range.location));
    selection.cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    return selection;
}

void addColored(Overlays& overlays, QTextDocument& document, TextRange range, const QColor& color)
{
    // The character count includes the final paragraph separator, so the last position a cursor
    // can take is one less. A range that runs past it is cut, as setPosition does not move to a
    // position outside the document.
    const qsizetype end = std::min<qsizetype>(range.end(), document.characterCount() - 1);
    // Empty ranges end here, so callers need not test for them.
    if (range.location >= end)
        return;
    QTextEdit::ExtraSelection selection;
    selection.cursor = QTextCursor(&document);
    selection.format.setForeground(color);
    overlays.append(selectionOf(selection, TextRange{range.location, end - range.location}));
}

void addBoldMarkers(Overlays& overlays, QTextDocument& document, QStringView line, qsizetype base,
                    const ScriptStyleSheet& styleSheet)
{
    // The pairs are given from the start of `line`; adding `base` makes them positions in the
    // document.
    for (const ViewMarkup::BoldMarkup& markup : ViewMarkup::boldMarkups(line)) {
        for (TextRange marker : {markup.opening, markup.closing})
            addColored(overlays, document, TextRange{base + marker.location, marker.length},
                       styleSheet.activeBoldMarkerColor());
    }
}

}

Overlays activeScriptLine(ScriptTextDocument& document, const ScriptLine& line, const ScriptStyleSheet& styleSheet)
{
    Overlays overlays;
    // A line too long to style has no faint markers to bring out.
    if (line.bodyRange.length <= 0 || line.role == LineRole::meta
        || line.range.length > ScriptLineLooks::longestStyledLine)
        return overlays;
    const QString body = document.lineText(line.bodyRange);
    // The length counts from the body's start, not the line's: a marker of 3 in a body that starts
    // at 100 colours 100 to 103.
    if (const std::optional<qsizetype> marker = ViewMarkup::lineMarkerLength(body))
        addColored(overlays, document, TextRange{line.bodyRange.location, *marker},
                   styleSheet.activeMarkerColor(line.role));
    addBoldMarkers(overlays, document, body, line.bodyRange.location, styleSheet);
    return overlays;
}

Overlays activeNoteLine(ScriptTextDocument& document, TextRange range, const ScriptStyleSheet& styleSheet)
{
    Overlays overlays;
    if (range.length > ScriptLineLooks::longestStyledLine)
        return overlays;
    QString line = document.lineText(range);
    // The range holds the line break, which may be a heading's white space.
    if (line.size() < range.length)
        line.append(u'\n');
    // A line of just "##" with its break is a range of 3: the break serves as the white space, and
    // the marker covers all 3.
    if (const std::optional<ViewMarkup::NoteHeading> heading = ViewMarkup::noteHeading(line))
        addColored(overlays, document, TextRange{range.location, heading->markerLength},
                   styleSheet.noteHeadingMarkerColor(true));
    addBoldMarkers(overlays, document, line, range.location, styleSheet);
    return overlays;
}

Overlays dimming(ScriptTextDocument& document, TextRange focus, const ScriptStyleSheet& styleSheet)
{
    Overlays overlays;
    const qsizetype length = document.characterCount() - 1;
    const QColor faint = styleSheet.inkColor(0.3);
    // The three parts meet but do not overlap, so no character gets two inks: a focus of 40 to 60
    // in a text of 100 leaves 0 to 40 and 60 to 100 faint. With the focus at the very start or
    // end, one faint part is empty and adds nothing.
    addColored(overlays, document, TextRange{0, focus.location}, faint);
    addColored(overlays, document, focus, styleSheet.inkColor());
    addColored(overlays, document, TextRange{focus.end(), length - focus.end()}, faint);
    return overlays;
}

void addLiveDictation(Overlays& overlays, ScriptTextDocument& document, TextRange live, const ScriptStyleSheet& styleSheet)
{
    // Qt paints only the first of the coloured overlays that meet, so the pale one goes first and the others
    // leave its range to it.
    Overlays shown;
    addColored(shown, document, live, styleSheet.inkColor(partialDictationAlpha));
    for (const QTextEdit::ExtraSelection& overlay : std::as_const(overlays)) {
        const qsizetype start = overlay.cursor.selectionStart();
        const qsizetype end = overlay.cursor.selectionEnd();
        if (end <= live.location || live.end() <= start) {
            shown.append(overlay);
            continue;
        }
        // An overlay that meets the live range keeps only what sticks out: 0 to 50 around a live
        // range of 20 to 30 becomes 0 to 20 and 30 to 50. One that lies wholly inside it leaves no
        // part and vanishes.
        for (const TextRange part : {TextRange{start, live.location - start}, TextRange{live.end(), end - live.end()}}) {
            if (part.length > 0)
                shown.append(selectionOf(overlay, part));
        }
    }
    overlays = std::move(shown);
}

}
