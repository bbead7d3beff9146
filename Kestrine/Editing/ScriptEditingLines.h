#pragma once

#include "Kestrine/Editing/TextEdit.h"
#include "Kestrine/Screenplay/ScriptLine.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <optional>

namespace Kestrine {

// The line geometry that the editing transforms share: which ranges may be edited, which lines a
// selection touches, and whether a line lies in the front-matter block. Everything reads only the lines
// concerned (and the top of the text for the front matter), so a transform costs no walk over the
// whole manuscript.
namespace ScriptEditing {

// The lines a selection touches, from the line holding its first unit to the line holding its last (the
// caret's line for an empty selection). The span runs from the first line's start to the end of the last
// line's body.
struct SelectedLines {
    TextRange span;
    QList<LineBounds> lines;
};

// Whether the range lies within the text and neither of its ends falls inside a surrogate pair or
// between CR and LF.
bool isEditableRange(qsizetype location, qsizetype length, QStringView text);

// The edit as a transform may hand it out, or none: its range must be editable, it must join no lone CR
// with an LF and no lone high surrogate with a low one (neither across the ends of the replacement nor inside
// it), and its selection must lie within the new text without splitting a pair. Every public transform
// returns through here, so no edit fuses two lines or two halves of different characters.
std::optional<TextEdit> soundEdit(QStringView text, std::optional<TextEdit> edit);

// Whether the line starting at `lineStart` lies in the front-matter block.
bool startsInFrontMatter(QStringView text, qsizetype lineStart);

// The selected lines; none when the selection is not editable or its lines meet the front matter.
std::optional<SelectedLines> selectedLineBounds(TextRange selection, QStringView text);

// Whether a trimmed line holds a marker and nothing else, and so counts as an empty line.
bool isBareMarker(QStringView trimmedLine);

inline QStringView bodyText(QStringView text, const LineBounds& line)
{
    return text.sliced(line.body.location, line.body.length);
}

inline QStringView terminatorText(QStringView text, const LineBounds& line)
{
    return text.sliced(line.body.end(), line.full.end() - line.body.end());
}

QString joined(std::initializer_list<QStringView> parts);

// Every selected line's body rewritten by `rewrite(body)`, joined with the lines' own line breaks (none
// after the last).
template <typename Rewrite>
QString rewriteLines(QStringView text, const SelectedLines& selected, Rewrite&& rewrite)
{
    QString replacement;
    for (qsizetype index = 0; index < selected.lines.size(); ++index) {
        const LineBounds& line = selected.lines[index];
        replacement += rewrite(bodyText(text, line));
        if (index + 1 < selected.lines.size())
            replacement.append(terminatorText(text, line));
    }
    return replacement;
}

}

}
