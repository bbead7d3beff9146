#pragma once

#include "Norvelia/Voice/VoiceSymbols.h"

#include <QAbstractButton>

namespace Norvelia {

// A borderless round-rect button of the voice views that shows one symbol in the secondary ink colour and
// a soft fill under the pointer. It never takes the keyboard focus from the text.
class VoiceSymbolButton : public QAbstractButton {
public:
    VoiceSymbolButton(VoiceSymbol symbol, const QString& description, int side, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const VoiceSymbol symbol;
    const int side;
};

}
