/*
 * Keeps a worker's copy of the text in step with the view and lets finished indexes through to the
 * window. Edits reach the worker as small changes, requests only set off a build, and each result
 * returns through applyIndex, which alone replaces the current index.
 */
#include "Norvelia/Editor/EditorIndexPipeline.h"

#include "Norvelia/Editor/ScriptIndexWorker.h"
#include "Norvelia/View/ScriptTextDocument.h"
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
    ScriptTextDocument* text = view.scriptDocument();
    // Hands over the text already present, since the connections below carry only later changes.
    worker->setText(text->toRawText());
    connect(text, &ScriptTextDocument::textLoaded, worker, [this] { worker->setText(this->view.toRawText()); });
    connect(text, &ScriptTextDocument::textReplaced, worker,
            [this](qsizetype position, const QString& removedText, const QString& insertedText) {
                // The worker needs just the length of what was removed, as its own copy holds
                // those characters.
                worker->noteEdit(position, removedText.size(), insertedText);
            });
}

quint64 EditorIndexPipeline::generation() const
{
    return worker->generation();
}

void EditorIndexPipeline::scheduleReparse(bool immediately)
{
    if (immediately)
        worker->buildNow();
    else
        worker->schedule(reparseDelay);
}

void EditorIndexPipeline::parseNow()
{
    worker->buildNow();
}

void EditorIndexPipeline::cancelPending()
{
    worker->cancelPending();
}

void EditorIndexPipeline::applyIndex(const Kestrine::ScriptIndex& index, quint64 indexGeneration)
{
    // If generation 7 was requested, an index built for 6 describes older text and is dropped.
    if (indexGeneration != generation() || view.hasMarkedText())
        return;
    // Held until the views and the navigator have let go of it too, so that its data is freed on the worker.
    Kestrine::ScriptIndex previousIndex = std::exchange(currentIndex, index);
    // Index and generation are both set before the signal, so slots that ask index() or
    // isIndexCurrent() see the new state.
    appliedGeneration = indexGeneration;
    emit indexApplied(index);
    worker->retire(std::move(previousIndex));
}

}
