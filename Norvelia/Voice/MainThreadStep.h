#pragma once

#include <QCoreApplication>
#include <QPointer>

#include <functional>

namespace Norvelia {

// Runs `step` on the main thread later, unless `guard` is gone by then; callable from any thread. Dictation
// hears the microphone, the recognizers and the authorizers on their threads and acts on the main thread.
inline void runOnMainThread(QObject* guard, std::function<void()> step)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard = QPointer<QObject>(guard), step = std::move(step)] {
            if (guard)
                step();
        },
        Qt::QueuedConnection);
}

}
