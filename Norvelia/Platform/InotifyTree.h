#pragma once

#include "Files/FileDescriptor.h"
#include "Platform/FolderEventFlags.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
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
    struct Root {
        QByteArray path;
        dev_t device = 0;
    };
    struct Watch {
        QByteArray path;
        dev_t device = 0;
        FolderEventFlags::WatchRole role;
    };

    InotifyTree(Kestrine::FileDescriptor inotify, Kestrine::FileDescriptor wakeUp, int watchLimit, Handlers handlers);

    // False when the watch limit was reached; a folder that cannot be watched for another reason is left
    // out.
    bool addWatch(const QByteArray& path, dev_t device, FolderEventFlags::WatchRole role);
    bool addTree(const QByteArray& path, dev_t device);
    bool addAllTrees();
    void removeTree(const QByteArray& path);
    // False when watching failed for good.
    bool readEvents(quint32& flags);
    quint32 readMountChanges();
    void run();

    Kestrine::FileDescriptor inotify;
    Kestrine::FileDescriptor wakeUp;
    Kestrine::FileDescriptor mountInfo;
    const int watchLimit;
    const Handlers handlers;
    QList<Root> roots;
    std::unordered_map<int, Watch> watches;
    QSet<QByteArray> mountPoints;
    std::thread worker;
};

}
