#include "Norvelia/Editor/ScriptIndexWorker.h"

#include "Norvelia/Kit/Clock.h"

#include <QMetaObject>

#include <optional>

using namespace Qt::StringLiterals;

namespace Norvelia {

ScriptIndexWorker::ScriptIndexWorker(Clock& clock, QObject* parent)
    : QObject(parent)
    , delayTimer(clock.makeTimer(Timer::Kind::singleShot, [this] { startBuild(); }))
{
    pool.setMaxThreadCount(1);
    pool.setObjectName(u"outline"_s);
}

ScriptIndexWorker::~ScriptIndexWorker()
{
    delayTimer->stop();
    pool.start([this] { lastBuilt = {}; });
    pool.waitForDone();
}

quint64 ScriptIndexWorker::schedule(const QString& text, std::chrono::milliseconds delay)
{
    pendingText = text;
    pendingGeneration = ++currentGeneration;
    delayTimer->start(delay);
    return pendingGeneration;
}

quint64 ScriptIndexWorker::buildNow(const QString& text)
{
    delayTimer->stop();
    const quint64 generation = ++currentGeneration;
    emit indexBuilt(Kestrine::ScriptIndex(text), generation);
    return generation;
}

void ScriptIndexWorker::cancelPending()
{
    delayTimer->stop();
}

bool ScriptIndexWorker::isBuildScheduled() const
{
    return delayTimer->isActive();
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
                emit indexBuilt(index, generation);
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
