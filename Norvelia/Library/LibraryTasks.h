#pragma once

#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Library/LibraryCatalog.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent>

#include <functional>
#include <optional>
#include <utility>

namespace Norvelia {

// How the library runs work off the main thread and brings the results back. A task runs on the library's
// pool and fails with a Kestrine::Error or ends cancelled (a cancelled future that holds no error: the
// cancellation error, which carries no text and which callers drop). A QFuture keeps one continuation only,
// so every waiter watches the future with a QFutureWatcher of its own.
namespace LibraryTasks {

// Queue priorities on the library's pool: work the author waits for goes first.
constexpr int utilityPriority = 0;
constexpr int userInitiatedPriority = 1;

// Runs work(isCancelled) on the pool; its result, its Kestrine::Error or its cancellation end the future.
template <typename T, typename Work>
QFuture<T> start(QThreadPool& pool, int priority, Work work)
{
    return QtConcurrent::task([work = std::move(work)](QPromise<T>& promise) {
        const CancellationCheck isCancelled = [&promise] { return promise.isCanceled(); };
        try {
            promise.addResult(work(isCancelled));
        } catch (const LibraryCancellation&) {
        } catch (const Kestrine::Error&) {
            promise.setException(std::current_exception());
        }
    })
        .onThreadPool(pool)
        .withPriority(priority)
        .spawn();
}

// Calls continuation(future) on the context's thread once the future has finished, through a watcher that
// belongs to the context (nothing is called once the context is gone).
template <typename T, typename Continuation>
void whenFinished(const QFuture<T>& future, QObject* context, Continuation continuation)
{
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
        [watcher, continuation = std::move(continuation)]() mutable {
            watcher->deleteLater();
            continuation(watcher->future());
        });
    watcher->setFuture(future);
}

}

// How a finished library task ended: with a value, with an error, or cancelled (neither).
template <typename T>
struct LibraryOutcome {
    std::optional<T> value;
    std::optional<Kestrine::Error> error;

    bool isCancelled() const { return !value && !error; }

    static LibraryOutcome of(QFuture<T> finished)
    {
        try {
            finished.waitForFinished();
        } catch (const Kestrine::Error& error) {
            return {std::nullopt, error};
        }
        if (finished.isCanceled() || finished.resultCount() == 0)
            return {};
        return {finished.result(), std::nullopt};
    }
};

// The result of one library call that the main thread completes step by step. The caller holds its
// future and may cancel it; each step asks isOver() first, and once it is over nothing more happens.
template <typename T>
class LibraryRequest {
public:
    LibraryRequest() { promise.start(); }
    ~LibraryRequest()
    {
        if (!isEnded)
            cancel();
    }

    QFuture<T> future() const { return promise.future(); }

    // True once the request ended or its caller cancelled it (which ends it now).
    bool isOver()
    {
        if (!isEnded && promise.isCanceled())
            cancel();
        return isEnded;
    }

    void succeed(T value)
    {
        if (std::exchange(isEnded, true))
            return;
        promise.addResult(std::move(value));
        promise.finish();
    }

    void fail(const Kestrine::Error& error)
    {
        if (std::exchange(isEnded, true))
            return;
        promise.setException(std::make_exception_ptr(error));
        promise.finish();
    }

    void cancel()
    {
        if (std::exchange(isEnded, true))
            return;
        promise.future().cancel();
        promise.finish();
    }

    // When the caller cancels the request before it ended, calls `handler` on the context's thread (to
    // cancel the work in flight) and ends the request at once. The handler holds what owns the request,
    // which keeps the request alive until the request's future has finished.
    void whenCancelled(QObject* context, std::function<void()> handler)
    {
        auto* watcher = new QFutureWatcher<T>(context);
        QObject::connect(watcher, &QFutureWatcherBase::canceled, context, [this, handler] {
            handler();
            isOver();
        });
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
        watcher->setFuture(promise.future());
    }

private:
    QPromise<T> promise;
    bool isEnded = false;
};

}
