#pragma once

#include "Norvelia/Library/LibraryTasks.h"
#include "Norvelia/Library/LocalFolderLibrary.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

namespace Norvelia {

// One pass of finding the folders of the saved roots again. The work runs on the library's pool over a
// snapshot of the records; its results are applied on the main thread unless the pass was cancelled. Its
// `ended` future finishes when the pass is over, applied or not, for the calls that wait for it.
class LocalFolderLibrary::Restoration : public QObject {
public:
    // A record as the pass left it, with the opened folder or none.
    struct Restored {
        Saved record;
        std::shared_ptr<LibraryFolderAccess> access;
    };

    Restoration(QList<Saved> snapshot, QFuture<QList<Restored>> work, QObject* parent)
        : QObject(parent)
        , snapshot(std::move(snapshot))
        , work(std::move(work))
    {
        done.start();
    }
    ~Restoration() override { cancel(); }

    QFuture<void> ended() const { return done.future(); }
    bool isOver() const { return done.future().isFinished(); }

    void cancel()
    {
        work.cancel();
        end();
    }
    void end()
    {
        if (!isOver())
            done.finish();
    }

    const QList<Saved> snapshot;
    QFuture<QList<Restored>> work;
    QFutureWatcher<QList<Restored>> watcher;

private:
    QPromise<void> done;
};

}
