/*
 * Keeps the interface's colours as a table of four variants each and resolves them for an
 * appearance. The accessors at the end hand out entries that paletteColor() builds once, and
 * resolved() picks the variant and applies the alpha. applicationPalette() writes resolved colours
 * into a QPalette; appearanceShownBy() goes the other way and reads the appearance back from the
 * link colour. A palette with some other link colour is judged only as light or dark.
 */
#include "Norvelia/Kit/AdaptivePalette.h"

#include <array>

namespace Norvelia {

namespace {

struct Rgb {
    int red;
    int green;
    int blue;
};

// Light, dark, high-contrast light and high-contrast dark.
using Values = std::array<Rgb, 4>;

// The order must match the rows of paletteValues, because the enumerator is the index. paletteSize
// stays last so that it counts the entries; with a row too few the table would still compile and
// its last colour would be black.
enum PaletteIndex {
    paper,
    darkChip,
    panelBackground,
    softFill,
    card,
    ink,
    secondaryInk,
    tertiaryInk,
    accent,
    recording,
    accentTint,
    hairline,
    subtleFill,
    characterTint,
    propTint,
    sceneTint,
    paletteSize,
};

// Used for both accent and characterTint. The four values have to differ from one another, since
// appearanceShownBy() tells the appearances apart by them.
constexpr Values accentValues = {{{154, 66, 48}, {237, 154, 128}, {119, 47, 32}, {255, 181, 157}}};

constexpr std::array<Values, paletteSize> paletteValues = {{
    {{{252, 251, 248}, {30, 29, 28}, {255, 255, 255}, {16, 16, 16}}},
    {{{37, 36, 35}, {37, 36, 35}, {16, 16, 16}, {16, 16, 16}}},
    {{{247, 245, 240}, {35, 34, 32}, {249, 248, 245}, {12, 12, 11}}},
    {{{242, 238, 231}, {43, 41, 39}, {234, 229, 220}, {28, 27, 26}}},
    {{{253, 252, 250}, {41, 39, 37}, {255, 255, 255}, {24, 23, 22}}},
    {{{42, 40, 38}, {240, 237, 229}, {20, 19, 17}, {255, 252, 244}}},
    {{{99, 91, 83}, {184, 175, 164}, {73, 66, 59}, {212, 203, 192}}},
    {{{168, 159, 148}, {122, 114, 104}, {106, 98, 89}, {156, 148, 138}}},
    accentValues,
    {{{198, 59, 43}, {244, 110, 92}, {163, 35, 21}, {255, 140, 125}}},
    {{{237, 224, 214}, {67, 50, 44}, {232, 208, 194}, {71, 46, 40}}},
    {{{227, 221, 211}, {58, 55, 51}, {140, 131, 120}, {151, 142, 130}}},
    {{{236, 231, 222}, {46, 44, 41}, {169, 161, 150}, {92, 87, 80}}},
    accentValues,
    {{{168, 122, 46}, {226, 181, 102}, {133, 92, 24}, {240, 201, 126}}},
    {{{69, 115, 91}, {125, 181, 150}, {46, 88, 67}, {150, 204, 174}}},
}};

QColor colorOf(const Rgb& value)
{
    return QColor::fromRgb(value.red, value.green, value.blue);
}

const AdaptiveColor& paletteColor(PaletteIndex index)
{
    // Built on the first call and kept, so the references stay valid and callers may hold
    // addresses, as the navigator does when it follows colours.
    static const std::array<AdaptiveColor, paletteSize> colors = [] {
        std::array<AdaptiveColor, paletteSize> made;
        for (std::size_t color = 0; color < paletteSize; ++color) {
            const Values& values = paletteValues[color];
            made[color] = AdaptiveColor{colorOf(values[0]), colorOf(values[1]), colorOf(values[2]), colorOf(values[3])};
        }
        return made;
    }();
    return colors[index];
}

}

QColor resolveAdaptiveColor(std::optional<Appearance> appearance, const QColor& light, const QColor& dark,
                            const QColor& highContrastLight, const QColor& highContrastDark)
{
    // With no appearance given, the light variant is used.
    if (!appearance)
        return light;
    switch (*appearance) {
    case Appearance::highContrastDark:
        return highContrastDark;
    case Appearance::highContrastLight:
        return highContrastLight;
    case Appearance::dark:
        return dark;
    case Appearance::light:
        break;
    }
    return light;
}

QColor AdaptiveColor::resolved(std::optional<Appearance> appearance, qreal alpha) const
{
    QColor color = resolveAdaptiveColor(appearance, light, dark, highContrastLight, highContrastDark);
    // Scales the colour's own alpha instead of replacing it: 0.5 on an opaque colour gives 0.5, on
    // a half-transparent one 0.25.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QColor AdaptiveColor::in(const QPalette& palette, qreal alpha) const
{
    return resolved(appearanceShownBy(palette), alpha);
}

QPalette applicationPalette(Appearance appearance)
{
    using namespace AdaptivePalette;
    const QColor paper = paperColor().resolved(appearance);
    const QColor ink = inkColor().resolved(appearance);
    const QColor tertiaryInk = tertiaryInkColor().resolved(appearance);
    const QColor accent = accentColor().resolved(appearance);
    // The bevel shades of the standard controls derive from the paper.
    QPalette palette(paper, paper);
    palette.setColor(QPalette::Base, paper);
    palette.setColor(QPalette::AlternateBase, softFillColor().resolved(appearance));
    palette.setColor(QPalette::ToolTipBase, cardColor().resolved(appearance));
    palette.setColor(QPalette::ToolTipText, ink);
    palette.setColor(QPalette::PlaceholderText, tertiaryInk);
    palette.setColor(QPalette::Highlight, accentTintColor().resolved(appearance));
    palette.setColor(QPalette::HighlightedText, ink);
    // appearanceShownBy() recognises the appearance by this role, so it has to stay the unmodified
    // accent.
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::LinkVisited, accent);
    // Set group by group, because setColor() without a group would give disabled text the same ink
    // as active text.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Active, role, ink);
        palette.setColor(QPalette::Inactive, role, ink);
        palette.setColor(QPalette::Disabled, role, tertiaryInk);
    }
    return palette;
}

