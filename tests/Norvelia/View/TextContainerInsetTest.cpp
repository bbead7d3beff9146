/*
 * Checks the space left around the text for a given view width, in script, dual page and code
 * views: a limited column is centred, and narrow views fall back to a minimum margin.
 */
#include "Norvelia/View/TextContainerInset.h"

#include <gtest/gtest.h>

using namespace Norvelia;

namespace {

TEST(TextContainerInset, CentresAColumnAndKeepsAMargin)
{
    struct Row {
        const char* name;
        qreal width;
        bool isSourceMode;
        bool isDualPagePane;
        TextContainerInset inset;
    };
    // At 1000 the margins of 110 leave a column of 780; at 900 those of 120 leave 660. From 460 to
    // 470 a single script page jumps from 18 to 48, while a dual page pane has 48 at 460 already.
    // The last row sets both flags: the code view's vertical 24 wins over the pane's 34.
    const Row rows[] = {
        {"WideScriptHasTheWideColumn", 1000, false, false, {110, 38}},
        {"ScriptBelow960HasTheNarrowColumn", 900, false, false, {120, 38}},
        {"NarrowScriptKeepsTheSmallMargin", 460, false, false, {18, 38}},
        {"ScriptAt470KeepsRoomForSceneNumbers", 470, false, false, {48, 38}},
        {"ScriptInAWindowWithBothPanels", 690, false, false, {48, 38}},
        {"DualPagePaneKeepsRoomForSceneNumbers", 460, false, true, {48, 34}},
        {"NarrowDualPagePane", 400, false, true, {22, 34}},
        {"WideDualPagePane", 801, false, true, {90, 34}},
        {"NarrowCodeView", 400, true, false, {18, 24}},
        {"WideCodeView", 1200, true, true, {190, 24}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TextContainerInset inset = textContainerInsetForWidth(row.width, row.isSourceMode, row.isDualPagePane);
        EXPECT_EQ(inset.horizontal, row.inset.horizontal);
        EXPECT_EQ(inset.vertical, row.inset.vertical);
    }
}

}
