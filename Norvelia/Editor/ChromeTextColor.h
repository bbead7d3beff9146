#pragma once

#include <QtGlobal>

class QWidget;

namespace Norvelia {

struct AdaptiveColor;

// Gives the texts of a label or a button of the window's chrome the palette colour, in the appearance the
// widget's palette shows, now and after every palette change.
void setChromeTextColor(QWidget* widget, const AdaptiveColor& color, qreal alpha = 1.0);

}
