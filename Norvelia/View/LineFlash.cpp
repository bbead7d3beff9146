#include "Norvelia/View/LineFlash.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>

namespace Norvelia {

namespace {

// An amber of its own, not a palette colour: it has to show on the paper of every appearance.
const QColor& flashColor()
{
    static const QColor color = QColor::fromRgbF(0.9f, 0.62f, 0.24f, 0.26f);
    return color;
}

constexpr int fadeMilliseconds = 400;
constexpr qreal cornerRadius = 6;

}

LineFlash::LineFlash(QObject* parent)
    : QObject(parent)
{
    animation.setStartValue(1.0);
    animation.setEndValue(0.0);
    animation.setDuration(fadeMilliseconds);
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    animation.setEasingCurve(easeOut);
    connect(&animation, &QVariantAnimation::valueChanged, this, [this] { emit changed(shownBand); });
    connect(&animation, &QVariantAnimation::finished, this, [this] {
        emit changed(shownBand);
        emit finished();
    });
}

void LineFlash::start(const QRectF& band)
{
    if (isShown()) {
        animation.stop();
        emit changed(shownBand);
    }
    shownBand = band;
    animation.start();
    emit changed(shownBand);
}

void LineFlash::paint(QPainter& painter, QPointF origin) const
{
    if (!isShown())
        return;
    QColor color = flashColor();
    color.setAlphaF(float(color.alphaF() * animation.currentValue().toReal()));
    QPainterPath path;
    path.addRoundedRect(shownBand.translated(origin), cornerRadius, cornerRadius);
    painter.fillPath(path, color);
}

}
