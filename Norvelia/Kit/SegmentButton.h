#pragma once

#include <QAbstractButton>

namespace Norvelia {

// One segment of a two-way switch (the writing / code switch, the choice of speech engine): a checkable
// segment whose chosen state is filled with the pale accent and outlined in the accent, while the other
// keeps the paper, so the choice reads at a glance in every appearance. A disabled segment's title fades.
class SegmentButton : public QAbstractButton {
public:
    // Which of its rounded corners the segment has.
    enum class Edge { leading, trailing };

    SegmentButton(const QString& title, Edge edge, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Edge edge;
};

}
