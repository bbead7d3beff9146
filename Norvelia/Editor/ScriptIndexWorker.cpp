#include "Editor/ScriptIndexWorker.h"

#include <QMetaObject>

#include <optional>

using namespace Qt::StringLiterals;

namespace Norvelia {

ScriptIndexWorker::ScriptIndexWorker(Receiver receiver, QObject* parent)
    : QObject(parent)
    , receiver(std::move(receiver))
{
    pool.setMaxThreadCount(1);
    pool.setObjectName(u"outline"_s);
    delayTimer.setSingleShot(true);
    connect(&delayTimer, &QTimer::timeout, this, &ScriptIndexWorker::startBuild);
}

ScriptIndexWorker::~ScriptIndexWorker()
{
    delayTimer.stop();
    pool.waitForDone();
}

quint64 ScriptIndexWorker::schedule(const QString& text, std::chrono::milliseconds delay)
{
    pendingText = text;
    pendingGeneration = ++currentGeneration;
    delayTimer.start(delay);
    return pendingGeneration;
}

quint64 ScriptIndexWorker::buildNow(const QString& text)
{
    delayTimer.stop();
    const quint64 generation = ++currentGeneration;
    receiver(Kestrine::ScriptIndex(text), generation);
    return generation;
}

void ScriptIndexWorker::startBuild()
{
    ++builds;
    // The destructor waits for the pool, so the worker outlives the task; a result queued to it when it
    // goes is dropped with it.
    pool.start([this, text = std::exchange(pendingText, {}), generation = pendingGeneration] {
        Kestrine::ScriptIndex index(text);
        QMetaObject::invokeMethod(
            this,
            [this, index = std::move(index), generation]() mutable {
                receiver(index, generation);
                retire(std::move(index));
            },
            Qt::QueuedConnection);
    });
}

void ScriptIndexWorker::retire(Kestrine::ScriptIndex index)
{
    pool.start([retired = std::optional(std::move(index))]() mutable { retired.reset(); });
}

}
