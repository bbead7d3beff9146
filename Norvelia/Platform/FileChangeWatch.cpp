#include "Norvelia/Platform/FileChangeWatch.h"

#include "Kestrine/Files/FileOperations.h"
#include "Norvelia/Platform/InotifyEvents.h"

#include <QFile>
#include <QSocketNotifier>

#include <sys/inotify.h>

using namespace Kestrine;

namespace Norvelia {

namespace {

constexpr std::uint32_t fileEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

}

FileChangeWatch::FileChangeWatch(QObject* parent)
    : QObject(parent)
    , inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (!inotify.isOpen())
        return;
    notifier = new QSocketNotifier(inotify.get(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &FileChangeWatch::readEvents);
}

FileChangeWatch::~FileChangeWatch()
{
    delete notifier;
}

void FileChangeWatch::watchFiles(const QStringList& paths)
{
    if (paths == files || !inotify.isOpen())
        return;
    files = paths;
    for (auto watch = namesOfWatch.cbegin(); watch != namesOfWatch.cend(); ++watch)
        ::inotify_rm_watch(inotify.get(), watch.key());
    namesOfWatch.clear();
    for (const QString& path : paths) {
        // Adding a folder watched already answers its watch again.
        const int watch = ::inotify_add_watch(inotify.get(),
            QFile::encodeName(FileOperations::folderOf(path)).constData(), fileEvents | IN_ONLYDIR);
        if (watch >= 0)
            namesOfWatch[watch].insert(QFile::encodeName(FileOperations::nameOf(path)));
    }
}

void FileChangeWatch::readEvents()
{
    bool isChanged = false;
    readInotifyEvents(inotify.get(), [&](const inotify_event& event) {
        // The name is padded with NULs up to `len`.
        if (event.len > 0 && (event.mask & fileEvents) && namesOfWatch.value(event.wd).contains(QByteArray(event.name)))
            isChanged = true;
    });
    if (isChanged)
        emit fileChanged();
}

}
