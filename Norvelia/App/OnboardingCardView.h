#pragma once

#include "Norvelia/Voice/VoiceSymbols.h"

#include <QWidget>

class QLabel;

namespace Norvelia {

// One card of the welcome window: an icon beside a title and a wrapping text, on a rounded card. The icon is
// the theme's, or our own symbol where the theme has none.
class OnboardingCardView : public QWidget {
    Q_OBJECT

public:
    OnboardingCardView(const QString& iconName, VoiceSymbol fallbackSymbol, const QString& title, const QString& text,
        QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Draws the icon again, our own symbol in the accent of the palette's appearance.
    void refreshSymbol();

    const QString iconName;
    const VoiceSymbol fallbackSymbol;
    QLabel* symbol = nullptr;
};

}
