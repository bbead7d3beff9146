/*
 * Draws the voice icons as strokes and fills through a QPainter. paintVoiceSymbol is the entry
 * point: it first builds a SymbolCanvas on the painter, then hands the painter to the draw
 * function of the chosen symbol. Those functions hold fixed grid coordinates and set no transform
 * themselves, so they depend on the canvas being there before them. They share no state but the
 * painter, and a function that changes its brush or pen restores it.
 */
#include "Norvelia/Voice/VoiceSymbols.h"

#include "Norvelia/Kit/SymbolCanvas.h"

#include <QPainter>
#include <QPainterPath>

namespace Norvelia {

namespace {

// Each symbol is drawn on a 24 x 24 grid, then scaled into its box.
constexpr qreal grid = 24;

// The outline and the filled microphone share these strokes; a transparent `head` leaves the
// inside of the head open.
void drawMicrophone(QPainter& painter, const QColor& head)
{
    painter.save();
    painter.setBrush(head);
    // The corner radius is half the width of 7, so both ends of the head are half circles.
    painter.drawRoundedRect(QRectF(8.5, 2.5, 7, 12), 3.5, 3.5);
    painter.restore();
    QPainterPath cup;
    cup.moveTo(5, 10.5);
    cup.cubicTo(5, 15.5, 8.5, 18, 12, 18);
    cup.cubicTo(15.5, 18, 19, 15.5, 19, 10.5);
    painter.drawPath(cup);
    painter.drawLine(QPointF(12, 18), QPointF(12, 21.5));
    painter.drawLine(QPointF(8.5, 21.5), QPointF(15.5, 21.5));
}

void drawSliders(QPainter& painter, const QColor& color)
{
    // Row and knob are read by the same index: the first knob sits at (15.5, 6).
    const qreal rows[] = {6, 12, 18};
    const qreal knobs[] = {15.5, 8.5, 13};
    for (int index = 0; index < 3; ++index) {
        painter.drawLine(QPointF(3.5, rows[index]), QPointF(20.5, rows[index]));
        painter.save();
        painter.setBrush(color);
        painter.drawEllipse(QPointF(knobs[index], rows[index]), 2.3, 2.3);
        painter.restore();
    }
}

void drawCross(QPainter& painter)
{
    painter.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
    painter.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
}

void drawFilm(QPainter& painter)
{
    painter.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
    painter.drawLine(QPointF(7.5, 4.5), QPointF(7.5, 19.5));
    painter.drawLine(QPointF(16.5, 4.5), QPointF(16.5, 19.5));
    // These heights cut the frame, from 4.5 to 19.5, into three equal parts of 5.
    for (const qreal y : {9.5, 14.5}) {
        painter.drawLine(QPointF(3.5, y), QPointF(7.5, y));
        painter.drawLine(QPointF(16.5, y), QPointF(20.5, y));
    }
}

void drawWalkingFigure(QPainter& painter, const QColor& color)
{
    painter.save();
    painter.setBrush(color);
    painter.drawEllipse(QPointF(13, 4), 2, 2);
    painter.restore();
    // Each moveTo goes back to a joint already drawn, so a new limb starts there without a stroke
    // from the end of the last one.
    QPainterPath body;
    body.moveTo(12.5, 8);
    body.lineTo(11, 14);
    body.lineTo(14.5, 17);
    body.lineTo(15.5, 21.5);
    body.moveTo(11, 14);
    body.lineTo(8.5, 21.5);
    body.moveTo(12.5, 8);
    body.lineTo(16, 12.5);
    body.lineTo(18.5, 12.5);
    body.moveTo(12.5, 8);
    body.lineTo(8.5, 10.5);
    body.lineTo(7, 14);
    painter.drawPath(body);
}

void drawQuoteBubble(QPainter& painter, const QColor& color)
{
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(3, 3.5, 18, 13.5), 4, 4);
    QPainterPath tail;
    // The tail starts at y 16, one unit inside the bubble's bottom edge at 17. The overlap lets
    // united() merge both into one outline with no line across the tail's root.
    tail.moveTo(7.5, 16);
    tail.lineTo(6.5, 21);
    tail.lineTo(12, 16);
    painter.drawPath(bubble.united(tail));
    painter.save();
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    for (const qreal x : {9.0, 14.0}) {
        painter.drawEllipse(QPointF(x, 9.5), 1.4, 1.4);
        // The rectangle ends at x + 1.4, flush with the circle's right edge, and so forms the
        // mark's stem.
        painter.drawRect(QRectF(x, 9, 1.4, 2.8));
    }
    painter.restore();
}

void drawNoteText(QPainter& painter)
{
    painter.drawRoundedRect(QRectF(4.5, 3, 15, 18), 2.5, 2.5);
    painter.drawLine(QPointF(8, 8.5), QPointF(16, 8.5));
    painter.drawLine(QPointF(8, 12.5), QPointF(16, 12.5));
    painter.drawLine(QPointF(8, 16.5), QPointF(13, 16.5));
}

}

void paintVoiceSymbol(QPainter& painter, VoiceSymbol symbol, const QRectF& box, const QColor& color)
{
    const SymbolCanvas canvas(painter, box, grid, color, 1.7);
    if (canvas.isEmpty())
        return;
    // There is no default case, so a compiler that checks enum switches can report a symbol added
    // without a drawing.
    switch (symbol) {
    case VoiceSymbol::microphone:
        drawMicrophone(painter, Qt::transparent);
        break;
    case VoiceSymbol::microphoneFilled:
        drawMicrophone(painter, color);
        break;
    case VoiceSymbol::sliders:
        drawSliders(painter, color);
        break;
    case VoiceSymbol::cross:
        drawCross(painter);
        break;
    case VoiceSymbol::film:
        drawFilm(painter);
        break;
    case VoiceSymbol::walkingFigure:
        drawWalkingFigure(painter, color);
        break;
    case VoiceSymbol::quoteBubble:
        drawQuoteBubble(painter, color);
        break;
    case VoiceSymbol::noteText:
        drawNoteText(painter);
        break;
    }
}

}
