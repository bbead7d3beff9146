/*
 * Works out text edits for the manuscript without changing it: each result holds the range to
 * replace, the replacement and the selection to set afterwards. The four commands at the end pass
 * their arguments to a helper in the unnamed namespace, which answers none as soon as a condition
 * for the command fails. What the helper answers then goes through soundEdit, so a new command
 * needs that last step too. No state is kept between calls.
 */
#include "Kestrine/Editing/ScriptEditing.h"

#include "Kestrine/Editing/ScriptEditingLines.h"
#include "Kestrine/Screenplay/LineClassifier.h"
#include "Kestrine/Screenplay/ScriptText.h"

#include <array>

using namespace Qt::StringLiterals;

namespace Kestrine::ScriptEditing {

namespace {

using namespace Screenplay;

struct QuickMarker {
    QStringView typed;
    QStringView prefix;
};

// Full-width keys share the ASCII key's prefix, so either keyboard form writes the same markup. A
// prefix is not always the key plus a space: "/" gives "// ", three units long, so callers must
// use the prefix's own size.
constexpr std::array<QuickMarker, 11> quickMarkerPrefixes = {{
    {u"!", u"! "},
    {u"！", u"! "},
    {u"+", u"+ "},
    {u"＋", u"+ "},
    {u"@", u"@ "},
    {u"#", u"# "},
    {u"¥", u"¥ "},
    {u"￥", u"¥ "},
    {u"%", u"% "},
    {u"％", u"% "},
    {u"/", u"// "},
}};

std::optional<QStringView> quickMarkerPrefix(QStringView typed)
{
    for (const QuickMarker& marker : quickMarkerPrefixes) {
        if (marker.typed == typed)
            return marker.prefix;
    }
    return std::nullopt;
}

// The dialogue context seen from the lines above `lineStart`: the first blank or marked line upward
// decides; unmarked lines with text are passed over.
bool previousLineIsSpeaker(qsizetype lineStart, QStringView text)
{
    for (qsizetype start = lineStart; start > 0;) {
        // The position before a line's start lies in the line above, so each round moves up one
        // line until start reaches 0.
        const LineBounds line = lineBounds(text, start - 1);
        const QStringView body = trimmed(bodyText(text, line));
        if (body.isEmpty())
            return false;
        if (const std::optional<MarkedLine> marked = parseMarkedLine(body))
            return marked->role == LineRole::character || marked->role == LineRole::paren;
        start = line.full.location;
    }
    return false;
}

// One line of `toggleNote`.
QString toggleNotePrefix(QStringView body, bool isRemoving)
{
    if (isRemoving) {
        // When removing, each line with text begins with "//" after its indentation, so the first
        // hit is the note marker. Blank lines have no hit and stay as they are.
        const qsizetype marker = body.indexOf(u"//");
        if (marker < 0)
            return body.toString();
        qsizetype end = marker + 2;
        const bool isSpaceAfter = end < body.size() && isWhiteSpace(body[end].unicode());
        // One blank after the marker goes with it, so "  // abc" becomes "  abc". A blank that
        // firstCharacterLength counts as part of a longer character stays, as dropping one unit
        // would cut that character.
        if (isSpaceAfter && firstCharacterLength(body.sliced(end)) == 1)
            ++end;
        return joined({body.first(marker), body.sliced(end)});
    }
    const QStringView line = trimmed(body);
    if (line.isEmpty())
        return u"// 备注"_s;
    // In a mixed selection the lines that are notes already stay as they are instead of getting a
    // second marker.
    if (hasCharacterPrefix(line, u"//"))
        return body.toString();
    return joined({u"// ", body});
}

std::optional<TextEdit> quickMarkerEdit(QStringView typed, const QString& text, TextRange selection)
{
    const std::optional<QStringView> prefix = quickMarkerPrefix(typed);
    if (!prefix || selection.length != 0 || !isEditableRange(selection.location, 0, text))
        return std::nullopt;
    const qsizetype caret = selection.location;
    const LineBounds line = lineBounds(text, caret);
    // The slice below needs a length that is not negative, so a caret past the body's end has to
    // leave here.
    if (caret > line.body.end())
        return std::nullopt;
    if (!trimmed(QStringView(text).sliced(caret, line.body.end() - caret)).isEmpty())
        return std::nullopt;

    // An empty line is replaced whole, stray blanks included. After a bare marker only the part up
    // to the caret is replaced: typing "@" after "#" leaves "@ ". Both ranges start at the body's
    // start, which is why the final caret is that start plus the prefix's size.
    const QStringView beforeCaret =
        trimmed(QStringView(text).sliced(line.body.location, caret - line.body.location));
    TextRange range;
    if (beforeCaret.isEmpty())
        range = line.body;
    else if (isBareMarker(beforeCaret))
        range = TextRange{line.body.location, caret - line.body.location};
    else
        return std::nullopt;
    if (startsInFrontMatter(text, line.full.location))
        return std::nullopt;
    return TextEdit{range, prefix->toString(), TextRange{line.body.location + prefix->size(), 0}};
}

std::optional<TextEdit> enterEdit(const QString& text, TextRange selection, const QString& newline,
                                  const std::optional<ScriptLine>& indexedLine)
{
    if (selection.length != 0 || !isEditableRange(selection.location, 0, text))
        return std::nullopt;
    const qsizetype caret = selection.location;
    const LineBounds line = lineBounds(text, caret);
    if (caret > line.body.end())
        return std::nullopt;

    std::optional<LineRole> fallbackRole;
    // An index entry whose range differs may describe older text, so its role is not used.
    if (indexedLine && indexedLine->bodyRange == line.body) {
        if (indexedLine->role == LineRole::meta)
            return std::nullopt;
        fallbackRole = indexedLine->role;
    }
    const QStringView body = bodyText(text, line);
    if (!trimmed(body.sliced(caret - line.body.location)).isEmpty())
        return std::nullopt;
    const QStringView trimmedBody = trimmed(body);
    if (trimmedBody.isEmpty())
        return std::nullopt;
    // A current index has already placed the line; without one, look for the front matter ourselves.
    if (!fallbackRole && startsInFrontMatter(text, line.full.location))
        return std::nullopt;

    // A marker in the text itself outranks the index's role, and the role implied by the text and
    // the lines above is the last resort.
    const std::optional<MarkedLine> marked = parseMarkedLine(trimmedBody);
    LineRole role;
    if (marked)
        role = marked->role;
    else if (fallbackRole)
        role = *fallbackRole;
    else
        role = implicitRole(trimmedBody, previousLineIsSpeaker(line.full.location, text));

    QStringView nextMarker = u"+ ";
    if (role == LineRole::character || role == LineRole::paren)
        nextMarker = u"# ";
    else if (role == LineRole::note)
        nextMarker = u"// ";
    else if (role == LineRole::pagebreak)
        return std::nullopt;

    QStringView prefix;
    // Only unmarked action, dialogue and paren lines get their marker written out; other unmarked
    // roles keep their text as typed.
    if (!marked) {
        if (role == LineRole::action)
            prefix = u"+ ";
        else if (role == LineRole::dialogue)
            prefix = u"# ";
        else if (role == LineRole::paren)
            prefix = u"¥ ";
    } else if (marked->role == LineRole::scene && hasInteriorExteriorToken(trimmedBody)) {
        prefix = u"! ";
    }

    // Both branches drop blanks after the caret. With "\n" as newline, "+ Run" at caret 5 only
    // gains "\n+ ", leaving the caret at 8. An unmarked action "Hello" at caret 5 is rewritten
    // whole as "+ Hello\n+ ", leaving it at 10.
    TextRange range;
    QString replacement;
    if (prefix.isEmpty()) {
        range = TextRange{caret, line.body.end() - caret};
        replacement = joined({newline, nextMarker});
    } else {
        range = line.body;
        replacement = joined({prefix, body.first(caret - line.body.location), newline, nextMarker});
    }
    return TextEdit{range, replacement, TextRange{range.location + replacement.size(), 0}};
}

std::optional<TextEdit> toggleNoteEdit(const QString& text, TextRange selection)
{
    const std::optional<SelectedLines> selected = selectedLineBounds(selection, text);
    if (!selected)
        return std::nullopt;
    bool hasText = false;
    bool isEveryTextANote = true;
    for (const LineBounds& line : selected->lines) {
        const QStringView body = trimmed(bodyText(text, line));
        if (body.isEmpty())
            continue;
        hasText = true;
        isEveryTextANote = isEveryTextANote && hasCharacterPrefix(body, u"//");
    }
    // A selection of blank lines alone counts as adding, so each gets the placeholder note.
    const bool isRemoving = hasText && isEveryTextANote;
    const QString replacement = rewriteLines(text, *selected, [isRemoving](QStringView body) {
        return toggleNotePrefix(body, isRemoving);
    });
    // The whole rewritten span stays selected, so a second call works on the same lines.
    const TextRange span = selected->span;
    return TextEdit{span, replacement, TextRange{span.location, replacement.size()}};
}

std::optional<TextEdit> boldEdit(const QString& text, TextRange selection)
{
    if (!isEditableRange(selection.location, selection.length, text))
        return std::nullopt;
    constexpr QStringView marker = u"**";
    const qsizetype start = selection.location;
    const qsizetype length = selection.length;
    // With nothing selected, a placeholder goes in between the markers and its two units are
    // selected, ready to be typed over.
    if (length == 0)
        return TextEdit{selection, u"**重点**"_s, TextRange{start + 2, 2}};

    const QStringView all(text);
    const QStringView selected = all.sliced(start, length);
    // Markers just outside the selection go first: in "**ab**" with "ab" selected, the range grows
    // from {2, 2} to {0, 6} and the selection becomes {0, 2}. The size checks keep both slices
    // inside the text.
    if (start >= 2 && all.size() - selection.end() >= 2 && all.sliced(start - 2, 2) == marker
        && all.sliced(selection.end(), 2) == marker)
        return TextEdit{TextRange{start - 2, length + 4}, selected.toString(), TextRange{start - 2, length}};
    // Four units are the least that hold two separate markers; "***" starts and ends with "**"
    // too, but the two overlap and the inner length would be -1.
    if (length >= 4 && selected.startsWith(marker) && selected.endsWith(marker))
        return TextEdit{selection, selected.sliced(2, length - 4).toString(), TextRange{start, length - 4}};
    // The selection stays on the text inside the new markers, so calling bold again removes them.
    return TextEdit{selection, joined({marker, selected, marker}), TextRange{start + 2, length}};
}

}

bool supportsQuickMarker(QStringView typed)
{
    return quickMarkerPrefix(typed).has_value();
}

std::optional<TextEdit> quickMarker(QStringView typed, const QString& text, TextRange selection)
{
    return soundEdit(text, quickMarkerEdit(typed, text, selection));
}

std::optional<TextEdit> enter(const QString& text, TextRange selection, const QString& newline,
                              const std::optional<ScriptLine>& indexedLine)
{
    return soundEdit(text, enterEdit(text, selection, newline, indexedLine));
}

std::optional<TextEdit> toggleNote(const QString& text, TextRange selection)
{
    return soundEdit(text, toggleNoteEdit(text, selection));
}

std::optional<TextEdit> bold(const QString& text, TextRange selection)
{
    return soundEdit(text, boldEdit(text, selection));
}

}
