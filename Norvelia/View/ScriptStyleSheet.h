#pragma once

#include "Kestrine/Screenplay/LineRole.h"
#include "Norvelia/Document/ScriptEntity.h"
#include "Norvelia/Kit/Appearance.h"
#include "Norvelia/View/ParagraphStyle.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QTextCharFormat>

#include <array>

namespace Norvelia {

// A look of text: the character format (font and colour) and the paragraph.
struct TextStyle {
    QTextCharFormat character;
    ParagraphStyle paragraph;

    QFont font() const { return character.font(); }
};

// The looks of the script view at one font scale in one appearance: the style of each line role, of the
// code view, of note text and note headings, and of markers, bold markup and tagged names. Sizes are
// logical pixels; most grow with the scale, a few stay fixed. Made once for a scale and an appearance and
// kept while both last, so styling a line copies formats instead of making fonts. Main thread only.
class ScriptStyleSheet {
public:
    ScriptStyleSheet(qreal scale, Appearance appearance);

    qreal scale() const { return fontScale; }
    Appearance appearance() const { return shownAppearance; }

    const TextStyle& roleStyle(Kestrine::LineRole role) const;
    const TextStyle& sourceStyle() const { return source; }
    const TextStyle& noteBodyStyle() const { return noteBody; }
    // Levels 1 to 3: the note body with a heading font and paragraph.
    const TextStyle& noteHeadingStyle(int level) const;

    // What a line's marker adds to the line's format away from the caret: a faint monospaced marker, or for
    // a scene heading a faint accent in the heading's own font.
    QTextCharFormat markerLook(Kestrine::LineRole role) const;
    // The colour of the marker on the caret's line.
    QColor activeMarkerColor(Kestrine::LineRole role) const;
    // What "**" of bold markup adds away from the caret: faint and small, sized after the line's font.
    QTextCharFormat boldMarkerLook(const QFont& lineFont) const;
    QColor activeBoldMarkerColor() const;
    // The colour of a note heading's "#" run away from and on the caret's line.
    QColor noteHeadingMarkerColor(bool isActive) const;
    // What a tagged name adds: a pale tint behind it and an underline.
    const QTextCharFormat& entityHighlight(ScriptEntityKind kind) const;

    // The space after a marker, and the indent the text after a marker lines up at.
    qreal markerKern() const { return kern; }
    qreal markerIndent() const { return indent; }
    // The width a line's marker text takes, its kern included: in the monospaced marker font, or for a scene
    // heading in the heading's font.
    qreal markerWidth(Kestrine::LineRole role, QStringView marker) const;

    QColor inkColor(qreal alpha = 1.0) const;
    QColor placeholderColor() const;
    QColor paperColor() const;
    QColor selectionColor() const;
    QColor scrollerColor() const;

    // The scene numbers in the margin and the rule above each scene after the first.
    QFont sceneNumberFont() const { return sceneNumber; }
    QColor sceneNumberColor() const;
    QColor sceneRuleColor() const;

    // The font the placeholder takes when the typing format names none.
    QFont placeholderFont(bool isSourceMode) const;

private:
    qreal fontScale;
    Appearance shownAppearance;
    std::array<TextStyle, Kestrine::allLineRoles.size()> roles;
    TextStyle source;
    TextStyle noteBody;
    std::array<TextStyle, 3> noteHeadings;
    std::array<QTextCharFormat, allScriptEntityKinds.size()> highlights;
    QTextCharFormat markerFormat;
    QFont markerFont;
    QFont sceneNumber;
    qreal kern;
    qreal indent;
    // By marker text, the scene heading's in its own table.
    mutable QHash<QString, qreal> markerWidths;
    mutable QHash<QString, qreal> sceneMarkerWidths;
};

// x rounded to the nearest half, halves away from zero.
qreal roundedToHalf(qreal x);
// x rounded to the nearest whole number, halves away from zero.
qreal roundedToWhole(qreal x);

}
