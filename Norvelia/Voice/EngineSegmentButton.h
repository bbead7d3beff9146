#pragma once

#include <QAbstractButton>

namespace Norvelia {

// One half of the engine choice in the slot configuration: a checkable segment whose chosen state is
// filled with the pale accent, so the engine in use reads at a glance in both appearances.
class EngineSegmentButton : public QAbstractButton {
public:
    // Which of its rounded corners the segment has.
    enum class Edge { leading, trailing };

    EngineSegmentButton(const QString& title, Edge edge, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Edge edge;
};

}
