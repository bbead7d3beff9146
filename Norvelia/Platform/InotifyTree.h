#pragma once

#include "Kestrine/Files/FileDescriptor.h"
#include "Norvelia/Platform/FolderEventFlags.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <thread>
#include <unordered_map>

namespace Norvelia {

// Watches whole folder trees with one inotify instance on a thread of its own: every folder of each root
// that the library could list (a plain folder on the root's device whose name does not begin with "."),
// new folders as they appear, the folders above each root for a move or removal of the root, and the
// mount table for volumes that come or go at, above or inside a root. Walking a large tree to add its
// watches never holds up the main thread.
//
// A root is watched by its path, as the author names it: inotify follows a folder wherever it moves, so
// when a root or a folder above it moves away, is deleted or has a volume mounted over it, the watches of
// the folder that left are dropped, and whatever folder is at the root's path then, or comes there later,
// is watched in its place. Both count as a change of the root.
//
// It reports the FolderEventFlags of each read of events; coalescing them is the caller's business. When
// the watch limit is reached or inotify fails it reports that once and stops watching.
class InotifyTree {
public:
    // Called on the worker thread.
    struct Handlers {
        std::function<void(quint32 flags)> eventsRead;
        // Every folder of every root has its watch (once, after the start).
        std::function<void()> treesWatched;
        std::function<void()> failed;
    };

    // Watches the roots and the folders above them before it returns, then starts the worker that watches
    // the folders below. None when inotify cannot be set up or the roots alone exceed the limit.
    // `watchLimit` bounds the number of watches below the kernel's own limit.
    static std::unique_ptr<InotifyTree> start(const QStringList& roots, int watchLimit, Handlers handlers);
    // Stops the worker and waits for it.
    ~InotifyTree();

private:
    // A folder as found at its path.
    struct Folder {
        QByteArray path;
        dev_t device = 0;
        ino_t inode = 0;
    };
    struct Watch {
        Folder folder;
        FolderEventFlags::WatchRole role;
    };

    InotifyTree(Kestrine::FileDescriptor inotify, Kestrine::FileDescriptor wakeUp, int watchLimit, Handlers handlers);

    // The folder at the path, not through a symbolic link; none when no folder is there.
    static std::optional<Folder> folderAt(const QByteArray& path);
    // The subfolders of the folder that its tree watches.
    static QList<Folder> watchableSubfolders(const Folder& folder);
    static bool isAtItsPath(const Watch& watch);

    // False when the watch limit was reached; a folder that cannot be watched for another reason is left
    // out.
    bool addWatch(const Folder& folder, FolderEventFlags::WatchRole role);
    bool addTree(const Folder& top);
    bool addAllTrees();
    // Watches the existing folders above the root, and the root when a folder is at its path.
    bool armRoot(const QByteArray& path);
    // Drops the watches of roots and folders above them that are no longer at their paths, with every
    // watch below them, and arms every root again, walking the trees of the roots that came back. Notes a
    // root change when anything moved.
    bool rearm(quint32& flags);
    bool isRootWatched(const QByteArray& path) const;
    // Whether the path is a root's or lies above one.
    bool concernsRoot(const QByteArray& path) const;
    // The watches of the tree below a folder that moved away; the roots and the folders above them are
    // dropped only by rearm, after their own events were read.
    void removeTree(const QByteArray& path);
    // Every watch at the path or below it, whatever its role.
    void removeWatchesAt(const QByteArray& path);
    // False when watching failed for good.
    bool readEvents(quint32& flags);
    quint32 readMountChanges();
    void run();

    Kestrine::FileDescriptor inotify;
    Kestrine::FileDescriptor wakeUp;
    Kestrine::FileDescriptor mountInfo;
    const int watchLimit;
    const Handlers handlers;
    QList<QByteArray> roots;
    std::unordered_map<int, Watch> watches;
    QSet<QByteArray> mountPoints;
    std::thread worker;
};

}
