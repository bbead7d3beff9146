#pragma once

#include <QWidget>

#include <array>

namespace Norvelia {

// The five-bar level meter of the voice bar: the last five audio levels, newest on the right, in the
// recording colour while any of them is above silence. A click on it is the bar's pause and resume.
class VoiceWaveformView : public QWidget {
    Q_OBJECT

public:
    static constexpr int sampleCount = 5;

    explicit VoiceWaveformView(QWidget* parent = nullptr);

    float level() const { return currentLevel; }
    // Every assignment appends one sample (the oldest drops out) and redraws.
    void setLevel(float level);
    const std::array<float, sampleCount>& history() const { return samples; }

    // Whether the bars are drawn in the recording colour (some sample above 0.02).
    bool isShowingSound() const;
    // The height of a sample's bar: (height - 2) x the sample limited to 0..1, at least 3.
    qreal barHeight(float sample) const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    float currentLevel = 0;
    std::array<float, sampleCount> samples {};
};

}
