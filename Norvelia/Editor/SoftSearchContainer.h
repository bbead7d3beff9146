#pragma once

#include <QWidget>

namespace Norvelia {

// The soft rounded box behind the navigator's filter field.
class SoftSearchContainer : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}
