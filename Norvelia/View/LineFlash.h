#pragma once

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QVariantAnimation>

class QPainter;

namespace Norvelia {

// The fading highlight a view puts over a line the editor has just jumped to: a rounded amber band that
// fades out in 0.4 s, so the author's eye finds the target. The band is in the coordinates of the text, so
// it scrolls with it; the view paints it over the text while it is shown.
class LineFlash : public QObject {
    Q_OBJECT

public:
    explicit LineFlash(QObject* parent = nullptr);

    // Shows the band from full strength, replacing a band still fading.
    void start(const QRectF& band);
    bool isShown() const { return animation.state() == QAbstractAnimation::Running; }
    QRectF band() const { return shownBand; }

    // Paints the band as it is now, the text's origin being at `origin`.
    void paint(QPainter& painter, QPointF origin) const;

signals:
    // The band needs painting again (it faded a step or went away).
    void changed(QRectF band);
    void finished();

private:
    QVariantAnimation animation;
    QRectF shownBand;
};

}
