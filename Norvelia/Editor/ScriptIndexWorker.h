#pragma once

#include "Kestrine/Screenplay/ScriptIndex.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <memory>

namespace Norvelia {

class Clock;
class Timer;

// Builds the script index of the editor's text off the main thread, once per pause in typing. Every request
// raises the generation; a scheduled request waits for the delay, and a newer request replaces it before it
// starts. A build that already runs is not interrupted: its result comes back with its own generation, and
// the receiver drops it when a newer request was made since. Results arrive on the main thread, never
// after the worker is gone. The index of a long text takes a while to free, so indexes the
// receiver is done with go back to the worker thread to be let go there. A background build works the new
// index out from the one built before it, classifying again only the lines between the texts' common start
// and end, so a pause after typing in a long manuscript costs little more than comparing the texts.
//
// The worker keeps its own copy of the text, made on its thread and then kept in step by the edits it is
// told of: handed the editor's whole text with every request, it would share it, and the editor's next key
// would copy the whole text to edit it.
class ScriptIndexWorker : public QObject {
    Q_OBJECT

public:
    // The pauses wait on the clock.
    explicit ScriptIndexWorker(Clock& clock, QObject* parent = nullptr);
    ~ScriptIndexWorker() override;

    // The text from now on, as after a load; the edits told of before it are dropped.
    void setText(const QString& text);
    // `removedLength` units at `position` of the text became `insertedText`.
    void noteEdit(qsizetype position, qsizetype removedLength, const QString& insertedText);
    // A new generation whose index is built after `delay` on the worker thread, unless a newer request comes
    // first.
    quint64 schedule(std::chrono::milliseconds delay);
    // A new generation whose index is built now and reported before this returns; the calling thread waits
    // for the worker's thread.
    quint64 buildNow();
    // Drops the scheduled request (a running build still reports).
    void cancelPending();
    // Lets go of an index on the worker thread; its data is freed there unless it is still in use elsewhere.
    void retire(Kestrine::ScriptIndex index);

    quint64 generation() const { return currentGeneration; }
    // How many builds ran on the worker thread, and whether a request waits for its pause.
    int backgroundBuilds() const { return builds; }
    bool isBuildScheduled() const;

signals:
    // The index built for a generation, on the main thread.
    void indexBuilt(const Kestrine::ScriptIndex& index, quint64 generation);

private:
    struct Edit {
        qsizetype position = 0;
        qsizetype removedLength = 0;
        QString insertedText;
    };

    void startBuild();
    // On the worker thread: makes the edits in the worker's text and builds its index from the last one.
    Kestrine::ScriptIndex build(const QList<Edit>& edits);

    std::unique_ptr<Timer> delayTimer;
    // The edits since the last build started.
    QList<Edit> pendingEdits;
    quint64 pendingGeneration = 0;
    quint64 currentGeneration = 0;
    int builds = 0;
    // The last index built on the worker thread and the worker's text; only tasks of the pool, which run
    // one at a time, touch them.
    Kestrine::ScriptIndex lastBuilt;
    QString workerText;
    // Last, so that it finishes its build before anything it reports to goes.
    QThreadPool pool;
};

}
