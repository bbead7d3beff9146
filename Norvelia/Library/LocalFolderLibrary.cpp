/*
 * Holds the set of root folders and keeps settings, watcher and catalogs in step with it. Adding
 * or removing a root changes the set on the main thread, then persists and refreshes. Finding the
 * folders again runs on the pool: restoreAccess starts a pass over a snapshot of the records, and
 * applyRestoration merges its results and refreshes. Every refresh raises indexVersion, by which a
 * running search notices that its catalogs are out of date. The watcher's reports come back
 * through the event loop and lead to a refresh or a new pass.
 */
#include "Norvelia/Library/LocalFolderLibrary.h"

#include "Norvelia/Document/DocumentModeStore.h"
#include "Norvelia/Library/LibraryError.h"
#include "Norvelia/Library/LibraryPaths.h"
#include "Norvelia/Library/LocalFolderLibraryRestoration.h"
#include "Norvelia/Platform/FolderWatcher.h"

#include <QGuiApplication>
#include <QThread>

#include <algorithm>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

namespace Norvelia {

LocalFolderLibrary::LocalFolderLibrary(
    Settings defaults, LibraryBookmarks bookmarks, bool observeChanges, LibraryServices services, QObject* parent)
    : QObject(parent)
    , defaults(std::move(defaults))
    , bookmarks(std::move(bookmarks))
    , observeChanges(observeChanges)
    , services(std::move(services))
{
    // A machine with one core still gets two threads, so one long walk cannot hold up every other
    // task.
    pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    // The parameter of the same name has been moved from by now, so the member is read through
    // this.
    if (const std::optional<QByteArray> stored = this->defaults.data(Settings::libraryBookmarksKey))
        rootSet = LibraryRootSet(Saved::decoded(*stored).value_or(QList<Saved>()));
    restoreAccess();
    // Without a QGuiApplication there is no activation signal to connect to.
    if (observeChanges && qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                return;
            // The pass starts from the event loop, after the handlers of the state change have
            // returned.
            QMetaObject::invokeMethod(this, [this] {
                if (!rootSet.saved().isEmpty())
                    restoreAccess();
            }, Qt::QueuedConnection);
        });
    }
}

LocalFolderLibrary::~LocalFolderLibrary()
{
    // The pool waits for its tasks when it goes: cancelled, they end at their next check.
    delete restoration;
    for (QFuture<Catalog>& catalog : catalogs)
        catalog.cancel();
    // The watcher's callback captures this, so it goes while the other members still exist.
    folderWatcher.reset();
}

QList<LibraryRoot> LocalFolderLibrary::roots() const
{
    return rootSet.roots();
}

QUuid LocalFolderLibrary::addRoot(const QUrl& folder)
{
    const std::optional<QString> path = localFilePath(folder);
    if (!path)
        throw LibraryError(LibraryError::Case::notLocal);
    // Making the bookmark, resolving it and opening the folder all come before the set changes, so
    // an error thrown by one of them leaves the roots and the settings as they were.
    const QByteArray bookmark = bookmarks.create(*path);
    const LibraryBookmarks::Resolved resolved = bookmarks.resolve(bookmark);
    const QUuid id =
        rootSet.add(bookmark, std::make_shared<LibraryFolderAccess>(resolved.path, bookmarks, services.probe));
    persist();
    refresh();
    return id;
}

void LocalFolderLibrary::removeRoot(const QUuid& id)
{
    // When nothing was removed, nothing is written and changed() is not emitted.
    if (!rootSet.remove(id))
        return;
    persist();
    refresh();
}

void LocalFolderLibrary::persist() const
{
    defaults.setData(Settings::libraryBookmarksKey, Saved::encoded(rootSet.saved()));
}

QList<LocalFolderLibrary::WatchedRoot> LocalFolderLibrary::activeRoots() const
{
    QList<WatchedRoot> list;
    for (const auto& [id, access] : rootSet.openRoots())
        list.append({access->path(), access->device(), access->inode()});
    // A fixed order makes the list comparable with watchedRoots: the same folders in another order
    // of roots do not cost a new watcher.
    std::sort(list.begin(), list.end(), [](const WatchedRoot& first, const WatchedRoot& second) {
        return std::tie(first.path, first.device, first.inode) < std::tie(second.path, second.device, second.inode);
    });
    return list;
}

void LocalFolderLibrary::refresh()
{
    // A search that began at version 4 and finds 5 when its matching ends is cancelled instead of
    // answering from old catalogs.
    ++indexVersion;
    lastFallbackSearch.reset();
    // Clearing the hash drops only the handles, so the walks are cancelled first.
    for (QFuture<Catalog>& catalog : catalogs)
        catalog.cancel();
    catalogs.clear();
    if (observeChanges)
        watchFolderChanges();
    // Comes last, so that slots calling back into the library meet the new version, no old
    // catalogs and the current watcher.
    emit changed();
}

