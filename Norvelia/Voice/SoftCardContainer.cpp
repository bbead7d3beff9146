#include "Norvelia/Voice/SoftCardContainer.h"

#include "Norvelia/Voice/VoiceColors.h"

#include <QPainter>
#include <QPainterPath>

namespace Norvelia {

void SoftCardContainer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(card, voiceColor(AdaptivePalette::softFillColor()));
    painter.strokePath(card, QPen(voiceColor(AdaptivePalette::subtleFillColor()), 0.75));
}

}
