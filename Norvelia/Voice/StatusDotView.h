#pragma once

#include <QColor>
#include <QWidget>

namespace Norvelia {

// The 7-pixel round dot of the voice bar that shows at a glance whether dictation listens, failed or waits.
class StatusDotView : public QWidget {
public:
    explicit StatusDotView(QWidget* parent = nullptr);

    const QColor& color() const { return dotColor; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor dotColor;
};

}
