/*
 * Draws the sidebar's symbols from paths and lines on a small grid, either straight onto a painter
 * or into an icon. Both ways go through paintSidebarSymbol, so a symbol looks the same in a row
 * and on a button. The outlines shared by several symbols are built by helpers, and each case adds
 * its own strokes.
 */
#include "Norvelia/Library/SidebarSymbols.h"

#include "Norvelia/Kit/SymbolCanvas.h"

#include <QPainter>
#include <QPainterPath>

namespace Norvelia {

namespace {

// Symbols are drawn on a 16 x 16 grid.
QPainterPath folderOutline()
{
    // Starts on the left edge and runs round the body by the bottom right; the top edge then
    // slants from (7.5, 5) up to the tab at (6, 3). The quadTo calls round corners by half a unit.
    QPainterPath path;
    path.moveTo(1.5, 4);
    path.lineTo(1.5, 13);
    path.quadTo(1.5, 13.5, 2, 13.5);
    path.lineTo(14, 13.5);
    path.quadTo(14.5, 13.5, 14.5, 13);
    path.lineTo(14.5, 5.5);
    path.quadTo(14.5, 5, 14, 5);
    path.lineTo(7.5, 5);
    path.lineTo(6, 3);
    path.lineTo(2, 3);
    path.quadTo(1.5, 3, 1.5, 3.5);
    path.closeSubpath();
    return path;
}

QPainterPath documentOutline()
{
    QPainterPath path;
    path.moveTo(3.5, 1.5);
    path.lineTo(9.5, 1.5);
    path.lineTo(12.5, 4.5);
    path.lineTo(12.5, 14.5);
    path.lineTo(3.5, 14.5);
    path.closeSubpath();
    // The second subpath is left open: it is the folded corner, whose slanted side the outline has
    // already drawn.
    path.moveTo(9.5, 1.5);
    path.lineTo(9.5, 4.5);
    path.lineTo(12.5, 4.5);
    return path;
}

void drawPlus(QPainter& painter, QPointF centre, qreal arm)
{
    // The arm is half a stroke: centre (8, 9.5) with arm 2.5 reaches from 5.5 to 10.5 across.
    painter.drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
    painter.drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
}

void drawLines(QPainter& painter, qreal left, qreal right, std::initializer_list<qreal> heights)
{
    for (const qreal y : heights)
        painter.drawLine(QPointF(left, y), QPointF(right, y));
}

}

void paintSidebarSymbol(QPainter& painter, SidebarSymbol symbol, const QRectF& rect, const QColor& color)
{
    // The cases below set neither pen nor scale and rely on the canvas for both, so it must exist
    // before anything is drawn.
    const SymbolCanvas canvas(painter, rect, 16, color, 1.2);
    if (canvas.isEmpty())
        return;
    switch (symbol) {
    case SidebarSymbol::filledFolder:
        // Only this symbol fills the folder; the line symbols leave the brush alone.
        painter.setBrush(color);
        painter.drawPath(folderOutline());
        break;
    case SidebarSymbol::folder:
        painter.drawPath(folderOutline());
        painter.drawLine(QPointF(1.5, 6.5), QPointF(14.5, 6.5));
        break;
    case SidebarSymbol::document:
        painter.drawPath(documentOutline());
        drawLines(painter, 5.5, 10.5, {7.5, 9.5, 11.5});
        break;
    case SidebarSymbol::note:
        painter.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
        drawLines(painter, 5, 11, {6, 8.5, 11});
        break;
    case SidebarSymbol::warning: {
        QPainterPath triangle;
        triangle.moveTo(8, 1.8);
        triangle.lineTo(14.8, 13.8);
        triangle.lineTo(1.2, 13.8);
        triangle.closeSubpath();
        painter.drawPath(triangle);
        painter.drawLine(QPointF(8, 6), QPointF(8, 9.5));
        // The brush is set after the triangle is drawn, so only the dot is filled.
        painter.setBrush(color);
        painter.drawEllipse(QPointF(8, 11.7), 0.5, 0.5);
        break;
    }
    case SidebarSymbol::newDocument: {
        QPainterPath square;
        // The square stays open at its top right corner, between (8.5, 2.5) and (13.5, 7.5), to
        // leave room for the slanted stroke.
        square.moveTo(8.5, 2.5);
        square.lineTo(2.5, 2.5);
        square.lineTo(2.5, 13.5);
        square.lineTo(13.5, 13.5);
        square.lineTo(13.5, 7.5);
        painter.drawPath(square);
        painter.drawLine(QPointF(7, 9), QPointF(13.5, 2.5));
        painter.drawLine(QPointF(7, 9), QPointF(6.5, 9.5));
        break;
    }
    case SidebarSymbol::addFolder:
        painter.drawPath(folderOutline());
        drawPlus(painter, QPointF(8, 9.3), 2.3);
        break;
    case SidebarSymbol::magnifier:
        painter.drawEllipse(QPointF(7, 7), 4.5, 4.5);
        // The handle starts just outside the ring, whose rim lies near 10.2 on the diagonal.
        painter.drawLine(QPointF(10.3, 10.3), QPointF(14, 14));
        break;
    case SidebarSymbol::documentWithPlus:
        painter.drawPath(documentOutline());
        drawPlus(painter, QPointF(8, 9.5), 2.5);
        break;
    }
}

QIcon sidebarSymbolIcon(SidebarSymbol symbol, const QColor& color, int size)
{
    return symbolIcon(size, [&](QPainter& painter, const QRectF& box) { paintSidebarSymbol(painter, symbol, box, color); });
}

}
