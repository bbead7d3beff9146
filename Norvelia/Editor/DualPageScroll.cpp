/*
 * Works out the page offset and labels of a two-page view from plain numbers, keeping no state.
 */
#include "Norvelia/Editor/DualPageScroll.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

constexpr int smallestPageHeight = 240;

QString pageNumber(int number)
{
    return QString::number(number).rightJustified(2, u'0');
}

}

bool dualPageKeepsPanels(int contentWidth)
{
    return contentWidth >= dualPageKeepsPanelsWidth;
}

DualPageScroll continuousDualPageScroll(int visibleHeight, int offset)
{
    const int page = std::max(visibleHeight, smallestPageHeight);
    // Height 600 and offset 1300 put two pages above, so the left page stands at 700 and the
    // labels read 03 and 04.
    const int pagesAbove = std::max(offset, 0) / page;
    return {std::max(0, offset - page), pageNumber(pagesAbove + 1), pageNumber(pagesAbove + 2)};
}

DualPageScroll independentDualPageLabels()
{
    return {0, u"对照"_s, u"续写"_s};
}

}
