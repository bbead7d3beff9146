#pragma once

#include "Norvelia/Platform/SharedInotify.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Norvelia {

// Tells that another program may have changed one of a few files. It watches each file's folder rather than
// the file, since most programs save by writing a new file and renaming it over the old one, which a watch
// on the old file never sees. An entry of a watched name that is written, created, moved in or out or
// removed is reported; the receiver gathers a burst of reports and looks at the file itself.
//
// While the file's folder is gone (a checkout removes and makes it again), the nearest folder above it that
// exists is watched instead, and the watch climbs back down as the folders on the way come back; a folder
// that comes back, or goes, is reported as a possible change of the file. The watches go through the
// program's one SharedInotify. Main thread only.
class FileChangeWatch : public QObject {
    Q_OBJECT

public:
    explicit FileChangeWatch(std::shared_ptr<SharedInotify> inotify, QObject* parent = nullptr);
    ~FileChangeWatch() override;

    // Watches these files from now on, in place of those watched before; a file none of whose folders can
    // be watched is left out.
    void watchFiles(const QStringList& paths);

signals:
    void fileChanged();

private:
    struct WatchedFile {
        QString path;
        // The file's folder, or while it is gone the nearest folder above it that exists; empty for none.
        QString folder;
        // The entry of `folder` on the way to the file, the file's own name in its folder.
        QByteArray entry;
        std::optional<SharedInotify::Watch> watch;
    };

    void watchNearestFolder(qsizetype index);
    void unwatch(WatchedFile& file);
    void takeEvent(qsizetype index, const inotify_event& event);

    const std::shared_ptr<SharedInotify> inotify;
    QStringList paths;
    QList<WatchedFile> files;
};

}
