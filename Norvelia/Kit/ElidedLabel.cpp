/*
 * Shortens the text only while painting, so text() and the size hint QLabel derives from it stay
 * whole. The minimum width is lowered separately, which lets a layout squeeze the label.
 */
#include "Norvelia/Kit/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Norvelia {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QString ElidedLabel::shownText() const
{
    // Must match the width of the area in paintEvent(): contents 100 wide with a margin of 2 leave
    // 96.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width() - 2 * margin());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    const int ellipsis = fontMetrics().horizontalAdvance(u"…"_s) + margins.left() + margins.right() + 2 * margin();
    // A text narrower than the ellipsis keeps its own smaller minimum.
    return {std::min(whole.width(), ellipsis), whole.height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

}
