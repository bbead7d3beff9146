#pragma once

#include "Kestrine/Screenplay/ScriptIndex.h"

#include <QObject>
#include <QString>

#include <chrono>

namespace Norvelia {

class Clock;
class ScriptIndexWorker;
class ScriptTextView;

// The index half of the editor window's text pipeline: the view's text is indexed again on a worker thread
// after each pause in typing (or at once when asked), and only the index of the latest request is applied.
// Applying it emits indexApplied, which the pages, the navigator, the marker bar and the footer follow, in
// the order they connected. An index that arrives while the input method composes is dropped: the pause
// after the commit brings the next. The worker is told of the view's loads and edits as they happen, so no
// request hands it the whole text. Main thread only.
class EditorIndexPipeline : public QObject {
    Q_OBJECT

public:
    EditorIndexPipeline(ScriptTextView& view, Clock& clock, std::chrono::milliseconds reparseDelay,
        QObject* parent = nullptr);

    // The index last applied; empty before the first.
    const Kestrine::ScriptIndex& index() const { return currentIndex; }
    // Whether an index was applied yet. Before the first, index() counts nothing, whatever the text holds.
    bool hasIndex() const { return appliedGeneration > 0; }
    quint64 generation() const;
    quint64 parsedGeneration() const { return appliedGeneration; }
    bool isIndexCurrent() const { return parsedGeneration() == generation(); }
    ScriptIndexWorker& indexWorker() const { return *worker; }

    // Indexes the view's text now, or after the pause in typing.
    void scheduleReparse(bool immediately);
    // Drops the waiting request and indexes the view's text now.
    void parseNow();
    // Drops the waiting request; a build that runs still reports.
    void cancelPending();
    // Applies an index of the view's text made for a generation; an older generation's index is dropped.
    void applyIndex(const Kestrine::ScriptIndex& index, quint64 generation);

signals:
    // The index of the view's current text was applied.
    void indexApplied(const Kestrine::ScriptIndex& index);

private:
    ScriptTextView& view;
    const std::chrono::milliseconds reparseDelay;
    ScriptIndexWorker* const worker;
    Kestrine::ScriptIndex currentIndex;
    quint64 appliedGeneration = 0;
};

}
