#pragma once

#include <QObject>

#include <memory>

namespace Norvelia {

class Clock;
class Timer;

// The blinking of one view's caret. Every restart shows the caret at once, so it never vanishes while the
// author types or moves it; then it goes on and off at the desktop's cursor flash rate (QStyleHints), and
// stays on when that rate is 0. Stopped, the caret is hidden. The phases are timed on the view's clock.
class CaretBlink : public QObject {
    Q_OBJECT

public:
    explicit CaretBlink(Clock& clock, QObject* parent = nullptr);
    ~CaretBlink() override;

    bool isShown() const { return shown; }

    // Shows the caret and blinks it from now on (the view got the focus, or the caret moved).
    void restart();
    // Hides the caret until the next restart (the view lost the focus).
    void stop();

signals:
    void shownChanged(bool isShown);

private:
    void setShown(bool isShown);

    const std::unique_ptr<Timer> phase;
    bool shown = false;
    bool running = false;
};

}
