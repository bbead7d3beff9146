#pragma once

#include <QtGlobal>

class QWidget;

namespace Norvelia {

struct AdaptiveColor;

// Gives the texts of a label or a button of the window's chrome the palette colour, in the current appearance.
void setChromeTextColor(QWidget* widget, const AdaptiveColor& color, qreal alpha = 1.0);

}
