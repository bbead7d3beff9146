#include "Norvelia/Kit/SegmentButton.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/AppearanceMonitor.h"
#include "Norvelia/Kit/ViewFonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace Norvelia {

namespace {

constexpr qreal radius = 6;

QColor resolvedColor(const AdaptiveColor& color, qreal alpha = 1.0)
{
    return color.resolved(AppearanceMonitor::shared().appearance(), alpha);
}

}

SegmentButton::SegmentButton(const QString& title, Edge edge, QWidget* parent)
    : QAbstractButton(parent)
    , edge(edge)
{
    setText(title);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setFont(ViewFonts::systemFont(11.5));
    setCursor(Qt::PointingHandCursor);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QSize SegmentButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 20, 24};
}

void SegmentButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A rounded rectangle whose inner side is cut square, so the two segments meet in a straight line.
    QPainterPath shape;
    shape.addRoundedRect(frame, radius, radius);
    QPainterPath square;
    square.addRect(edge == Edge::leading ? frame.adjusted(frame.width() / 2, 0, 0, 0)
                                         : frame.adjusted(0, 0, -frame.width() / 2, 0));
    shape = shape.united(square);
    painter.fillPath(shape,
                     resolvedColor(isChecked() ? AdaptivePalette::accentTintColor() : AdaptivePalette::paperColor()));
    painter.strokePath(shape, QPen(resolvedColor(isChecked() ? AdaptivePalette::accentColor()
                                                             : AdaptivePalette::hairlineColor(),
                                                 isChecked() ? 0.6 : 1.0),
                                   0.8));
    // A segment that cannot be chosen fades its title.
    painter.setPen(resolvedColor(!isEnabled()  ? AdaptivePalette::tertiaryInkColor()
                                 : isChecked() ? AdaptivePalette::inkColor()
                                               : AdaptivePalette::secondaryInkColor()));
    painter.setFont(ViewFonts::systemFont(11.5, isChecked() ? QFont::DemiBold : QFont::Normal));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}
