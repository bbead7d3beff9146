/*
 * Turns the mask of an inotify event into the watcher's change bits and reduces the joined bits of
 * a batch to one optional answer.
 */
#include "Norvelia/Platform/FolderEventFlags.h"

#include <sys/inotify.h>

namespace Norvelia::FolderEventFlags {

quint32 inotifyEventFlags(std::uint32_t mask, WatchRole role)
{
    quint32 flags = 0;
    if (mask & IN_Q_OVERFLOW)
        flags |= mustScanSubDirs | kernelDropped;
    if (mask & IN_UNMOUNT)
        flags |= unmount;
    if ((mask & (IN_DELETE_SELF | IN_MOVE_SELF)) && (role.isRoot || role.isAbove))
        flags |= rootChanged;
    // A folder that is only above a root stops here, so items created or removed beside the root
    // count for nothing.
    if (!role.isTree)
        return flags;
    if (mask & IN_CREATE)
        flags |= itemCreated;
    if (mask & IN_DELETE)
        flags |= itemRemoved;
    if (mask & (IN_MOVED_FROM | IN_MOVED_TO))
        flags |= itemRenamed;
    if (mask & IN_MODIFY)
        flags |= itemModified;
    return flags;
}

std::optional<bool> folderChangeReport(quint32 flags)
{
    if ((flags & counted) == 0)
        return std::nullopt;
    return (flags & rootLevel) != 0;
}

}
