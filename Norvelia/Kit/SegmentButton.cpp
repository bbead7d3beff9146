/*
 * Draws one half of a two-part switch as a checkable button. paintEvent() builds the shape from
 * the edge given at construction and picks fill, outline and title colours from the checked and
 * enabled states, reading the palette at each paint. The class itself does not uncheck the other
 * segment.
 */
#include "Norvelia/Kit/SegmentButton.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/ViewFonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace Norvelia {

namespace {

constexpr qreal radius = 6;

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
}

QSize SegmentButton::sizeHint() const
{
    // Measured in the normal weight; the DemiBold title of a checked segment can be wider and
    // takes its extra from the 20 px.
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
    // In a 60 px wide frame, a leading segment squares off the half from 30 to 60 px and keeps its
    // left corners round; a trailing one does the opposite.
    square.addRect(edge == Edge::leading ? frame.adjusted(frame.width() / 2, 0, 0, 0)
                                         : frame.adjusted(0, 0, -frame.width() / 2, 0));
    shape = shape.united(square);
    painter.fillPath(shape,
                     (isChecked() ? AdaptivePalette::accentTintColor() : AdaptivePalette::paperColor()).in(palette()));
    painter.strokePath(shape, QPen((isChecked() ? AdaptivePalette::accentColor() : AdaptivePalette::hairlineColor())
                                       .in(palette(), isChecked() ? 0.6 : 1.0),
                                   0.8));
    // A segment that cannot be chosen fades its title.
    painter.setPen((!isEnabled()  ? AdaptivePalette::tertiaryInkColor()
                    : isChecked() ? AdaptivePalette::inkColor()
                                  : AdaptivePalette::secondaryInkColor())
                       .in(palette()));
    painter.setFont(ViewFonts::systemFont(11.5, isChecked() ? QFont::DemiBold : QFont::Normal));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}
