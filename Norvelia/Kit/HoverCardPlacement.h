#pragma once

#include <QRect>
#include <QSize>

#include <optional>

namespace Norvelia {

// Where the hover card of a control goes, in screen coordinates (y grows downward): centred on the control,
// 7 px above or below it as preferred, flipped to the other side when it would leave the screen's available
// area, and kept 8 px inside that area. Without a screen the card stays where the control puts it.
QRect hoverCardPlacement(const QRect& anchor, const QSize& cardSize, bool preferAbove,
                         const std::optional<QRect>& availableScreenArea);

}
