#pragma once

#include <QString>

namespace Norvelia {

// From this content width on, dual page leaves the side panels where they are; below it they make room.
inline constexpr int dualPageKeepsPanelsWidth = 1380;

bool dualPageKeepsPanels(int contentWidth);

// Where the left page of continuous flow stands, and what the two pages are called.
struct DualPageScroll {
    // The left page's scroll offset: the page of text just above the right page's.
    int companionOffset = 0;
    QString leftLabel;
    QString rightLabel;
    friend bool operator==(const DualPageScroll&, const DualPageScroll&) = default;
};

// Continuous flow for the right page's visible height and scroll offset: pages are at least 240 px high,
// and the labels number them from 01 even when the offset bounces above the top.
DualPageScroll continuousDualPageScroll(int visibleHeight, int offset);

// Independent pages: each keeps its own scroll position.
DualPageScroll independentDualPageLabels();

}
