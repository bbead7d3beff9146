#pragma once

#include "Norvelia/Kit/Appearance.h"

#include <QColor>
#include <QPalette>

#include <optional>

namespace Norvelia {

// One colour of the palette: a fixed sRGB value for each of the four appearances.
struct AdaptiveColor {
    QColor light;
    QColor dark;
    QColor highContrastLight;
    QColor highContrastDark;

    // The value for the appearance, with its alpha multiplied by `alpha` for the translucent variants that
    // some views draw. No appearance gives the light value.
    QColor resolved(std::optional<Appearance> appearance, qreal alpha = 1.0) const;
    // The value for the appearance `palette` shows (see appearanceShownBy).
    QColor in(const QPalette& palette, qreal alpha = 1.0) const;
};

// The one of the four colours that belongs to the appearance; the light one when there is none.
QColor resolveAdaptiveColor(std::optional<Appearance> appearance, const QColor& light, const QColor& dark,
                            const QColor& highContrastLight, const QColor& highContrastDark);

// The palette the program gives the whole application in the appearance: paper windows, fields and buttons,
// ink text, tertiary ink for placeholders and disabled text, the pale accent under selections and the accent
// for links. Views draw what QPalette has no role for in the palette colours of the appearance it shows.
QPalette applicationPalette(Appearance appearance);

// The appearance a widget is drawn in, read off its palette: the one whose accent is the palette's link
// colour. Each appearance has an accent of its own and no view sets the link colour by hand, so the widgets
// that colour some roles themselves still tell. A palette the program did not make (the desktop's, in a view
// made without the program) gives the appearance of its window and text colours.
Appearance appearanceShownBy(const QPalette& palette);

// Dark when the palette's window colour is darker than its window text, else light.
Appearance appearanceOfPalette(const QPalette& palette);

// The sixteen colours every view of the program takes its colours from: paper white, brown-grey ink and a
// rust accent, the same in every window. Each is made once, on first use from any thread, and never changes;
// a view that changes appearance resolves the same colours again.
namespace AdaptivePalette {

// Background of the text view and of windows, page fills.
const AdaptiveColor& paperColor();
// A dark fill in both appearances.
const AdaptiveColor& darkChipColor();
const AdaptiveColor& panelBackgroundColor();
const AdaptiveColor& softFillColor();
const AdaptiveColor& cardColor();
// Primary text.
const AdaptiveColor& inkColor();
const AdaptiveColor& secondaryInkColor();
// Tertiary text and dimmed markup.
const AdaptiveColor& tertiaryInkColor();
// Insertion point, primary buttons, active marks.
const AdaptiveColor& accentColor();
// Live dictation.
const AdaptiveColor& recordingColor();
// Pale accent fills, such as the selection.
const AdaptiveColor& accentTintColor();
const AdaptiveColor& hairlineColor();
const AdaptiveColor& subtleFillColor();
// The marks of tagged characters, props and scenes.
const AdaptiveColor& characterTintColor();
const AdaptiveColor& propTintColor();
const AdaptiveColor& sceneTintColor();

}

}
