/*
 * Paints a rounded card across the whole widget; the half-pixel inset leaves room for the outer
 * half of the thin outline, which the widget's edge would otherwise clip.
 */
#include "Norvelia/Voice/SoftCardContainer.h"

#include "Norvelia/Kit/AdaptivePalette.h"

#include <QPainter>
#include <QPainterPath>

namespace Norvelia {

void SoftCardContainer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(card, AdaptivePalette::softFillColor().in(palette()));
    painter.strokePath(card, QPen(AdaptivePalette::subtleFillColor().in(palette()), 0.75));
}

}
