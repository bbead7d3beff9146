#pragma once

#include <QObject>
#include <QRectF>

#include <chrono>
#include <memory>

class QPainter;

namespace Norvelia {

class Clock;
class Timer;

// The fading highlight a view puts over a line the editor has just jumped to: a rounded amber band that
// fades out in 0.4 s, so the author's eye finds the target. The band is in the coordinates of the text, so
// it scrolls with it; the view paints it over the text while it is shown. It fades on the view's clock, a
// frame at a time.
class LineFlash : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds fadeDuration{400};

    explicit LineFlash(Clock& clock, QObject* parent = nullptr);
    ~LineFlash() override;

    // Shows the band from full strength, replacing a band still fading.
    void start(const QRectF& band);
    bool isShown() const;
    QRectF band() const { return shownBand; }

    // Paints the band as it is now, the text's origin being at `origin`.
    void paint(QPainter& painter, QPointF origin) const;

signals:
    // The band needs painting again (it faded a step or went away).
    void changed(QRectF band);
    void finished();

private:
    void showNextFrame();
    // How strong the band is now: 1 at the start, falling to 0 at the end of the fade.
    qreal strength() const;

    Clock& clock;
    const std::unique_ptr<Timer> frames;
    std::chrono::nanoseconds startTime{};
    QRectF shownBand;
};

}