void LocalFolderLibrary::watchFolderChanges()
{
    // A root replaced by another folder at the same path needs a new watcher as much as a moved one: the
    // old watches may still follow the folder that left. A folder deleted and made again can have the same
    // inode number, so a root change that the watcher reported renews it as well.
    const QList<WatchedRoot> openRoots = activeRoots();
    // Reads and clears the flag in one step: one report renews the watcher once.
    const bool wasRootChangeReported = std::exchange(wantsNewWatcher, false);
    if (openRoots == watchedRoots && !wasRootChangeReported)
        return;
    watchedRoots = openRoots;
    QStringList paths;
    for (const WatchedRoot& root : openRoots)
        paths.append(root.path);
    // The old watcher is gone before the new one is made, so the two never hold watches at the
    // same time.
    folderWatcher.reset();
    // The watcher calls from inside its own handlers; the library acts afterwards, when it may replace it.
    folderWatcher = FolderWatcher::make(paths, [this](bool rootMayHaveMoved) {
        QMetaObject::invokeMethod(this, [this, rootMayHaveMoved] {
            if (!rootMayHaveMoved) {
                refresh();
            } else if (!rootSet.saved().isEmpty()) {
                // Stays set until the refresh at the end of the pass, which then renews the
                // watcher even if path, device and inode are unchanged.
                wantsNewWatcher = true;
                restoreAccess();
            }
        }, Qt::QueuedConnection);
    }, {services.watcherLatency, services.watchLimit});
}

bool LocalFolderLibrary::isRestoring() const
{
    return restoration && !restoration->isOver();
}

void LocalFolderLibrary::restoreAccess()
{
    // Disconnecting first keeps the old pass from reaching applyRestoration. It is deleted later
    // because a slot of changed() may call this while the old pass's own watcher is still
    // delivering its signal.
    if (restoration) {
        restoration->watcher.disconnect();
        restoration->cancel();
        restoration->deleteLater();
        restoration = nullptr;
    }
    if (rootSet.saved().isEmpty())
        return;
    // The task works on copies and never touches the library, so the main thread may change the
    // roots meanwhile.
    QFuture<QList<Restoration::Restored>> work = LibraryTasks::start<QList<Restoration::Restored>>(pool,
        LibraryTasks::utilityPriority,
        [snapshot = rootSet.saved(), bookmarks = bookmarks, probe = services.probe](const CancellationCheck& isCancelled) {
            QList<Restoration::Restored> restored;
            for (const Saved& record : snapshot) {
                // Thrown outside the try block, so the catch below cannot turn a cancellation into
                // an unavailable root.
                if (isCancelled())
                    throw LibraryCancellation();
                Restoration::Restored result {record, nullptr};
                try {
                    const LibraryBookmarks::Resolved resolved = bookmarks.resolve(record.bookmark);
                    result.access = std::make_shared<LibraryFolderAccess>(resolved.path, bookmarks, probe);
                    result.record.lastPath = DocumentModeStore::standardizedPath(result.access->path());
                    if (resolved.isStale)
                        result.record.bookmark = bookmarks.create(result.access->path());
                } catch (const std::exception&) {
                    // A bookmark that no longer resolves leaves its root unavailable; a new bookmark that
                    // cannot be made keeps the old one.
                    if (!result.access)
                        result.record = record;
                }
                // Each record adds exactly one result, even when it failed: applyRestoration pairs
                // results and snapshot by index.
                restored.append(std::move(result));
            }
            return restored;
        });
    restoration = new Restoration(rootSet.saved(), work, this);
    Restoration* started = restoration;
    // Connected before setFuture, so that the end of a very short task is not missed.
    connect(&started->watcher, &QFutureWatcherBase::finished, this, [this, started] { applyRestoration(*started); });
    started->watcher.setFuture(work);
}

void LocalFolderLibrary::applyRestoration(Restoration& finished)
{
    const LibraryOutcome<QList<Restoration::Restored>> outcome = LibraryOutcome<QList<Restoration::Restored>>::of(finished.work);
    // A cancelled or failed pass changes no root and causes no refresh, but it still ends, because
    // searches and listings may be waiting for it.
    if (!outcome.value || finished.isOver()) {
        finished.end();
        return;
    }
    bool hasChanged = false;
    for (qsizetype index = 0; index < outcome.value->size(); ++index) {
        const Restoration::Restored& result = outcome.value->at(index);
        // Adding or removing roots does not stop a running pass, so each result goes in with the
        // record it started from. The |= calls applyRestored for every index, where a
        // short-circuiting || would stop at the first change.
        hasChanged |= rootSet.applyRestored(finished.snapshot.at(index), result.record, result.access);
    }
    // Ended before the refresh, so that slots of changed() see isRestoring() as false.
    finished.end();
    if (hasChanged)
        persist();
    refresh();
}

std::optional<LibraryLocation> LocalFolderLibrary::folderAccessForFolder(const QUrl& folder) const
{
    return rootSet.locate(folder, true);
}

std::optional<LibraryLocation> LocalFolderLibrary::folderAccessForFile(const QUrl& file) const
{
    return rootSet.locate(file, false);
}

}
