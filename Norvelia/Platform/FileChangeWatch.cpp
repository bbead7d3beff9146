#include "Norvelia/Platform/FileChangeWatch.h"

#include "Kestrine/Files/FileOperations.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/inotify.h>

using namespace Kestrine;

namespace Norvelia {

namespace {

constexpr std::uint32_t fileEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t folderEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;
// A folder that comes back may hold its own folders already: the climb down tries this often at most.
constexpr int climbs = 64;

// The first component of `path` below `folder`.
QByteArray entryBelow(const QString& folder, const QString& path)
{
    const QString below = path.sliced(folder.endsWith(u'/') ? folder.size() : folder.size() + 1);
    return QFile::encodeName(below.section(u'/', 0, 0));
}

}

FileChangeWatch::FileChangeWatch(std::shared_ptr<SharedInotify> inotify, QObject* parent)
    : QObject(parent)
    , inotify(std::move(inotify))
{
}

FileChangeWatch::~FileChangeWatch()
{
    for (WatchedFile& file : files)
        unwatch(file);
}

void FileChangeWatch::watchFiles(const QStringList& newPaths)
{
    if (newPaths == paths)
        return;
    paths = newPaths;
    for (WatchedFile& file : files)
        unwatch(file);
    files.clear();
    for (const QString& path : newPaths)
        files.append({path, {}, {}, std::nullopt});
    for (qsizetype index = 0; index < files.size(); ++index)
        watchNearestFolder(index);
}

void FileChangeWatch::unwatch(WatchedFile& file)
{
    if (file.watch)
        inotify->unwatch(*std::exchange(file.watch, std::nullopt));
    file.folder.clear();
}

void FileChangeWatch::watchNearestFolder(qsizetype index)
{
    WatchedFile& file = files[index];
    unwatch(file);
    for (int climb = 0; climb < climbs; ++climb) {
        for (QString folder = FileOperations::folderOf(file.path);; folder = FileOperations::folderOf(folder)) {
            file.watch = inotify->watch(folder, fileEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR,
                [this, index](const inotify_event& event) { takeEvent(index, event); });
            if (file.watch) {
                file.folder = folder;
                break;
            }
            // Only a folder that is gone, or a file in its place, sends the watch up.
            if ((errno != ENOENT && errno != ENOTDIR) || FileOperations::folderOf(folder) == folder)
                return;
        }
        file.entry = entryBelow(file.folder, file.path);
        // The folder below may have come back between the failed watch and this one, unseen by either.
        if (file.folder == FileOperations::folderOf(file.path)
            || !QFileInfo(file.folder + u'/' + QFile::decodeName(file.entry)).isDir())
            return;
        unwatch(file);
    }
}

void FileChangeWatch::takeEvent(qsizetype index, const inotify_event& event)
{
    WatchedFile& file = files[index];
    if (event.mask & IN_Q_OVERFLOW) {
        emit fileChanged();
        return;
    }
    if (event.mask & folderEvents) {
        // The watched folder went, or moved away from the file's path.
        if (event.mask & IN_IGNORED)
            file.watch.reset();
        watchNearestFolder(index);
        emit fileChanged();
        return;
    }
    // The name is padded with NULs up to `len`.
    if (event.len == 0 || QByteArray(event.name) != file.entry)
        return;
    if (file.folder == FileOperations::folderOf(file.path)) {
        if (event.mask & fileEvents)
            emit fileChanged();
    } else if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
        watchNearestFolder(index);
        emit fileChanged();
    }
}

}
