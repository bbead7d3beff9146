#include "Norvelia/Editor/ScriptIndexWorker.h"

#include "Norvelia/Kit/Clock.h"

#include <QMetaObject>
#include <QSemaphore>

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
    pool.start([this] {
        lastBuilt = {};
        workerText = {};
    });
    pool.waitForDone();
}

void ScriptIndexWorker::setText(const QString& text)
{
    pendingEdits.clear();
    pool.start([this, shared = text]() mutable {
        // A copy of its own, so that the editor's text is again the editor's alone once this task lets go.
        workerText = QString(shared.constData(), shared.size());
        shared = {};
    });
}

void ScriptIndexWorker::noteEdit(qsizetype position, qsizetype removedLength, const QString& insertedText)
{
    pendingEdits.append({position, removedLength, insertedText});
}

quint64 ScriptIndexWorker::schedule(std::chrono::milliseconds delay)
{
    pendingGeneration = ++currentGeneration;
    delayTimer->start(delay);
    return pendingGeneration;
}

quint64 ScriptIndexWorker::buildNow()
{
    delayTimer->stop();
    const quint64 generation = ++currentGeneration;
    Kestrine::ScriptIndex index;
    QSemaphore built;
    pool.start([this, &index, &built, edits = std::exchange(pendingEdits, {})] {
        index = build(edits);
        lastBuilt = index;
        built.release();
    });
    built.acquire();
    emit indexBuilt(index, generation);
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
    pool.start([this, edits = std::exchange(pendingEdits, {}), generation = pendingGeneration] {
        Kestrine::ScriptIndex index = build(edits);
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

Kestrine::ScriptIndex ScriptIndexWorker::build(const QList<Edit>& edits)
{
    for (const Edit& edit : edits)
        workerText.replace(edit.position, edit.removedLength, edit.insertedText);
    return lastBuilt.afterEdit(workerText);
}

void ScriptIndexWorker::retire(Kestrine::ScriptIndex index)
{
    pool.start([retired = std::optional(std::move(index))]() mutable { retired.reset(); });
}

}
