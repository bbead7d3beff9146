#pragma once

#include "Norvelia/Platform/DirectorySources.h"
#include "Norvelia/Platform/InotifyTree.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <climits>
#include <functional>
#include <memory>

namespace Norvelia {

// Tells the folder library that something below its open roots changed on disk, so the sidebars follow
// changes made by other programs. It says only one thing per change: true when a root may have moved,
// vanished or changed its volume (the library then finds its folders again), false for a change of content
// (the library then drops its catalogs). Writing into an existing file is no change of content here.
//
// Normally it watches the whole trees of the roots (InotifyTree) and gathers their events for a short
// latency, so a burst of changes gives one report. The trees follow the roots' paths: a root that moves
// away or is deleted is reported, and the folder that comes to its path is watched in its place. When that cannot be done (inotify fails, or the watch
// limit is reached, also later when new folders appear) it falls back to single folders (DirectorySources):
// at first the roots, then the folders the library lists or finds, at most 32 at a time, each reporting
// at once. Main thread only.
class FolderWatcher : public QObject {
    Q_OBJECT

public:
    using Change = std::function<void(bool rootMayHaveMoved)>;

    struct Options {
        // How long the events of the trees are gathered before they are examined.
        std::chrono::milliseconds latency {350};
        // The most inotify watches the trees may use; the kernel's own limit applies as well.
        int watchLimit = INT_MAX;
    };

    static constexpr qsizetype maximumSources = 32;

    // None for an empty list of roots.
    static std::unique_ptr<FolderWatcher> make(const QStringList& rootPaths, Change change, Options options);
    ~FolderWatcher() override;

    bool isFallbackMode() const { return !tree; }

    // In fallback mode, watches the folder unless it is watched already. When 32 folders are watched, a
    // folder is added only with `evict`, in place of the earliest added folder that is not a root.
    void watch(const QString& path, bool evict);
    void stopWatching(const QString& path);
    // The folders watched in fallback mode, earliest first.
    const QStringList& watchedFolders() const { return recent; }

signals:
    // A gathered batch of tree events was examined, whether or not it was reported.
    void eventsExamined(quint32 flags);
    // Every folder of the trees now has its watch.
    void treesWatched();
    // Watching the trees failed; single folders are watched from now on.
    void fallbackStarted();

private:
    FolderWatcher(const QStringList& rootPaths, Change change, Options options);

    void takeEvents(quint32 flags);
    void examineBatch();
    void startFallback();
    void handleDirectoryEvent(const QString& path, bool isStructural);

    const Change change;
    const QSet<QString> roots;
    const QStringList rootOrder;
    const Options options;
    QTimer batchTimer;
    quint32 batchFlags = 0;
    std::unique_ptr<InotifyTree> tree;
    DirectorySources* sources = nullptr;
    QStringList recent;
};

}
