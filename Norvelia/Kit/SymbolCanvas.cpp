/*
 * Maps a square symbol grid onto a box for the lifetime of a canvas, and renders a paint function
 * into icon pixmaps.
 */
#include "Norvelia/Kit/SymbolCanvas.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>

#include <algorithm>

namespace Norvelia {

SymbolCanvas::SymbolCanvas(QPainter& painter, const QRectF& box, qreal grid, const QColor& color, qreal lineWidth)
    : painter(painter)
{
    const qreal side = std::min(box.width(), box.height());
    isBoxEmpty = side <= 0;
    // Saved before the early return, because the destructor restores in either case.
    painter.save();
    if (isBoxEmpty)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center() - QPointF(side / 2, side / 2));
    // A 40 x 24 box with a grid of 12 gives side 24 and scale 2, so a line width of 1 paints 2 px
    // wide.
    painter.scale(side / grid, side / grid);
    painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
}

SymbolCanvas::~SymbolCanvas()
{
    painter.restore();
}

QIcon symbolIcon(int size, const std::function<void(QPainter& painter, const QRectF& box)>& paint)
{
    QIcon icon;
    for (const qreal scale : {1.0, 2.0}) {
        QPixmap pixmap(int(size * scale), int(size * scale));
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(painter, QRectF(0, 0, size, size));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}
