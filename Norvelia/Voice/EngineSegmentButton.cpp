/*
 * Draws one segment of a two-part switch by hand, choosing fill, outline, ink and font weight from
 * the checked state at each paint. The constructor sets the text and font that sizeHint measures;
 * paintEvent then builds the outline and centres the text in it. Colours are looked up while
 * painting, so a repaint is enough to take up a new appearance.
 */
#include "Voice/EngineSegmentButton.h"

#include "View/ViewFonts.h"
#include "Voice/VoiceColors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace Norvelia {

namespace {

constexpr qreal radius = 6;

}

EngineSegmentButton::EngineSegmentButton(const QString& title, Edge edge, QWidget* parent)
    : QAbstractButton(parent)
    , edge(edge)
{
    setText(title);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setFont(ViewFonts::systemFont(11.5));
    setCursor(Qt::PointingHandCursor);
}

QSize EngineSegmentButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 20, 24};
}

void EngineSegmentButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A rounded rectangle whose inner side is cut square, so the two segments meet in a straight line.
    QPainterPath shape;
    shape.addRoundedRect(frame, radius, radius);
    QPainterPath square;
    // The square covers the inner half: a leading segment 61 wide has a frame 60 wide, and the
    // square takes its right 30, filling out the two rounded corners there.
    square.addRect(edge == Edge::leading ? frame.adjusted(frame.width() / 2, 0, 0, 0)
                                         : frame.adjusted(0, 0, -frame.width() / 2, 0));
    shape = shape.united(square);
    painter.fillPath(shape, voiceColor(isChecked() ? AdaptivePalette::accentTintColor() : AdaptivePalette::paperColor()));
    painter.strokePath(shape, QPen(voiceColor(isChecked() ? AdaptivePalette::accentColor()
                                                          : AdaptivePalette::hairlineColor(), isChecked() ? 0.6 : 1.0),
                                  0.8));
    painter.setPen(voiceColor(isChecked() ? AdaptivePalette::inkColor() : AdaptivePalette::secondaryInkColor()));
    painter.setFont(ViewFonts::systemFont(11.5, isChecked() ? QFont::DemiBold : QFont::Normal));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}
