/*
 * Joins the flags that the tree's worker posts into one word and, when a single-shot timer fires,
 * makes at most one callback from it. The handlers only queue calls to this object's thread, so
 * the batch needs no lock. When the tree cannot start or fails later, startFallback drops it for
 * good, and single folders report instead, at once and without the timer. Until then watch and
 * stopWatching do nothing.
 */
#include "Norvelia/Platform/FolderWatcher.h"

#include "Norvelia/Platform/FolderEventFlags.h"

#include <QMetaObject>

namespace Norvelia {

std::unique_ptr<FolderWatcher> FolderWatcher::make(const QStringList& rootPaths, Change change, Options options)
{
    if (rootPaths.isEmpty())
        return nullptr;
    return std::unique_ptr<FolderWatcher>(new FolderWatcher(rootPaths, std::move(change), options));
}

FolderWatcher::FolderWatcher(const QStringList& rootPaths, Change change, Options options)
    : change(std::move(change))
    , roots(rootPaths.cbegin(), rootPaths.cend())
    , rootOrder(rootPaths)
    , options(options)
{
    batchTimer.setSingleShot(true);
    batchTimer.setInterval(options.latency);
    connect(&batchTimer, &QTimer::timeout, this, &FolderWatcher::examineBatch);
    // The tree's handlers run on its worker; the tree is stopped before this object goes, so every call
    // they post finds it alive.
    InotifyTree::Handlers handlers;
    handlers.eventsRead = [this](quint32 flags) {
        QMetaObject::invokeMethod(this, [this, flags] { takeEvents(flags); }, Qt::QueuedConnection);
    };
    handlers.treesWatched = [this] { QMetaObject::invokeMethod(this, &FolderWatcher::treesWatched, Qt::QueuedConnection); };
    handlers.failed = [this] { QMetaObject::invokeMethod(this, &FolderWatcher::startFallback, Qt::QueuedConnection); };
    tree = InotifyTree::start(rootPaths, options.watchLimit, std::move(handlers));
    if (!tree)
        startFallback();
}

FolderWatcher::~FolderWatcher()
{
    tree.reset();
}

void FolderWatcher::takeEvents(quint32 flags)
{
    if (!tree)
        return;
    batchFlags |= flags;
    // The timer runs from the first event and later ones do not restart it, so a steady stream
    // cannot put off the report: with a latency of 350 ms, events at 0 and 300 ms are both
    // examined at 350.
    if (!batchTimer.isActive())
        batchTimer.start();
}

void FolderWatcher::examineBatch()
{
    const quint32 flags = std::exchange(batchFlags, 0);
    if (const std::optional<bool> report = FolderEventFlags::folderChangeReport(flags))
        change(*report);
    emit eventsExamined(flags);
}

void FolderWatcher::startFallback()
{
    if (sources)
        return;
    tree.reset();
    // The changes the trees read before they failed are reported rather than lost.
    batchTimer.stop();
    if (batchFlags != 0)
        examineBatch();
    sources = new DirectorySources(
        [this](const QString& path, bool isStructural) { handleDirectoryEvent(path, isStructural); }, this);
    for (const QString& root : rootOrder.first(std::min(rootOrder.size(), maximumSources)))
        watch(root, true);
    emit fallbackStarted();
}

void FolderWatcher::watch(const QString& path, bool evict)
{
    if (!sources || sources->contains(path))
        return;
    if (recent.size() >= maximumSources) {
        if (!evict)
            return;
        // The list is in order of adding, so this finds the earliest folder that is not a root;
        // with 32 roots there is none and the new folder is refused.
        const auto evicted = std::find_if(recent.cbegin(), recent.cend(), [this](const QString& watched) {
            return !roots.contains(watched);
        });
        if (evicted == recent.cend())
            return;
        // A copy, because stopWatching removes the list element the iterator points at.
        const QString evictedPath = *evicted;
        stopWatching(evictedPath);
    }
    if (sources->add(path))
        recent.append(path);
}

void FolderWatcher::stopWatching(const QString& path)
{
    if (!sources)
        return;
    sources->remove(path);
    recent.removeAll(path);
}

void FolderWatcher::handleDirectoryEvent(const QString& path, bool isStructural)
{
    if (!sources->contains(path))
        return;
    if (!isStructural) {
        change(false);
        return;
    }
    // Dropped before the report, so that the callback can watch the path again.
    stopWatching(path);
    change(roots.contains(path));
}

}
