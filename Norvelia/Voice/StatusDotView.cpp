/*
 * Paints a filled circle across the whole fixed-size widget; setColor asks for a repaint only when
 * the colour differs, so setting the same one again costs no painting.
 */
#include "Norvelia/Voice/StatusDotView.h"

#include <QPainter>

namespace Norvelia {

StatusDotView::StatusDotView(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(7, 7);
}

void StatusDotView::setColor(const QColor& color)
{
    if (color == dotColor)
        return;
    dotColor = color;
    update();
}

void StatusDotView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor);
    painter.drawEllipse(QRectF(rect()));
}

}
