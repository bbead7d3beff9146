/*
 * Spreads the events of one inotify descriptor over many subscribers. watch files a handler under
 * a fresh id and lists that id under the kernel's watch descriptor; readEvents, run by the socket
 * notifier, goes from an event's descriptor to the ids and from those to the handlers. unwatch
 * undoes both entries.
 */
#include "Norvelia/Platform/SharedInotify.h"

#include "Norvelia/Platform/InotifyEvents.h"

#include <QFile>
#include <QSocketNotifier>

#include <sys/inotify.h>

namespace Norvelia {

// Defined here, where QSocketNotifier is a complete type, as the unique_ptr to it needs.
SharedInotify::SharedInotify() = default;

SharedInotify::~SharedInotify() = default;

bool SharedInotify::open()
{
    if (inotify.isOpen())
        return true;
    inotify = Kestrine::FileDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!inotify.isOpen())
        return false;
    notifier = std::make_unique<QSocketNotifier>(inotify.get(), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    return true;
}

std::optional<SharedInotify::Watch> SharedInotify::watch(const QString& path, std::uint32_t mask, EventHandler handler)
{
    if (!open())
        return std::nullopt;
    // Without IN_MASK_ADD the folder's mask would become this subscriber's alone.
    const int descriptor
        = ::inotify_add_watch(inotify.get(), QFile::encodeName(path).constData(), mask | IN_MASK_ADD);
    if (descriptor < 0)
        return std::nullopt;
    // Two subscribers of one folder share the descriptor but differ in id. Ids start at 1, so a
    // default Watch matches no handler.
    const Watch added {descriptor, ++lastId};
    handlers.emplace(added.id, std::move(handler));
    subscribersOfWatch[descriptor].append(added.id);
    return added;
}

void SharedInotify::unwatch(const Watch& watch)
{
    // Stopping here for an id already gone also keeps inotify_rm_watch from a descriptor that may
    // since belong to another folder.
    if (handlers.erase(watch.id) == 0)
        return;
    const auto subscribers = subscribersOfWatch.find(watch.descriptor);
    if (subscribers == subscribersOfWatch.end())
        return;
    subscribers->removeAll(watch.id);
    if (!subscribers->isEmpty())
        return;
    subscribersOfWatch.erase(subscribers);
    ::inotify_rm_watch(inotify.get(), watch.descriptor);
}

void SharedInotify::readEvents()
{
    readInotifyEvents(inotify.get(), [this](const inotify_event& event) {
        // A copy of the ids, since handlers may add or end subscriptions while the loop runs.
        QList<quint64> subscribers;
        // An overflow event carries no watch descriptor, so the lookup by event.wd would find
        // nobody.
        if (event.mask & IN_Q_OVERFLOW) {
            for (const auto& [id, handler] : handlers)
                subscribers.append(id);
        } else if (event.mask & IN_IGNORED) {
            // The watch is gone; the kernel may hand its number to a later watch.
            subscribers = subscribersOfWatch.take(event.wd);
        } else {
            subscribers = subscribersOfWatch.value(event.wd);
        }
        for (const quint64 id : std::as_const(subscribers)) {
            // A handler may end other subscriptions, or its own, before their turn.
            const auto found = handlers.find(id);
            if (found == handlers.end())
                continue;
            // Copied so that a handler ending its own subscription does not destroy the function
            // being run.
            const EventHandler handler = found->second;
            // Erased before the call, so an unwatch from inside the handler finds nothing left to
            // do.
            if (event.mask & IN_IGNORED)
                handlers.erase(found);
            handler(event);
        }
    });
}

}
