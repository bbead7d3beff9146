#include "Norvelia/Editor/EditorIndexPipeline.h"

#include "Norvelia/Editor/ScriptIndexWorker.h"
#include "Norvelia/View/ScriptTextView.h"

#include <utility>

namespace Norvelia {

EditorIndexPipeline::EditorIndexPipeline(
    ScriptTextView& view, Clock& clock, std::chrono::milliseconds reparseDelay, QObject* parent)
    : QObject(parent)
    , view(view)
    , reparseDelay(reparseDelay)
    , worker(new ScriptIndexWorker(clock, this))
{
    connect(worker, &ScriptIndexWorker::indexBuilt, this, &EditorIndexPipeline::applyIndex);
}

quint64 EditorIndexPipeline::generation() const
{
    return worker->generation();
}

void EditorIndexPipeline::scheduleReparse(const QString& text, bool immediately)
{
    if (immediately)
        worker->buildNow(text);
    else
        worker->schedule(text, reparseDelay);
}

void EditorIndexPipeline::parseNow()
{
    worker->cancelPending();
    worker->buildNow(view.toRawText());
}

void EditorIndexPipeline::cancelPending()
{
    worker->cancelPending();
}

void EditorIndexPipeline::applyIndex(const Kestrine::ScriptIndex& index, quint64 indexGeneration)
{
    if (indexGeneration != generation() || view.hasMarkedText())
        return;
    // Held until the views and the navigator have let go of it too, so that its data is freed on the worker.
    Kestrine::ScriptIndex previousIndex = std::exchange(currentIndex, index);
    appliedGeneration = indexGeneration;
    emit indexApplied(index);
    worker->retire(std::move(previousIndex));
}

}
