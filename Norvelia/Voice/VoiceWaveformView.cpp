/*
 * Keeps a sliding window of audio levels and paints it as rounded bars. setLevel shifts the window
 * and requests a repaint; paintEvent then takes the colour from isShowingSound and each height
 * from barHeight. Samples are stored as given and limited only when a height is computed.
 */
#include "Norvelia/Voice/VoiceWaveformView.h"

#include "Norvelia/Kit/AdaptivePalette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace Norvelia {

namespace {

constexpr qreal barWidth = 2.5;
constexpr qreal barGap = 2.5;

}

VoiceWaveformView::VoiceWaveformView(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(24, 18);
    setCursor(Qt::PointingHandCursor);
}

void VoiceWaveformView::setLevel(float level)
{
    currentLevel = level;
    // The rotation moves the oldest sample to the back, where the next line overwrites it.
    std::rotate(samples.begin(), samples.begin() + 1, samples.end());
    samples.back() = level;
    update();
}

bool VoiceWaveformView::isShowingSound() const
{
    return std::any_of(samples.begin(), samples.end(), [](float sample) { return sample > 0.02f; });
}

qreal VoiceWaveformView::barHeight(float sample) const
{
    // At height 18 a sample of 0.5 gives 8, while 0.1 gives 1.6 and is raised to 3.
    return std::max((height() - 2) * qreal(std::clamp(sample, 0.0f, 1.0f)), 3.0);
}

void VoiceWaveformView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = isShowingSound() ? AdaptivePalette::recordingColor().in(palette())
                                         : AdaptivePalette::tertiaryInkColor().in(palette());
    // At width 24 the bars and gaps take 22.5, which leaves 0.75 on each side.
    const qreal firstX = (width() - ((sampleCount - 1) * barGap + sampleCount * barWidth)) / 2;
    QPainterPath bars;
    for (int index = 0; index < sampleCount; ++index) {
        const qreal barH = barHeight(samples[size_t(index)]);
        bars.addRoundedRect(QRectF(firstX + index * (barWidth + barGap), (height() - barH) / 2, barWidth, barH), 1.25,
            1.25);
    }
    painter.fillPath(bars, fill);
}

void VoiceWaveformView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

}
