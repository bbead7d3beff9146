#pragma once

// Times from an input to the paint that shows it, the same way for every widget: Qt paints the widgets of a
// window inside the event that updates the window and flushes the window at its end, so the paint is on
// screen when the outermost event during which the watched widget was painted ends.

#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <optional>

class PaintClockApplication final : public QApplication {
public:
    PaintClockApplication(int& argc, char** argv);

    static PaintClockApplication& shared();

    // Nanoseconds on the monotonic clock of the paint times.
    qint64 now() const { return clock.nsecsElapsed(); }
    // Forgets earlier paints: the next paint of the widget is the one waited for.
    void watchPaint(const QWidget& widget);
    // Runs the event loop until the watched widget has been painted and flushed; hands back when that ended.
    qint64 waitForPaint();
    // Calls `watcher` with the start and end of every outermost event from now on, its receiver's class and
    // its type, until it is taken away (an empty watcher): what the main thread did inside an event shows in
    // the state after it.
    using EventWatcher = std::function<void(qint64 start, qint64 end, const char* receiverClass, QEvent::Type type)>;
    void watchEvents(EventWatcher watcher);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QElapsedTimer clock;
    const QWidget* watched = nullptr;
    bool isWatchedPainted = false;
    std::optional<qint64> paintEnd;
    EventWatcher eventWatcher;
    int depth = 0;
};

// Runs the event loop for `duration`, then on until `isAtRest` holds (when given), so deferred layout,
// timers and background results get the same time after every input, whoever the contestant is.
void idle(std::chrono::milliseconds duration, const std::function<bool()>& isAtRest = {});

// The CPU time the calling thread has used, in seconds: the work of the main thread alone.
double threadCpuSeconds();
