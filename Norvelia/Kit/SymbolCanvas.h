#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

#include <functional>

class QPainter;

namespace Norvelia {

// Sets a painter up to draw a line symbol laid out on a square grid: centred in the box, as large as fits
// its square, antialiased, with a round pen of the colour and no brush. The painter's state comes back when
// the canvas ends. Our symbols are drawn rather than taken from the icon theme so they follow the palette.
class SymbolCanvas {
public:
    SymbolCanvas(QPainter& painter, const QRectF& box, qreal grid, const QColor& color, qreal lineWidth);
    ~SymbolCanvas();
    SymbolCanvas(const SymbolCanvas&) = delete;
    SymbolCanvas& operator=(const SymbolCanvas&) = delete;

    // The box has no room: draw nothing.
    bool isEmpty() const { return isBoxEmpty; }

private:
    QPainter& painter;
    bool isBoxEmpty;
};

// A painted symbol as an icon of the logical size, sharp at single and double pixel density.
QIcon symbolIcon(int size, const std::function<void(QPainter& painter, const QRectF& box)>& paint);

}
