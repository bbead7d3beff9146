#pragma once

#include <QList>
#include <QRectF>

#include <optional>

namespace Norvelia {

// Where the format marker bar puts its buttons and its bottom rule at a given size: compact below 475
// pixels, names only when every button fits with its name, all widths scaled down together when even the
// markers alone do not fit, and the row centred but never starting right of the text column's edge.
struct MarkerBarLayout {
    bool isCompact = false;
    bool showsNames = false;
    qreal scale = 1.0;
    // One frame per button, in whole pixels.
    QList<QRectF> buttonFrames;
    // The rule runs from ruleInset to the width minus ruleInset.
    qreal ruleInset = 0;
    qreal ruleLength = 0;
};

// The layout for a bar of `width` x `height` whose buttons measure `expandedWidths` with their names and
// `symbolWidths` with their markers alone; none for a bar without width.
std::optional<MarkerBarLayout> layoutMarkerBar(qreal width, qreal height, const QList<qreal>& expandedWidths,
                                               const QList<qreal>& symbolWidths);

}
