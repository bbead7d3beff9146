/*
 * Builds the look of one line by laying a base character format over its whole body and then
 * merging narrower formats onto it, in the order marker, bold markup, tagged names. Script lines
 * take their base from the role the index gives them, note lines from a heading test on their own
 * text, and code view lines have one format throughout. The helpers work with positions relative
 * to the line's text, and `base` shifts them to positions in the whole text. The style sheet
 * supplies the fonts, colours and spacings and is held by reference, so it must outlive this
 * object.
 */
#include "Norvelia/View/ScriptLineLooks.h"

#include "Kestrine/Foundation/CanonicalText.h"
#include "Norvelia/Kit/ViewFonts.h"
#include "Norvelia/View/ViewMarkup.h"

#include <algorithm>

using namespace Kestrine;

namespace Norvelia {

namespace {

// Only the properties set on `font` enter the format, and no colour does, so merging it into a run
// leaves the run's colour as it was.
QTextCharFormat fontLook(const QFont& font)
{
    QTextCharFormat look;
    look.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    return look;
}

QTextCharFormat colorLook(const QColor& color)
{
    QTextCharFormat look;
    look.setForeground(color);
    return look;
}

// The spacing type has to be set too: under Qt's default percentage type a kern of 8 would mean 8
// percent of the normal advance, not 8 units of extra space.
QTextCharFormat kernLook(qreal kern)
{
    QTextCharFormat look;
    look.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    look.setFontLetterSpacing(kern);
    return look;
}

// Character cues and transitions keep their marker inside their centred or right-aligned text.
bool hangsMarker(LineRole role)
{
    return role != LineRole::character && role != LineRole::transition;
}

// Unmarked lines of these roles line up with the text of marked ones.
bool alignsWithMarkedText(LineRole role)
{
    return role == LineRole::action || role == LineRole::subtitle || role == LineRole::note;
}

}

ScriptLineLooks::ScriptLineLooks(const ScriptStyleSheet& styleSheet, const QList<ScriptEntity>& taggedEntities)
    : sheet(styleSheet)
{
    for (const ScriptEntity& entity : taggedEntities) {
        if (!entity.name.isEmpty())
            entitiesLongestFirst.append(entity);
    }
    // The sort is stable, so of two entities with the same name the one given first stays first,
    // and its kind decides the highlight.
    std::stable_sort(entitiesLongestFirst.begin(), entitiesLongestFirst.end(),
                     [](const ScriptEntity& first, const ScriptEntity& second) {
                         return first.name.size() > second.name.size();
                     });
}

// Source mode wins when both flags are set.
QTextCharFormat ScriptLineLooks::plainCharacters(const ScriptStyleSheet& sheet, bool isSourceMode, bool isNoteMode)
{
    if (isSourceMode)
        return sheet.sourceStyle().character;
    return isNoteMode ? sheet.noteBodyStyle().character : sheet.roleStyle(LineRole::action).character;
}

LineLook ScriptLineLooks::plainLine(qsizetype location, qsizetype length, const QTextCharFormat& characters) const
{
    return LineLook{FormatRuns(location, length, characters), QTextBlockFormat(), characters, 0};
}

// `number` must be a valid index into `lines`, and the ranges of the lines are positions in
// `source`.
LineLook ScriptLineLooks::scriptLine(const QList<ScriptLine>& lines, qsizetype number, QStringView source) const
{
    const ScriptLine& line = lines[number];
    if (line.range.length > longestStyledLine)
        return plainLine(line.bodyRange.location, line.bodyRange.length, plainCharacters(sheet, false, false));
    const TextStyle& style = sheet.roleStyle(line.role);
    // A copy, because the indents below depend on this line's marker while the sheet's style is
    // shared by every line of the role.
    ParagraphStyle paragraph = style.paragraph;
    FormatRuns runs(line.bodyRange.location, line.bodyRange.length, style.character);
    if (line.bodyRange.length > 0 && line.role != LineRole::meta) {
        const qsizetype base = line.bodyRange.location;
        const QStringView body = source.sliced(base, line.bodyRange.length);
        const std::optional<qsizetype> marker = ViewMarkup::lineMarkerLength(body);
        const qsizetype markerLength = marker.value_or(0);
        if (marker) {
            const QTextCharFormat look = sheet.markerLook(line.role);
            runs.merge(base, markerLength, look);
            // A marker of length zero must not get here: the kern goes on the marker's last
            // character, which would then be the one before the line.
            if (hangsMarker(line.role) && markerLength > 0) {
                runs.merge(base + markerLength - 1, 1, kernLook(sheet.markerKern()));
                const qreal markerWidth = sheet.markerWidth(line.role, body.first(markerLength));
                paragraph.headIndent = std::max(paragraph.headIndent, sheet.markerIndent());
                // The first line starts left of the others by the marker's width, so its text
                // begins where wrapped lines do. With a head indent of 28 and a marker of 20, kern
                // included, it starts at 8 and the text at 28. A marker wider than the indent
                // starts at 0 and pushes the text right.
                paragraph.firstLineHeadIndent = std::max<qreal>(paragraph.headIndent - markerWidth, 0);
            }
        } else if (alignsWithMarkedText(line.role)) {
            paragraph.headIndent = std::max(paragraph.headIndent, sheet.markerIndent());
            paragraph.firstLineHeadIndent = paragraph.headIndent;
        }
        styleBoldMarkup(runs, body, base, style);
        highlightEntities(runs, body, base, markerLength);
    }
    // The space below the previous line is read from that line's role, so a change of role alters
    // the look of the following line as well. The first line has nothing above it.
    const qreal spacingAfterPrevious = number > 0 ? sheet.roleStyle(lines[number - 1].role).paragraph.spacingAfter : 0;
    return LineLook{runs, paragraph.blockFormat(spacingAfterPrevious), style.character, paragraph.spacingAfter};
}

LineLook ScriptLineLooks::sourceLine(qsizetype location, qsizetype length) const
{
    if (length > longestStyledLine)
        return plainLine(location, length, plainCharacters(sheet, true, false));
    const TextStyle& source = sheet.sourceStyle();
    return LineLook{FormatRuns(location, length, source.character), source.paragraph.blockFormat(0), source.character,
                    source.paragraph.spacingAfter};
}

LineLook ScriptLineLooks::noteLine(qsizetype location, QStringView text, bool hasLineBreak,
                                   qreal spacingAfterPrevious) const
{
    if (text.size() > longestStyledLine)
        return plainLine(location, text.size(), plainCharacters(sheet, false, true));
    // The heading's white space may be the line break itself, as in a line that holds "#" alone.
    const std::optional<ViewMarkup::NoteHeading> heading =
        ViewMarkup::noteHeading(hasLineBreak ? text.toString() + u'\n' : text.toString());
    // The level picks the base style for the whole line, and bold markup then derives its font
    // from that style, so bold words in a heading keep the heading's size.
    const TextStyle& style = heading ? sheet.noteHeadingStyle(heading->level) : sheet.noteBodyStyle();
    FormatRuns runs(location, text.size(), style.character);
    const qsizetype markerLength = heading ? heading->markerLength : 0;
    if (heading)
        runs.merge(location, markerLength, colorLook(sheet.noteHeadingMarkerColor(false)));
    styleBoldMarkup(runs, text, location, style);
    // Without a heading `markerLength` is 0 and names are looked for from the start of the line;
    // with one, the marker itself is never highlighted.
    highlightEntities(runs, text, location, markerLength);
    return LineLook{runs, style.paragraph.blockFormat(spacingAfterPrevious), style.character,
                    style.paragraph.spacingAfter};
}

void ScriptLineLooks::styleBoldMarkup(FormatRuns& runs, QStringView text, qsizetype base, const TextStyle& style) const
{
    const QList<ViewMarkup::BoldMarkup> markups = ViewMarkup::boldMarkups(text);
    // Lines without bold markup leave before any font is derived.
    if (markups.isEmpty())
        return;
    const QFont lineFont = style.font();
    const QTextCharFormat boldLook = fontLook(ViewFonts::boldVariant(lineFont));
    const QTextCharFormat markerLook = sheet.boldMarkerLook(lineFont);
    for (const ViewMarkup::BoldMarkup& markup : markups) {
        runs.merge(base + markup.text.location, markup.text.length, boldLook);
        runs.merge(base + markup.opening.location, markup.opening.length, markerLook);
        runs.merge(base + markup.closing.location, markup.closing.length, markerLook);
    }
}

void ScriptLineLooks::highlightEntities(FormatRuns& runs, QStringView text, qsizetype base, qsizetype start) const
{
    if (entitiesLongestFirst.isEmpty() || start >= text.size())
        return;
    // Made once per line and searched for every name. The positions it gives back are used
    // relative to `text`, hence `base` in the merge.
    const CanonicalText searched(text);
    QList<TextRange> highlighted;
    for (const ScriptEntity& entity : entitiesLongestFirst) {
        // Ranges taken by earlier names block later ones that overlap them. With 3 to 7 taken, an
        // occurrence from 5 to 7 is skipped, while one from 7 to 9 only touches the end and is
        // highlighted.
        for (const TextRange& occurrence : searched.occurrences(entity.name, start)) {
            const bool overlaps = std::any_of(highlighted.cbegin(), highlighted.cend(), [&](TextRange taken) {
                return occurrence.location < taken.end() && taken.location < occurrence.end();
            });
            if (overlaps)
                continue;
            highlighted.append(occurrence);
            runs.merge(base + occurrence.location, occurrence.length, sheet.entityHighlight(entity.kind));
        }
    }
}

}
