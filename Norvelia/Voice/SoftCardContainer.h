#pragma once

#include <QWidget>

namespace Norvelia {

// The soft rounded card behind the engine section of the slot configuration.
class SoftCardContainer : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}
