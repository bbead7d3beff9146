/*
 * Translates the measures of a paragraph into Qt's block format, where the first line is placed
 * relative to the left margin and the right margin is a distance inwards.
 */
#include "Norvelia/View/ParagraphStyle.h"

#include <algorithm>

namespace Norvelia {

namespace {

Qt::Alignment qtAlignment(ParagraphStyle::Alignment alignment)
{
    switch (alignment) {
    case ParagraphStyle::Alignment::centre:
        return Qt::AlignHCenter;
    case ParagraphStyle::Alignment::right:
        return Qt::AlignRight;
    case ParagraphStyle::Alignment::natural:
    case ParagraphStyle::Alignment::left:
        break;
    }
    return Qt::AlignLeft;
}

}

QTextBlockFormat ParagraphStyle::blockFormat(qreal spacingAfterPrevious) const
{
    QTextBlockFormat format;
    format.setAlignment(qtAlignment(alignment));
    format.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    format.setTopMargin(spacingBefore + spacingAfterPrevious);
    format.setBottomMargin(0);
    format.setLeftMargin(headIndent);
    // A first line at 20 with later lines at 50 gives -30, a hanging indent.
    format.setTextIndent(firstLineHeadIndent - headIndent);
    // A tail indent counts inwards as negative: -40 gives a right margin of 40, while zero or a
    // positive value gives none.
    format.setRightMargin(std::max<qreal>(-tailIndent, 0));
    return format;
}

}
