/*
 * Works out the fonts, colours and spacings of a script view for one scale and one appearance. The
 * constructor builds the role, note, code view, highlight and marker formats up front, and the
 * style getters hand out references to them, which are good only as long as the sheet lives.
 * Single colours are resolved on request from the stored appearance. Marker widths are measured
 * when first asked for and then kept, so they rely on the marker fonts staying as the constructor
 * set them.
 */
#include "Norvelia/View/ScriptStyleSheet.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/ViewFonts.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

using namespace Kestrine;

namespace Norvelia {

namespace {

using Alignment = ParagraphStyle::Alignment;

// Properties that `font` leaves unset stay out of the format, so that it can be merged with
// others.
QTextCharFormat characterFormat(const QFont& font, const QColor& color)
{
    QTextCharFormat format;
    format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    format.setForeground(color);
    return format;
}

// Dialogue and parentheticals stand in a column of their own, whatever the scale.
ParagraphStyle indentedParagraph(qreal lineSpacing, qreal spacingAfter, qreal indent)
{
    return ParagraphStyle{Alignment::left, lineSpacing, 0, spacingAfter, indent, indent, -indent};
}

// Begins with the look of action lines, which is why that case changes nothing, and each other
// role replaces only what differs. Font sizes are scaled first and rounded afterwards: at scale
// 1.25 the 17.5 of the serif text becomes 21.875 and then 22.
TextStyle roleTextStyle(LineRole role, qreal s, Appearance appearance)
{
    QFont font = ViewFonts::serifFont(roundedToHalf(17.5 * s));
    // A pointer, since a case may switch to another palette colour; it is resolved for the
    // appearance once, at the end.
    const AdaptiveColor* color = &AdaptivePalette::inkColor();
    ParagraphStyle paragraph{Alignment::natural, 6.5 * s, 0, 7 * s};
    switch (role) {
    case LineRole::episode:
        font = ViewFonts::boldVariant(ViewFonts::serifFont(roundedToWhole(27 * s)));
        paragraph = {Alignment::natural, 4 * s, 12 * s, 14 * s};
        break;
    case LineRole::scene:
        font = ViewFonts::systemFont(roundedToHalf(16.5 * s), QFont::DemiBold);
        paragraph = {Alignment::natural, 4 * s, 16 * s, 6 * s};
        break;
    case LineRole::action:
        break;
    case LineRole::character:
        font = ViewFonts::systemFont(roundedToHalf(14.5 * s), QFont::DemiBold);
        // The space below is a fixed 2 instead of a scaled one, so a cue stays close to the line
        // under it at large scales.
        paragraph = {Alignment::centre, 3 * s, 11 * s, 2};
        break;
    case LineRole::dialogue:
        paragraph = indentedParagraph(6 * s, 6.5 * s, 108);
        break;
    case LineRole::paren:
        font = ViewFonts::systemFont(roundedToHalf(13.5 * s));
        color = &AdaptivePalette::secondaryInkColor();
        paragraph = indentedParagraph(6 * s, 2 * s, 136);
        break;
    case LineRole::transition:
        font = ViewFonts::systemFont(roundedToHalf(14 * s), QFont::DemiBold);
        paragraph = {Alignment::right, 6.5 * s, 8 * s, 8 * s};
        break;
    case LineRole::subtitle:
        font = ViewFonts::systemFont(roundedToHalf(14.5 * s));
        color = &AdaptivePalette::secondaryInkColor();
        paragraph = {Alignment::natural, 4 * s, 0, 4 * s};
        break;
    case LineRole::note:
    case LineRole::pagebreak:
        font = ViewFonts::systemFont(roundedToHalf(13 * s));
        color = &AdaptivePalette::secondaryInkColor();
        paragraph = {Alignment::natural, 4 * s, 0, 4 * s};
        break;
    case LineRole::meta:
        font = ViewFonts::systemFont(roundedToHalf(13 * s));
        color = &AdaptivePalette::secondaryInkColor();
        paragraph = {Alignment::natural, 1.5, 0, 1.5};
        break;
    // Nothing here depends on the scale, so blank lines keep their height when the text grows.
    case LineRole::blank:
        font = ViewFonts::systemFont(10);
        paragraph = {Alignment::natural, 0, 0, 2};
        break;
    }
    return TextStyle{characterFormat(font, color->resolved(appearance)), paragraph};
}

// The character tint is returned after the switch, so the function has a result on every path.
const AdaptiveColor& entityTint(ScriptEntityKind kind)
{
    switch (kind) {
    case ScriptEntityKind::prop:
        return AdaptivePalette::propTintColor();
    case ScriptEntityKind::scene:
        return AdaptivePalette::sceneTintColor();
    case ScriptEntityKind::character:
        break;
    }
    return AdaptivePalette::characterTintColor();
}

}

// Doubling, rounding and halving gives steps of 0.5: 20.625 becomes 41.25, then 41, then 20.5.
// Ties go away from zero, as std::round does.
qreal roundedToHalf(qreal x)
{
    return std::round(x * 2) / 2;
}

qreal roundedToWhole(qreal x)
{
    return std::round(x);
}

// The kern and the marker indent are rounded to whole units, 10 and 35 at scale 1.25. The scene
// number font has the same size at every scale.
ScriptStyleSheet::ScriptStyleSheet(qreal scale, Appearance appearance)
    : fontScale(scale)
    , shownAppearance(appearance)
    , sceneNumber(ViewFonts::systemFont(10.5, QFont::Medium))
    , kern(roundedToWhole(8 * scale))
    , indent(roundedToWhole(28 * scale))
{
    const qreal s = scale;
    // The role's numeric value is its place in the array, here and in roleStyle, so a new role
    // needs both an entry in `allLineRoles` and room in `roles`.
    for (LineRole role : allLineRoles)
        roles[std::size_t(role)] = roleTextStyle(role, s, appearance);

    const QColor ink = AdaptivePalette::inkColor().resolved(appearance);
    source = TextStyle{characterFormat(ViewFonts::monospacedFont(roundedToHalf(14 * s)), ink),
                       ParagraphStyle{Alignment::natural, 5 * s}};
    noteBody = TextStyle{characterFormat(ViewFonts::serifFont(roundedToHalf(17.5 * s)), ink),
                         ParagraphStyle{Alignment::natural, 7 * s, 0, 7.5 * s}};
    // One size per heading level; the loop runs over `noteHeadings`, so this list must not be
    // shorter than that one.
    const std::array<qreal, 3> headingSizes = {24, 20, 18};
    for (std::size_t level = 0; level < noteHeadings.size(); ++level) {
        TextStyle& heading = noteHeadings[level];
        // The copy brings the ink colour, so the note body has to be set before this loop. The
        // font and the paragraph are then replaced, and the sizes are scaled without rounding.
        heading = noteBody;
        heading.character.setFont(ViewFonts::systemFont(headingSizes[level] * s, QFont::DemiBold),
                                  QTextCharFormat::FontPropertiesSpecifiedOnly);
        // The first level gets more space above, 14 against 10 for the others before scaling.
        heading.paragraph = ParagraphStyle{Alignment::natural, 5 * s, (level == 0 ? 14 : 10) * s, 6 * s};
    }

    for (ScriptEntityKind kind : allScriptEntityKinds) {
        // Sets only a background and an underline, so a name keeps the font and text colour of the
        // line or bold run it stands in.
        QTextCharFormat& highlight = highlights[std::size_t(kind)];
        highlight.setBackground(entityTint(kind).resolved(appearance, 0.11));
        highlight.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        highlight.setUnderlineColor(entityTint(kind).resolved(appearance, 0.38));
    }

    // Kept as a font besides the format because markerWidth measures with it; the two must stay
    // the same or the hanging indent would no longer fit the drawn marker.
    markerFont = ViewFonts::monospacedFont(roundedToHalf(12.5 * s));
    markerFormat.setFont(markerFont, QTextCharFormat::FontPropertiesSpecifiedOnly);
    markerFormat.setForeground(AdaptivePalette::tertiaryInkColor().resolved(appearance, 0.07));
}

const TextStyle& ScriptStyleSheet::roleStyle(LineRole role) const
{
    return roles[std::size_t(role)];
}

// Levels outside 1 to 3 take the nearest one: 0 gives the first style and 6 the third.
const TextStyle& ScriptStyleSheet::noteHeadingStyle(int level) const
{
    return noteHeadings[std::size_t(std::clamp(level, 1, 3) - 1)];
}

// For a scene the look holds a colour and no font, so the marker keeps the scene line's own font.
// markerWidth makes the same distinction.
QTextCharFormat ScriptStyleSheet::markerLook(LineRole role) const
{
    if (role != LineRole::scene)
        return markerFormat;
    QTextCharFormat look;
    look.setForeground(AdaptivePalette::accentColor().resolved(shownAppearance, 0.14));
    return look;
}

// The stronger counterpart of markerLook: the accent in full instead of at 0.14, and the tertiary
// ink at 0.88 instead of 0.07. It is a colour alone, so applying it does not change the marker's
// width.
QColor ScriptStyleSheet::activeMarkerColor(LineRole role) const
{
    if (role == LineRole::scene)
        return AdaptivePalette::accentColor().resolved(shownAppearance);
    return AdaptivePalette::tertiaryInkColor().resolved(shownAppearance, 0.88);
}

QTextCharFormat ScriptStyleSheet::boldMarkerLook(const QFont& lineFont) const
{
    // The markers are about two thirds of the line's size but not under 8: a size of 17.5 gives
    // 11.9 and so 12, while 10 gives 7, which is raised to 8.
    const qreal size = std::max<qreal>(roundedToWhole(0.68 * ViewFonts::logicalSize(lineFont)), 8);
    QTextCharFormat look;
    look.setFont(ViewFonts::monospacedFont(size), QTextCharFormat::FontPropertiesSpecifiedOnly);
    look.setForeground(AdaptivePalette::tertiaryInkColor().resolved(shownAppearance, 0.06));
    return look;
}

QColor ScriptStyleSheet::activeBoldMarkerColor() const
{
    return AdaptivePalette::tertiaryInkColor().resolved(shownAppearance, 0.55);
}

// The tertiary ink in both states, faint at rest and nearly full when active. Only the alpha
// differs.
QColor ScriptStyleSheet::noteHeadingMarkerColor(bool isActive) const
{
    return AdaptivePalette::tertiaryInkColor().resolved(shownAppearance, isActive ? 0.85 : 0.08);
}

// Indexed by the kind's numeric value, as the constructor filled it.
const QTextCharFormat& ScriptStyleSheet::entityHighlight(ScriptEntityKind kind) const
{
    return highlights[std::size_t(kind)];
}

// Gives the advance of the marker's text plus the kern that scriptLine puts on its last character,
// so the result is the whole distance from the marker's start to the text.
qreal ScriptStyleSheet::markerWidth(LineRole role, QStringView marker) const
{
    const bool isScene = role == LineRole::scene;
    // Two caches, because the same marker text has another width in the scene font than in the
    // monospaced marker font.
    QHash<QString, qreal>& widths = isScene ? sceneMarkerWidths : markerWidths;
    const QString key = marker.toString();
    auto known = widths.constFind(key);
    if (known == widths.cend()) {
        const QFont font = isScene ? roleStyle(LineRole::scene).font() : markerFont;
        known = widths.insert(key, QFontMetricsF(font).horizontalAdvance(key));
    }
    // The kern is added on the way out, so the caches hold bare text widths.
    return *known + kern;
}

// Resolved on each call, as the colours below are, so the caller may choose any alpha without the
// sheet storing a format for it.
QColor ScriptStyleSheet::inkColor(qreal alpha) const
{
    return AdaptivePalette::inkColor().resolved(shownAppearance, alpha);
}

QColor ScriptStyleSheet::placeholderColor() const
{
    return AdaptivePalette::tertiaryInkColor().resolved(shownAppearance);
}

QColor ScriptStyleSheet::paperColor() const
{
    return AdaptivePalette::paperColor().resolved(shownAppearance);
}

QColor ScriptStyleSheet::scrollerColor() const
{
    return AdaptivePalette::softFillColor().resolved(shownAppearance);
}

QColor ScriptStyleSheet::selectionColor() const
{
    return AdaptivePalette::accentTintColor().resolved(shownAppearance);
}

QColor ScriptStyleSheet::sceneNumberColor() const
{
    return AdaptivePalette::tertiaryInkColor().resolved(shownAppearance);
}

QColor ScriptStyleSheet::sceneRuleColor() const
{
    return AdaptivePalette::subtleFillColor().resolved(shownAppearance);
}

QFont ScriptStyleSheet::placeholderFont(bool isSourceMode) const
{
    if (isSourceMode)
        return ViewFonts::monospacedFont(14);
    // The size of action and note body text, rounded the same way, so the placeholder matches what
    // is typed in its place.
    return ViewFonts::serifFont(roundedToHalf(17.5 * fontScale));
}

}
