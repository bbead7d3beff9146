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

void PaintClockApplication::watchEvents(std::function<void(qint64 start, qint64 end)> watcher)
{
    eventWatcher = std::move(watcher);
}

bool PaintClockApplication::notify(QObject* receiver, QEvent* event)
{
    const bool isWatchedPaint = event->type() == QEvent::Paint && receiver == watched;
    const qint64 start = depth == 0 && eventWatcher ? clock.nsecsElapsed() : 0;
    ++depth;
    const bool result = QApplication::notify(receiver, event);
    --depth;
    isWatchedPainted = isWatchedPainted || isWatchedPaint;
    if (depth == 0 && isWatchedPainted && !paintEnd)
        paintEnd = clock.nsecsElapsed();
    if (depth == 0 && eventWatcher)
        eventWatcher(start, clock.nsecsElapsed());
    return result;
}

void idle(std::chrono::milliseconds duration, const std::function<bool()>& isAtRest)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
    while (isAtRest && !isAtRest())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}
