/*
 * Centres a card above or below its anchor, flips it when the preferred side lacks room, then
 * clamps it to the screen less a margin. Without a screen area the preferred side stands.
 */
#include "Norvelia/Kit/HoverCardPlacement.h"

#include <algorithm>
#include <cmath>

namespace Norvelia {

namespace {

constexpr int gap = 7;
constexpr int screenMargin = 8;

}

QRect hoverCardPlacement(const QRect& anchor, const QSize& cardSize, bool preferAbove,
                         const std::optional<QRect>& availableScreenArea)
{
    const int width = cardSize.width();
    const int height = cardSize.height();
    // QRectF's bottom is top plus height: an anchor at 100, 20 high, puts a card 50 high at 43
    // above or 127 below.
    const QRectF area = QRectF(anchor);
    qreal x = area.center().x() - width / 2.0;
    const qreal above = area.top() - height - gap;
    const qreal below = area.bottom() + gap;
    qreal y = preferAbove ? above : below;
    if (availableScreenArea) {
        const QRectF screen =
            QRectF(*availableScreenArea).adjusted(screenMargin, screenMargin, -screenMargin, -screenMargin);
        x = std::max(screen.left(), std::min(screen.right() - width, x));
        if (preferAbove && y < screen.top())
            y = below;
        else if (!preferAbove && y + height > screen.bottom())
            y = above;
        // The outer max wins for a card taller than the screen, keeping its top visible.
        y = std::max(screen.top(), std::min(screen.bottom() - height, y));
    }
    return QRect(int(std::round(x)), int(std::round(y)), width, height);
}

}
