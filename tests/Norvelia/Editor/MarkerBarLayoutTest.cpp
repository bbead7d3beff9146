/*
 * Pins down the arithmetic of layoutMarkerBar, which takes a bar's size and two lists of button
 * widths and returns frames, flags and the rule's inset without a widget. The cases walk the bar's
 * width across the points where the result changes: compact or not, names or markers alone, full
 * or scaled widths. The expected numbers are worked out by hand from margins, gaps and width sums,
 * so a changed constant in the layout shows up as a shifted boundary here.
 */
#include "Norvelia/Editor/MarkerBarLayout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Norvelia;

namespace {

// Eight buttons of 55 with names (49 when compact), 30 with markers alone.
const QList<qreal> expandedWidths(8, 55);
const QList<qreal> symbolWidths(8, 30);

qreal left(const MarkerBarLayout& layout)
{
    return layout.buttonFrames.first().left();
}

// QRectF's right edge is left plus width, without the missing pixel of QRect, so a row that ends
// at the margin of a 200 wide bar gives 195.
qreal right(const MarkerBarLayout& layout)
{
    return layout.buttonFrames.last().right();
}

}

// Widths come in pairs one pixel apart. Names fit a compact bar from 5 + 392 + 14 + 5 = 416 and a
// wider one from 10 + 440 + 42 + 10 = 502. Since the bar stops being compact at 475, names that
// show at 474 vanish there and return at 502.
TEST(MarkerBarLayout, OverWidths)
{
    struct Case {
        const char* name;
        qreal width;
        bool isCompact;
        bool showsNames;
        qreal buttonWidth;
        qreal firstLeft;
    };
    // Compact: margins 5, gaps 2 (14 in all), names 392 in all; else margins 10, gaps 6 (42), names 440. The
    // row never starts right of 7 pixels before the text column's edge: 11 below 470, 29 in a medium bar.
    const Case cases[] = {
        {"CompactNamesFitExactly", 416, true, true, 49, 5},
        {"CompactNamesDoNotFit", 415, true, false, 30, 11},
        {"CompactBoundary", 474, true, true, 49, 29},
        {"NotCompactAtTheBoundary", 475, false, false, 30, 29},
        {"NamesFitExactly", 502, false, true, 55, 10},
        {"NamesDoNotFit", 501, false, false, 30, 29},
        {"BesideTheTextColumn", 900, false, true, 55, 113},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::optional<MarkerBarLayout> layout = layoutMarkerBar(row.width, 40, expandedWidths, symbolWidths);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->isCompact, row.isCompact);
        EXPECT_EQ(layout->showsNames, row.showsNames);
        EXPECT_EQ(layout->scale, 1.0);
        EXPECT_EQ(layout->buttonFrames.size(), 8);
        EXPECT_EQ(layout->buttonFrames[3].width(), row.buttonWidth);
        EXPECT_EQ(left(*layout), row.firstLeft);
        // A button of 26 centred in a height of 40 leaves (40 - 26) / 2 = 7 above it.
        EXPECT_EQ(layout->buttonFrames[0].top(), 7);
        EXPECT_EQ(layout->buttonFrames[0].height(), 26);
    }
}

TEST(MarkerBarLayout, SymbolWidthsScaleTogetherWhenEvenTheyDoNotFit)
{
    // 200 wide, compact: 200 - 10 - 14 = 176 for 240 of markers.
    const std::optional<MarkerBarLayout> layout = layoutMarkerBar(200, 40, expandedWidths, symbolWidths);
    ASSERT_TRUE(layout);
    EXPECT_FALSE(layout->showsNames);
    // Each marker of 30 shrinks to 30 * 176 / 240 = 22, give or take the rounding to whole pixels.
    EXPECT_DOUBLE_EQ(layout->scale, 176.0 / 240.0);
    EXPECT_EQ(left(*layout), 5);
    EXPECT_EQ(right(*layout), 195);
    for (const QRectF& frame : layout->buttonFrames)
        EXPECT_NEAR(frame.width(), 22, 1) << "every button shrinks by the same factor";
}

TEST(MarkerBarLayout, FramesAreWholePixelsWithoutGapsOrOverlaps)
{
    // These add up to 373.7; with gaps of 42 and margins of 20 they need 435.7, so at 530 the
    // names show and these fractional widths are the ones rounded.
    const QList<qreal> uneven = {41.3, 52.6, 47.5, 39.9, 44.1, 58.2, 46.7, 43.4};
    const std::optional<MarkerBarLayout> layout = layoutMarkerBar(530, 40, uneven, symbolWidths);
    ASSERT_TRUE(layout);
    for (int button = 0; button < 8; ++button) {
        const QRectF& frame = layout->buttonFrames[button];
        EXPECT_EQ(frame.left(), std::round(frame.left()));
        EXPECT_EQ(frame.width(), std::round(frame.width()));
        if (button > 0) {
            EXPECT_NEAR(frame.left() - layout->buttonFrames[button - 1].right(), 6, 1);
        }
    }
}

TEST(MarkerBarLayout, WideBarsStartBesideTheTextColumn)
{
    const std::optional<MarkerBarLayout> layout = layoutMarkerBar(1200, 40, expandedWidths, symbolWidths);
    ASSERT_TRUE(layout);
    EXPECT_EQ(left(*layout), 203) << "floor((1200 - 780) / 2) - 7";
}

// The rows named for the share have an inset of 8 percent of the width, as 900 * 0.08 = 72. At 800
// that would be 64, but the narrow column allows only 62.
TEST(MarkerBarLayout, RuleInset)
{
    struct Case {
        const char* name;
        qreal width;
        qreal inset;
    };
    const Case cases[] = {
        {"NarrowBoundByTheShare", 200, 16},
        {"SmallestInset", 469, 16},
        {"MiddleBoundByTheMinimumRoom", 600, 28},
        {"BesideTheNarrowColumn", 800, 62},
        {"BoundByTheShare", 900, 72},
        {"WideBoundByTheShare", 1200, 96},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::optional<MarkerBarLayout> layout = layoutMarkerBar(row.width, 40, expandedWidths, symbolWidths);
        ASSERT_TRUE(layout);
        EXPECT_DOUBLE_EQ(layout->ruleInset, row.inset);
        EXPECT_DOUBLE_EQ(layout->ruleLength, row.width - 2 * row.inset);
    }
}

TEST(MarkerBarLayout, NoLayoutWithoutWidth)
{
    EXPECT_FALSE(layoutMarkerBar(0, 40, expandedWidths, symbolWidths));
    EXPECT_FALSE(layoutMarkerBar(-5, 40, expandedWidths, symbolWidths));
    // A bar lower than 26 cuts the buttons to its own height.
    EXPECT_EQ(layoutMarkerBar(300, 20, expandedWidths, symbolWidths)->buttonFrames[0].height(), 20);
}
