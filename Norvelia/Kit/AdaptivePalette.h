#pragma once

#include "Norvelia/Kit/Appearance.h"

#include <QColor>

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
};

// The one of the four colours that belongs to the appearance; the light one when there is none.
QColor resolveAdaptiveColor(std::optional<Appearance> appearance, const QColor& light, const QColor& dark,
                            const QColor& highContrastLight, const QColor& highContrastDark);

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