Appearance appearanceShownBy(const QPalette& palette)
{
    const QColor link = palette.color(QPalette::Link);
    // Compares exactly: a link of 237, 154, 128 is the dark accent, so the result is dark. Without
    // a match the lightness of window and text decides.
    for (const Appearance appearance : allAppearances) {
        if (AdaptivePalette::accentColor().resolved(appearance) == link)
            return appearance;
    }
    return appearanceOfPalette(palette);
}

Appearance appearanceOfPalette(const QPalette& palette)
{
    // Text lighter than its window means dark: text 240, 237, 229 on 30, 29, 28 does. Equal
    // lightness counts as light, and high contrast is not told apart here.
    const bool isDark = palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF();
    return isDark ? Appearance::dark : Appearance::light;
}

namespace AdaptivePalette {

const AdaptiveColor& paperColor() { return paletteColor(paper); }
const AdaptiveColor& darkChipColor() { return paletteColor(darkChip); }
const AdaptiveColor& panelBackgroundColor() { return paletteColor(panelBackground); }
const AdaptiveColor& softFillColor() { return paletteColor(softFill); }
const AdaptiveColor& cardColor() { return paletteColor(card); }
const AdaptiveColor& inkColor() { return paletteColor(ink); }
const AdaptiveColor& secondaryInkColor() { return paletteColor(secondaryInk); }
const AdaptiveColor& tertiaryInkColor() { return paletteColor(tertiaryInk); }
const AdaptiveColor& accentColor() { return paletteColor(accent); }
const AdaptiveColor& recordingColor() { return paletteColor(recording); }
const AdaptiveColor& accentTintColor() { return paletteColor(accentTint); }
const AdaptiveColor& hairlineColor() { return paletteColor(hairline); }
const AdaptiveColor& subtleFillColor() { return paletteColor(subtleFill); }
const AdaptiveColor& characterTintColor() { return paletteColor(characterTint); }
const AdaptiveColor& propTintColor() { return paletteColor(propTint); }
const AdaptiveColor& sceneTintColor() { return paletteColor(sceneTint); }

}

}
