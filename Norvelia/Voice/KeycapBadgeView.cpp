/*
 * Paints a key name on a small cap that takes its size from the text. Measuring and drawing share
 * badgeFont, so the width found in sizeHint fits what paintEvent draws. The active state swaps the
 * fill and text colours and drops the outline.
 */
#include "Norvelia/Voice/KeycapBadgeView.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/ViewFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace Norvelia {

namespace {

QFont badgeFont()
{
    return ViewFonts::monospacedFont(9.5, QFont::Bold);
}

}

KeycapBadgeView::KeycapBadgeView(QString key, QWidget* parent)
    : QWidget(parent)
    , keyText(std::move(key))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(sizeHint());
}

void KeycapBadgeView::setActive(bool isActive)
{
    if (isActive == active)
        return;
    active = isActive;
    update();
}

QSize KeycapBadgeView::sizeHint() const
{
    const qreal textWidth = QFontMetricsF(badgeFont()).horizontalAdvance(keyText);
    // Three pixels on each side of the text, but at least 15 in all: a text 7.2 wide gives 8 + 6 =
    // 14 and so 15, one 12.4 wide gives 13 + 6 = 19.
    return {std::max(15, int(std::ceil(textWidth)) + 6), 14};
}

void KeycapBadgeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath cap;
    cap.addRoundedRect(QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4), 4, 4);
    painter.fillPath(cap, (active ? AdaptivePalette::accentColor() : AdaptivePalette::paperColor()).in(palette()));
    if (!active)
        painter.strokePath(cap, QPen(AdaptivePalette::hairlineColor().in(palette()), 0.7));
    painter.setFont(badgeFont());
    painter.setPen((active ? AdaptivePalette::paperColor() : AdaptivePalette::accentColor()).in(palette()));
    const QFontMetricsF metrics(badgeFont());
    const qreal x = std::floor((width() - metrics.horizontalAdvance(keyText)) / 2);
    const qreal top = std::floor((height() - metrics.height()) / 2) + 0.5;
    // drawText takes the baseline, so the ascent is added to the top of the centred line.
    painter.drawText(QPointF(x, top + metrics.ascent()), keyText);
}

}
