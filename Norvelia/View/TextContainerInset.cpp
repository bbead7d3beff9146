/*
 * Works out the script view's margins as half the width left beside a column of text, but no less
 * than a minimum chosen by mode and width.
 */
#include "Norvelia/View/TextContainerInset.h"

#include <algorithm>
#include <cmath>

namespace Norvelia {

namespace {

// The margin that leaves room left of the text for the scene numbers.
constexpr qreal sceneNumberMargin = 48;

qreal centringInset(qreal width, qreal column, qreal minimum)
{
    return std::max(std::floor((width - column) / 2), minimum);
}

}

TextContainerInset textContainerInsetForWidth(qreal width, bool isSourceMode, bool isDualPagePane)
{
    if (isSourceMode)
        return TextContainerInset{centringInset(width, 820, 18), 24};
    if (isDualPagePane)
        return TextContainerInset{centringInset(width, 620, width < 460 ? 22 : sceneNumberMargin), 34};
    // At 1000 wide each side gets (1000 - 780) / 2 = 110; at 700 the column of 660 would leave 20,
    // so the minimum of 48 holds.
    const qreal column = width < 960 ? 660 : 780;
    return TextContainerInset{centringInset(width, column, width < 470 ? 18 : sceneNumberMargin), 38};
}

}
