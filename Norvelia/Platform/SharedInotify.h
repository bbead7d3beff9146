#pragma once

#include "Kestrine/Files/FileDescriptor.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QSocketNotifier;
struct inotify_event;

namespace Norvelia {

// One inotify instance that any number of folder watches share, so the program holds a fixed number of the
// user's few instances however many manuscripts are open. The kernel answers the same watch for the same
// folder, so the watches of a folder are counted: each subscriber adds its events to the folder's (never
// narrowing another subscriber's), and the folder's watch goes only with its last subscriber. Each
// subscriber gets every event of its folder and picks its own; a queue overflow goes to every subscriber.
// When the kernel ends a watch (the folder is gone), its subscriptions end with it and get IN_IGNORED.
// The instance is opened at the first watch. Main thread only.
class SharedInotify {
public:
    using EventHandler = std::function<void(const inotify_event& event)>;

    // One subscriber's watch of one folder.
    struct Watch {
        int descriptor = -1;
        quint64 id = 0;
    };

    SharedInotify();
    ~SharedInotify();
    SharedInotify(const SharedInotify&) = delete;
    SharedInotify& operator=(const SharedInotify&) = delete;

    // Watches the folder at `path` for the events and flags of `mask` (IN_MASK_ADD is implied); none, with
    // errno set, when it cannot be watched.
    std::optional<Watch> watch(const QString& path, std::uint32_t mask, EventHandler handler);
    // Ends the subscription; a watch the kernel ended already is let go quietly.
    void unwatch(const Watch& watch);

private:
    bool open();
    void readEvents();

    Kestrine::FileDescriptor inotify;
    std::unique_ptr<QSocketNotifier> notifier;
    quint64 lastId = 0;
    std::map<quint64, EventHandler> handlers;
    QHash<int, QList<quint64>> subscribersOfWatch;
};

}
