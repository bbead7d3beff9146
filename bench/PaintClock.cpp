/*
 * Delivers each event through a nesting counter and stamps the time when the outermost event that
 * contained the watched widget's paint returns. watchPaint() clears that stamp, so it must come
 * before the input being timed; waitForPaint() then runs the event loop until the stamp is set.
 * Event watchers use the same counter and clock, so their times compare directly with paint times.
 */
#include "PaintClock.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <ctime>

PaintClockApplication::PaintClockApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    clock.start();
}

PaintClockApplication& PaintClockApplication::shared()
{
    return *static_cast<PaintClockApplication*>(instance());
}

void PaintClockApplication::watchPaint(const QWidget& widget)
{
    watched = &widget;
    isWatchedPainted = false;
    paintEnd.reset();
}

qint64 PaintClockApplication::waitForPaint()
{
    QElapsedTimer patience;
    patience.start();
    while (!paintEnd) {
        if (patience.hasExpired(60000))
            qFatal("The watched widget was never painted");
        processEvents(QEventLoop::WaitForMoreEvents);
    }
    return *paintEnd;
}

void PaintClockApplication::watchEvents(EventWatcher watcher)
{
    eventWatcher = std::move(watcher);
}

bool PaintClockApplication::notify(QObject* receiver, QEvent* event)
{
    const bool isWatchedPaint = event->type() == QEvent::Paint && receiver == watched;
    const bool isWatchedEvent = depth == 0 && eventWatcher;
    // Read first: the receiver may be gone after its event.
    const char* receiverClass = isWatchedEvent ? receiver->metaObject()->className() : nullptr;
    const QEvent::Type type = event->type();
    const qint64 start = isWatchedEvent ? clock.nsecsElapsed() : 0;
    ++depth;
    const bool result = QApplication::notify(receiver, event);
    --depth;
    isWatchedPainted = isWatchedPainted || isWatchedPaint;
    // A paint at depth 1 only sets the flag; the time is taken once the enclosing event brings
    // depth back to 0.
    if (depth == 0 && isWatchedPainted && !paintEnd)
        paintEnd = clock.nsecsElapsed();
    // Tested again because the event itself may have taken the watcher away.
    if (isWatchedEvent && eventWatcher)
        eventWatcher(start, clock.nsecsElapsed(), receiverClass, type);
    return result;
}

void idle(std::chrono::milliseconds duration, const std::function<bool()>& isAtRest)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
    // The condition is tested again only after further events have been processed.
    while (isAtRest && !isAtRest())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}
