#pragma once

#include "Norvelia/Kit/AdaptivePalette.h"

#include <QPalette>

#include <initializer_list>

class QWidget;

namespace Norvelia {

// One role of a widget's palette held at a palette colour; `color` is one of AdaptivePalette's.
struct AdaptiveRole {
    QPalette::ColorRole role;
    const AdaptiveColor* color;
    qreal alpha = 1.0;
    QPalette::ColorGroup group = QPalette::All;
};

// Holds roles of the widget's palette at palette colours, in the appearance its palette shows: set now and
// again after each palette change (so the application palette of another appearance re-colours them), for as
// long as the widget lives. A role given again for the same group takes its new colour.
void followAdaptiveColors(QWidget& widget, std::initializer_list<AdaptiveRole> roles);
void followAdaptiveColor(QWidget& widget, QPalette::ColorRole role, const AdaptiveColor& color, qreal alpha = 1.0);

}
