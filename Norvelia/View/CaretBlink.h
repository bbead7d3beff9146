#pragma once

#include <QBasicTimer>
#include <QObject>

namespace Norvelia {

// The blinking of one view's caret. Every restart shows the caret at once, so it never vanishes while the
// author types or moves it; then it goes on and off at the desktop's cursor flash rate (QStyleHints), and
// stays on when that rate is 0. Stopped, the caret is hidden.
class CaretBlink : public QObject {
    Q_OBJECT

public:
    explicit CaretBlink(QObject* parent = nullptr);

    bool isShown() const { return shown; }

    // Shows the caret and blinks it from now on (the view got the focus, or the caret moved).
    void restart();
    // Hides the caret until the next restart (the view lost the focus).
    void stop();

signals:
    void shownChanged(bool isShown);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void setShown(bool isShown);

    QBasicTimer timer;
    bool shown = false;
    bool running = false;
};

}
