#pragma once

#include "Kestrine/Files/FileDescriptor.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

namespace Norvelia {

// Single folders watched one at a time, each with its own inotify watch on one shared instance, for the
// folder watcher's fallback mode. A folder reports when an entry is added, removed or renamed in it, or when
// the folder itself is deleted, moved or its volume unmounted (a structural event). The events of one read
// give one report per folder. Main thread only.
class DirectorySources : public QObject {
    Q_OBJECT

public:
    using EventHandler = std::function<void(const QString& path, bool isStructural)>;

    explicit DirectorySources(EventHandler handler, QObject* parent = nullptr);
    ~DirectorySources() override;

    // Starts watching the folder, never through a symbolic link; false when it cannot be watched (or the
    // same folder is watched under another path).
    bool add(const QString& path);
    void remove(const QString& path);
    bool contains(const QString& path) const { return watchOfPath.contains(path); }

private:
    void readEvents();

    const EventHandler handler;
    Kestrine::FileDescriptor inotify;
    QSocketNotifier* notifier = nullptr;
    QHash<int, QString> pathOfWatch;
    QHash<QString, int> watchOfPath;
};

}
