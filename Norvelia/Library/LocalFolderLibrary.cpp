#include "Norvelia/Library/LocalFolderLibrary.h"

#include "Norvelia/Document/DocumentModeStore.h"
#include "Norvelia/Library/InsideWalk.h"
#include "Norvelia/Library/LibraryError.h"
#include "Norvelia/Library/LibraryPaths.h"
#include "Norvelia/Library/LocalFolderLibraryRestoration.h"
#include "Norvelia/Platform/FolderWatcher.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>

#include <algorithm>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

// The title of a root: the folder's name ("/" for the top folder).
QString rootTitle(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

}

LocalFolderLibrary::LocalFolderLibrary(
    Settings defaults, LibraryBookmarks bookmarks, bool observeChanges, LibraryServices services, QObject* parent)
    : QObject(parent)
    , defaults(std::move(defaults))
    , bookmarks(std::move(bookmarks))
    , observeChanges(observeChanges)
    , services(std::move(services))
{
    pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    if (const std::optional<QByteArray> stored = this->defaults.data(Settings::libraryBookmarksKey))
        saved = Saved::decoded(*stored).value_or(QList<Saved>());
    restoreAccess();
    if (observeChanges && qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                return;
            QMetaObject::invokeMethod(this, [this] {
                if (!saved.isEmpty())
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
    folderWatcher.reset();
}

QList<LibraryRoot> LocalFolderLibrary::roots() const
{
    QList<LibraryRoot> list;
    for (const Saved& record : saved) {
        const std::shared_ptr<LibraryFolderAccess> access = active.value(record.id);
        if (access)
            list.append({record.id, rootTitle(access->path()), access->path()});
        else
            list.append({record.id, rootTitle(record.lastPath), std::nullopt});
    }
    return list;
}

QUuid LocalFolderLibrary::addRoot(const QUrl& folder)
{
    const std::optional<QString> path = localFilePath(folder);
    if (!path)
        throw LibraryError(LibraryError::Case::notLocal);
    const QByteArray bookmark = bookmarks.create(*path);
    const LibraryBookmarks::Resolved resolved = bookmarks.resolve(bookmark);
    const auto access = std::make_shared<LibraryFolderAccess>(resolved.path, bookmarks, services.probe);
    const QString standardizedPath = DocumentModeStore::standardizedPath(access->path());

    const auto existing = std::find_if(saved.cbegin(), saved.cend(), [&](const Saved& record) {
        const std::shared_ptr<LibraryFolderAccess> open = active.value(record.id);
        return record.lastPath == standardizedPath
            || (open && open->device() == access->device() && open->inode() == access->inode());
    });
    const QUuid id = existing != saved.cend() ? existing->id : QUuid::createUuid();
    const Saved record {id, bookmark, standardizedPath};
    const auto sameId = std::find_if(saved.begin(), saved.end(), [&](const Saved& other) { return other.id == id; });
    if (sameId != saved.end())
        *sameId = record;
    else
        saved.append(record);
    active.insert(id, access);
    persist();
    refresh();
    return id;
}

void LocalFolderLibrary::removeRoot(const QUuid& id)
{
    if (saved.removeIf([&](const Saved& record) { return record.id == id; }) == 0)
        return;
    active.remove(id);
    persist();
    refresh();
}

void LocalFolderLibrary::persist() const
{
    defaults.setData(Settings::libraryBookmarksKey, Saved::encoded(saved));
}

QList<LocalFolderLibrary::WatchedRoot> LocalFolderLibrary::activeRoots() const
{
    QList<WatchedRoot> list;
    for (const std::shared_ptr<LibraryFolderAccess>& access : active)
        list.append({access->path(), access->device(), access->inode()});
    std::sort(list.begin(), list.end(), [](const WatchedRoot& first, const WatchedRoot& second) {
        return std::tie(first.path, first.device, first.inode) < std::tie(second.path, second.device, second.inode);
    });
    return list;
}

void LocalFolderLibrary::refresh()
{
    ++indexVersion;
    lastFallbackSearch.reset();
    for (QFuture<Catalog>& catalog : catalogs)
        catalog.cancel();
    catalogs.clear();
    if (observeChanges)
        watchFolderChanges();
    emit changed();
}

void LocalFolderLibrary::watchFolderChanges()
{
    // A root replaced by another folder at the same path needs a new watcher as much as a moved one: the
    // old watches may still follow the folder that left. A folder deleted and made again can have the same
    // inode number, so a root change that the watcher reported renews it as well.
    const QList<WatchedRoot> openRoots = activeRoots();
    const bool wasRootChangeReported = std::exchange(wantsNewWatcher, false);
    if (openRoots == watchedRoots && !wasRootChangeReported)
        return;
    watchedRoots = openRoots;
    QStringList paths;
    for (const WatchedRoot& root : openRoots)
        paths.append(root.path);
    folderWatcher.reset();
    // The watcher calls from inside its own handlers; the library acts afterwards, when it may replace it.
    folderWatcher = FolderWatcher::make(paths, [this](bool rootMayHaveMoved) {
        QMetaObject::invokeMethod(this, [this, rootMayHaveMoved] {
            if (!rootMayHaveMoved) {
                refresh();
            } else if (!saved.isEmpty()) {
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
    if (restoration) {
        restoration->watcher.disconnect();
        restoration->cancel();
        restoration->deleteLater();
        restoration = nullptr;
    }
    if (saved.isEmpty())
        return;
    QFuture<QList<Restoration::Restored>> work = LibraryTasks::start<QList<Restoration::Restored>>(pool,
        LibraryTasks::utilityPriority,
        [snapshot = saved, bookmarks = bookmarks, probe = services.probe](const CancellationCheck& isCancelled) {
            QList<Restoration::Restored> restored;
            for (const Saved& record : snapshot) {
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
                restored.append(std::move(result));
            }
            return restored;
        });
    restoration = new Restoration(saved, work, this);
    Restoration* started = restoration;
    connect(&started->watcher, &QFutureWatcherBase::finished, this, [this, started] { applyRestoration(*started); });
    started->watcher.setFuture(work);
}

void LocalFolderLibrary::applyRestoration(Restoration& finished)
{
    const LibraryOutcome<QList<Restoration::Restored>> outcome = LibraryOutcome<QList<Restoration::Restored>>::of(finished.work);
    if (!outcome.value || finished.isOver()) {
        finished.end();
        return;
    }
    bool hasChanged = false;
    for (qsizetype index = 0; index < outcome.value->size(); ++index) {
        const Restoration::Restored& result = outcome.value->at(index);
        const Saved& before = finished.snapshot.at(index);
        const auto current = std::find_if(saved.begin(), saved.end(), [&](const Saved& record) {
            return record.id == before.id && record.bookmark == before.bookmark;
        });
        if (current == saved.end())
            continue;
        *current = result.record;
        hasChanged |= result.record.lastPath != before.lastPath || result.record.bookmark != before.bookmark;
        if (result.access)
            active.insert(before.id, result.access);
        else
            active.remove(before.id);
    }
    finished.end();
    if (hasChanged)
        persist();
    refresh();
}

std::optional<LibraryLocation> LocalFolderLibrary::folderAccessForFolder(const QUrl& folder) const
{
    return folderAccess(folder, true);
}

std::optional<LibraryLocation> LocalFolderLibrary::folderAccessForFile(const QUrl& file) const
{
    return folderAccess(file, false);
}

std::optional<LibraryLocation> LocalFolderLibrary::folderAccess(const QUrl& url, bool directory) const
{
    QList<std::shared_ptr<LibraryFolderAccess>> candidates;
    for (const Saved& record : saved) {
        if (const std::shared_ptr<LibraryFolderAccess> access = active.value(record.id))
            candidates.append(access);
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& first, const auto& second) {
        return first->path().size() > second->path().size();
    });
    for (const std::shared_ptr<LibraryFolderAccess>& access : std::as_const(candidates)) {
        try {
            return LibraryLocation {access, resolveInside(url, *access, directory)};
        } catch (const Kestrine::Error&) {
        }
    }
    return std::nullopt;
}

}
