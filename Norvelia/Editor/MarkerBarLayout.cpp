/*
 * Works out the bar's geometry from plain numbers, without touching a widget. The width first
 * decides between compact and normal spacing, then whether the names fit, and the chosen set of
 * widths gets one common scale. The frames are then laid from left to right and snapped to whole
 * pixels, and the rule is placed independently of them.
 */
#include "Norvelia/Editor/MarkerBarLayout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Norvelia {

namespace {

constexpr qreal compactBelow = 475;
constexpr qreal maximumButtonHeight = 26;

qreal sum(const QList<qreal>& widths)
{
    return std::accumulate(widths.cbegin(), widths.cend(), 0.0);
}

// Half the room beside the text column, at least the minimum side room; the column is wider in a wide bar.
qreal sideRoom(qreal width)
{
    // A width of 1000 gives (1000 - 780) / 2 = 110; at 500 the difference is negative and the
    // minimum of 36 holds.
    const qreal column = width >= 960 ? 780 : 660;
    const qreal minimumRoom = width < 470 ? 18 : 36;
    return std::max(minimumRoom, std::floor((width - column) / 2));
}

}

std::optional<MarkerBarLayout> layoutMarkerBar(qreal width, qreal height, const QList<qreal>& expandedWidths,
                                               const QList<qreal>& symbolWidths)
{
    // Written as a negation so that a NaN width is turned away too.
    if (!(width > 0))
        return std::nullopt;
    MarkerBarLayout layout;
    layout.isCompact = width < compactBelow;
    const qreal margin = layout.isCompact ? 5 : 10;
    const qreal gap = layout.isCompact ? 2 : 6;
    const qreal gaps = qreal(std::max<qsizetype>(expandedWidths.size() - 1, 0)) * gap;
    const qreal available = std::max(0.0, width - 2 * margin - gaps);

    QList<qreal> candidates = expandedWidths;
    if (layout.isCompact) {
        // Compact buttons give up 6 pixels of padding each before the names are judged; the
        // marker-only widths are not reduced.
        for (qreal& candidate : candidates)
            candidate -= 6;
    }
    layout.showsNames = available >= sum(candidates);
    const QList<qreal>& widths = layout.showsNames ? candidates : symbolWidths;
    const qreal total = sum(widths);
    // Named widths fit by now, so only markers alone are ever shrunk: 180 available for a total of
    // 240 gives 0.75.
    layout.scale = total > 0 ? std::min(1.0, available / total) : 1.0;

    const qreal limit = sideRoom(width) - 7;
    // At width 1000 with a total of 500 and gaps of 42, centring gives 229, but the limit of 110 -
    // 7 moves the start to 103. The margin wins over both.
    qreal x = std::max(margin, std::min((width - layout.scale * total - gaps) / 2, limit));
    const qreal buttonHeight = std::min(height, maximumButtonHeight);
    const qreal y = std::floor((height - buttonHeight) / 2);
    for (qreal buttonWidth : widths) {
        const qreal right = x + buttonWidth * layout.scale;
        // Edges are rounded while x stays exact, so rounding errors do not add up along the row. A
        // width of 27.4 from x = 5 gives 5 to 32, and with a gap of 2 the next runs from 34 to 62.
        const qreal left = std::round(x);
        layout.buttonFrames.append(QRectF(left, y, std::round(right) - left, buttonHeight));
        x = right + gap;
    }

    // At width 1000 the room gives 102, capped to 80, which leaves a rule of 840.
    layout.ruleInset = std::min(std::max(sideRoom(width) - 8, 16.0), 0.08 * width);
    layout.ruleLength = std::max(0.0, width - 2 * layout.ruleInset);
    return layout;
}

}
