#pragma once

#include <QWidget>

namespace Norvelia {

// The rounded card that holds the voice bar's controls; its outline turns to the accent colour while
// voice writing is on. Its soft shadow is painted by the bar around it.
class FloatingVoiceCard : public QWidget {
public:
    static constexpr qreal cornerRadius = 15;

    using QWidget::QWidget;

    bool isVoiceActive() const { return voiceActive; }
    void setVoiceActive(bool isVoiceActive);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool voiceActive = false;
};

}
