#include "Norvelia/Editor/ScriptIndexWorker.h"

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
    pool.start([this] { lastBuilt = {}; });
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

void ScriptIndexWorker::endPauseNow()
{
    if (!delayTimer.isActive())
        return;
    delayTimer.stop();
    startBuild();
}

void ScriptIndexWorker::startBuild()
{
    ++builds;
    // The destructor waits for the pool, so the worker outlives the task; a result queued to it when it
    // goes is dropped with it.
    pool.start([this, text = std::exchange(pendingText, {}), generation = pendingGeneration] {
        Kestrine::ScriptIndex index = lastBuilt.afterEdit(text);
        QMetaObject::invokeMethod(
            this,
            [this, index, generation]() mutable {
                receiver(index, generation);
                retire(std::move(index));
            },
            Qt::QueuedConnection);
        // Only now, so that letting go of the index before does not hold up the result.
        lastBuilt = std::move(index);
    });
}

void ScriptIndexWorker::retire(Kestrine::ScriptIndex index)
{
    pool.start([retired = std::optional(std::move(index))]() mutable { retired.reset(); });
}

}
