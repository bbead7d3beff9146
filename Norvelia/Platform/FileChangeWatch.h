#pragma once

#include "Kestrine/Files/FileDescriptor.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace Norvelia {

// Tells that another program may have changed one of a few files. It watches each file's folder rather than
// the file, since most programs save by writing a new file and renaming it over the old one, which a watch
// on the old file never sees. An entry of a watched name that is written, created, moved in or out or
// removed is reported; the receiver gathers a burst of reports and looks at the file itself. Main thread
// only.
class FileChangeWatch : public QObject {
    Q_OBJECT

public:
    explicit FileChangeWatch(QObject* parent = nullptr);
    ~FileChangeWatch() override;

    // Watches these files from now on, in place of those watched before; a folder that cannot be watched
    // (gone, or inotify unavailable) is left out.
    void watchFiles(const QStringList& paths);
    const QStringList& watchedFiles() const { return files; }

signals:
    void fileChanged();

private:
    void readEvents();

    Kestrine::FileDescriptor inotify;
    QSocketNotifier* notifier = nullptr;
    QStringList files;
    // The names watched in the folder of each watch.
    QHash<int, QSet<QByteArray>> namesOfWatch;
};

}
