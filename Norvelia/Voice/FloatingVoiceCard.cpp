/*
 * Paints the card in three layers, fill, faint inner highlight and outline, with the outline last
 * so that it lies over the others. setVoiceActive only records the state and asks for a repaint,
 * which then picks the outline.
 */
#include "Norvelia/Voice/FloatingVoiceCard.h"

#include "Norvelia/Kit/AdaptivePalette.h"

#include <QPainter>
#include <QPainterPath>

namespace Norvelia {

void FloatingVoiceCard::setVoiceActive(bool isVoiceActive)
{
    if (isVoiceActive == voiceActive)
        return;
    voiceActive = isVoiceActive;
    update();
}

void FloatingVoiceCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath card;
    card.addRoundedRect(outer, cornerRadius, cornerRadius);
    painter.fillPath(card, AdaptivePalette::cardColor().in(palette()));

    QPainterPath highlight;
    // Inset and radius shrink by the same 0.75, the radius from 15 to 14.25, so the highlight's
    // corners stay concentric with the card's.
    highlight.addRoundedRect(outer.adjusted(0.75, 0.75, -0.75, -0.75), cornerRadius - 0.75, cornerRadius - 0.75);
    painter.strokePath(highlight, QPen(QColor(255, 255, 255, int(255 * 0.08)), 0.6));

    if (voiceActive)
        painter.strokePath(card, QPen(AdaptivePalette::accentColor().in(palette(), 0.72), 1.1));
    else
        painter.strokePath(card, QPen(AdaptivePalette::hairlineColor().in(palette(), 0.85), 0.75));
}

}
