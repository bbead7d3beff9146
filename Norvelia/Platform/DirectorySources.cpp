/*
 * Turns inotify events into handler calls. add() and remove() keep two hashes in step, path to
 * watch number and back; the event loop calls readEvents() when the descriptor has data, and the
 * watch number leads back to the path the handler gets.
 */
#include "Norvelia/Platform/DirectorySources.h"

#include "Norvelia/Platform/InotifyEvents.h"

#include <QFile>
#include <QList>
#include <QSocketNotifier>

#include <sys/inotify.h>

namespace Norvelia {

namespace {

constexpr std::uint32_t entryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t structuralEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

}

DirectorySources::DirectorySources(EventHandler handler, QObject* parent)
    : QObject(parent)
    , handler(std::move(handler))
    , inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (!inotify.isOpen())
        return;
    notifier = new QSocketNotifier(inotify.get(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &DirectorySources::readEvents);
}

DirectorySources::~DirectorySources()
{
    // Child objects are deleted by the base destructor, after the members are gone, so the
    // notifier is deleted here while its descriptor still exists.
    delete notifier;
}

bool DirectorySources::add(const QString& path)
{
    if (!inotify.isOpen())
        return false;
    const int watch = ::inotify_add_watch(inotify.get(), QFile::encodeName(path).constData(),
        entryEvents | structuralEvents | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK);
    // The kernel gives the same number again for a folder already watched, so a known number means
    // a second path to it; the first path keeps the watch.
    if (watch < 0 || pathOfWatch.contains(watch))
        return false;
    pathOfWatch.insert(watch, path);
    watchOfPath.insert(path, watch);
    return true;
}

void DirectorySources::remove(const QString& path)
{
    const auto watch = watchOfPath.constFind(path);
    if (watch == watchOfPath.cend())
        return;
    ::inotify_rm_watch(inotify.get(), *watch);
    // The iterator points into watchOfPath, so that entry is erased last, once its number has been
    // used.
    pathOfWatch.remove(*watch);
    watchOfPath.erase(watch);
}

void DirectorySources::readEvents()
{
    // The events of one read, joined per folder in the order the folders first appear.
    QList<int> order;
    QHash<int, std::uint32_t> events;
    readInotifyEvents(inotify.get(), [&](const inotify_event& event) {
        if (!(event.mask & (entryEvents | structuralEvents)))
            return;
        if (!events.contains(event.wd))
            order.append(event.wd);
        // IN_CREATE followed by IN_DELETE_SELF on one folder thus makes a single report, marked
        // structural.
        events[event.wd] |= event.mask;
    });
    for (const int watch : std::as_const(order)) {
        // A folder stopped by an earlier report of this read reports nothing more.
        const QString path = pathOfWatch.value(watch);
        if (!path.isEmpty())
            handler(path, (events.value(watch) & structuralEvents) != 0);
    }
}

}
