#pragma once

#include <QWidget>

namespace Norvelia {

// One card of the welcome window: an icon beside a title and a wrapping text, on a rounded card.
class OnboardingCardView : public QWidget {
    Q_OBJECT

public:
    OnboardingCardView(const QString& iconName, const QString& title, const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}
