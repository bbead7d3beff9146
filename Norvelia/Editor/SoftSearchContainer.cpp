/*
 * Paints a filled, thinly outlined rounded box in the colours of the appearance its palette shows.
 */
#include "Norvelia/Editor/SoftSearchContainer.h"

#include "Norvelia/Kit/AdaptivePalette.h"

#include <QPainter>
#include <QPainterPath>

namespace Norvelia {

void SoftSearchContainer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceShownBy(palette());
    QPainterPath box;
    // The half-unit inset keeps the outline, which is centred on the path, inside the widget.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    painter.fillPath(box, AdaptivePalette::softFillColor().resolved(appearance));
    painter.strokePath(box, QPen(AdaptivePalette::subtleFillColor().resolved(appearance), 0.7));
}

}
