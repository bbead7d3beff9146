#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace Norvelia {

// The small line symbols of the library sidebar, drawn with the painter in one colour so they follow the
// palette (the desktop's icon theme has no matching set and would not take the sidebar's tints).
enum class SidebarSymbol {
    filledFolder,
    folder,
    document,
    note,
    warning,
    newDocument,
    addFolder,
    documentWithPlus,
    magnifier,
};

// Draws the symbol centred in the rectangle, as large as fits its square.
void paintSidebarSymbol(QPainter& painter, SidebarSymbol symbol, const QRectF& rect, const QColor& color);

// The symbol as an icon of the logical size, for buttons and menu items.
QIcon sidebarSymbolIcon(SidebarSymbol symbol, const QColor& color, int size);

}
