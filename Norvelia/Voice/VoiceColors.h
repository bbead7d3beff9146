#pragma once

#include "Norvelia/Kit/AdaptivePalette.h"

#include <QColor>
#include <QPalette>

class QWidget;

namespace Norvelia {

// A palette colour in the appearance the program draws in now; the voice views resolve their colours
// through this at every paint, so an appearance change needs only a repaint.
QColor voiceColor(const AdaptiveColor& color, qreal alpha = 1.0);

// Sets one role of the widget's palette to the colour as voiceColor resolves it now.
void setVoiceColor(QWidget* widget, QPalette::ColorRole role, const AdaptiveColor& color);

// Gives the widget's role a fixed palette colour in every appearance: set now and again whenever the
// appearance changes, for as long as the widget lives.
void followVoiceColor(QWidget* widget, QPalette::ColorRole role, const AdaptiveColor& color);

}
