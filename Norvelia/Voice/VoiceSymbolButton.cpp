/*
 * Paints a fixed-size square button: an optional rounded background, then the symbol on top.
 * Colours are looked up from the current palette on each paint, and entering or leaving requests a
 * repaint because the background depends on the pointer.
 */
#include "Norvelia/Voice/VoiceSymbolButton.h"

#include "Norvelia/Kit/AdaptivePalette.h"

#include <QPainter>
#include <QPainterPath>

namespace Norvelia {

VoiceSymbolButton::VoiceSymbolButton(VoiceSymbol symbol, const QString& description, int side, QWidget* parent)
    : QAbstractButton(parent)
    , symbol(symbol)
    , side(side)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(side, side);
    setAccessibleName(description);
    setCursor(Qt::PointingHandCursor);
}

QSize VoiceSymbolButton::sizeHint() const
{
    return {side, side};
}

void VoiceSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        QPainterPath bezel;
        // Half a pixel inwards leaves room for the outer half of the 0.7 wide outline, which would
        // otherwise be clipped at the widget's edge.
        bezel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        painter.fillPath(bezel, AdaptivePalette::softFillColor().in(palette()));
        painter.strokePath(bezel, QPen(AdaptivePalette::subtleFillColor().in(palette()), 0.7));
    }
    // Scales with the button: a side of 50 gives an inset of 11 and a symbol area of 28.
    const qreal inset = side * 0.22;
    paintVoiceSymbol(painter, symbol, QRectF(rect()).adjusted(inset, inset, -inset, -inset),
        AdaptivePalette::secondaryInkColor().in(palette()));
}

void VoiceSymbolButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void VoiceSymbolButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

}
