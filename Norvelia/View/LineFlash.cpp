/*
 * Runs the fade from a repeating timer: start stores the band and the time, each tick announces
 * the band, and paint works out its alpha from the clock at that moment. No fade step is stored,
 * so late ticks cost smoothness but not timing. The running timer is the one record that a band is
 * shown; shownBand keeps its last value afterwards.
 */
#include "Norvelia/View/LineFlash.h"

#include "Norvelia/Kit/Clock.h"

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

// About one frame of the display, as Qt's animations step.
constexpr std::chrono::milliseconds frameInterval{16};
constexpr qreal cornerRadius = 6;

const QEasingCurve& easeOut()
{
    static const QEasingCurve curve = [] {
        QEasingCurve bezier(QEasingCurve::BezierSpline);
        bezier.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return bezier;
    }();
    return curve;
}

}

LineFlash::LineFlash(Clock& clock, QObject* parent)
    : QObject(parent)
    , clock(clock)
    , frames(clock.makeTimer(Timer::Kind::repeating, [this] { showNextFrame(); }))
{
}

LineFlash::~LineFlash() = default;

bool LineFlash::isShown() const
{
    return frames->isActive();
}

void LineFlash::start(const QRectF& band)
{
    // A band still fading may lie elsewhere, so its place is announced before shownBand is
    // overwritten; otherwise its pixels could stay.
    if (isShown())
        emit changed(shownBand);
    shownBand = band;
    startTime = clock.now();
    frames->start(frameInterval);
    emit changed(shownBand);
}

void LineFlash::showNextFrame()
{
    if (clock.now() - startTime >= fadeDuration) {
        // Stopped before the signal, so a paint that answers it finds isShown() false and leaves
        // the band out.
        frames->stop();
        emit changed(shownBand);
        emit finished();
        return;
    }
    emit changed(shownBand);
}

qreal LineFlash::strength() const
{
    // A paint can come after the fade time but before the tick that ends it, so progress is
    // clamped to keep the strength from leaving 0 to 1.
    const qreal progress = std::chrono::duration<qreal>(clock.now() - startTime) / fadeDuration;
    return 1 - easeOut().valueForProgress(std::clamp<qreal>(progress, 0, 1));
}

void LineFlash::paint(QPainter& painter, QPointF origin) const
{
    if (!isShown())
        return;
    QColor color = flashColor();
    color.setAlphaF(float(color.alphaF() * strength()));
    QPainterPath path;
    path.addRoundedRect(shownBand.translated(origin), cornerRadius, cornerRadius);
    painter.fillPath(path, color);
}

}
