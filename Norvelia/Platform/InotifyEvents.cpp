/*
 * Drains an inotify descriptor through a stack buffer, restarting a read that a signal
 * interrupted.
 */
#include "Norvelia/Platform/InotifyEvents.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace Norvelia {

void readInotifyEvents(int descriptor, const std::function<void(const inotify_event&)>& take)
{
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        for (ssize_t offset = 0; offset < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // A record is a header and len bytes of name: a 16-byte header with len 16 advances
            // the offset by 32.
            offset += ssize_t(sizeof(inotify_event) + event->len);
            take(*event);
        }
    }
}

}
