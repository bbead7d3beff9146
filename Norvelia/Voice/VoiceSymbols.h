#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace Norvelia {

// The small line icons of the voice bar, the slot configuration and the avatars of slots without a
// character: drawn with the painter in the palette colour they are given, so they look the same on every
// desktop whatever its icon theme holds.
enum class VoiceSymbol {
    microphone,
    // The microphone with its head filled: the sign of listening.
    microphoneFilled,
    sliders,
    cross,
    film,
    walkingFigure,
    quoteBubble,
    noteText,
};

// Draws the symbol centred in `box`, scaled to its smaller side.
void paintVoiceSymbol(QPainter& painter, VoiceSymbol symbol, const QRectF& box, const QColor& color);

}
