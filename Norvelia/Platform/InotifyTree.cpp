/*
 * Keeps a map from inotify watch descriptors to folders and their roles, and updates it as folders
 * come, go and move. The roots and the folders above them are armed before the worker thread
 * exists; run then walks the trees and waits in poll for a stop, inotify events or a changed mount
 * table. readEvents drains the queue and adds and drops watches below the roots, but leaves moved
 * roots to rearm, which compares them with what is at their paths now. While the worker runs, it
 * alone uses the map, so there is no lock.
 */
#include "Norvelia/Platform/InotifyTree.h"

#include "Kestrine/Files/DirectoryStream.h"
#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Platform/MountTable.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Norvelia {

namespace {

// IN_MASK_ADD joins these bits to those of a folder already watched, as when one root lies above
// another; without it the later call would replace the earlier mask. IN_ONLYDIR and IN_DONT_FOLLOW
// make the call fail if a file or symbolic link took the folder's place since it was looked at.
constexpr std::uint32_t treeMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_DELETE_SELF
    | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK | IN_MASK_ADD;
// A folder above a root reports its own move or removal, and the folders that appear in it, so that a root
// made again at its path, or a folder above it, is seen.
constexpr std::uint32_t aboveMask = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR
    | IN_DONT_FOLLOW | IN_MASK_ADD;

constexpr FolderEventFlags::WatchRole treeRole {true, false, false};
constexpr FolderEventFlags::WatchRole rootRole {true, true, false};
constexpr FolderEventFlags::WatchRole aboveRole {false, false, true};

// The slash check keeps "/a/bc" from counting as below "/a/b"; a folder that itself ends with a
// slash, as "/" does, needs no further one.
bool isSameOrBelow(const QByteArray& path, const QByteArray& folder)
{
    return path == folder || (path.startsWith(folder) && (folder.endsWith('/') || path.at(folder.size()) == '/'));
}

QByteArray childPath(const QByteArray& folder, const char* name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The folders above the path, nearest first.
QList<QByteArray> foldersAbove(QByteArray path)
{
    QList<QByteArray> folders;
    // "/a/b" gives "/a" and then "/", where the length of 1 ends the loop.
    while (path.size() > 1) {
        const qsizetype slash = path.lastIndexOf('/');
        path.truncate(slash > 0 ? slash : 1);
        folders.append(path);
    }
    return folders;
}

}

std::unique_ptr<InotifyTree> InotifyTree::start(const QStringList& roots, int watchLimit, Handlers handlers)
{
    Kestrine::FileDescriptor inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    Kestrine::FileDescriptor wakeUp(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!inotify.isOpen() || !wakeUp.isOpen())
        return nullptr;
    std::unique_ptr<InotifyTree> tree(new InotifyTree(std::move(inotify), std::move(wakeUp), watchLimit, std::move(handlers)));
    for (const QString& root : roots) {
        const QByteArray path = QFile::encodeName(root);
        tree->roots.append(path);
        if (!tree->armRoot(path))
            return nullptr;
    }
    tree->mountInfo = Kestrine::FileDescriptor(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    if (tree->mountInfo.isOpen())
        tree->mountPoints = MountTable::readMountPoints(tree->mountInfo.get()).value_or(QSet<QByteArray>());
    tree->worker = std::thread([raw = tree.get()] { raw->run(); });
    return tree;
}

InotifyTree::InotifyTree(Kestrine::FileDescriptor inotify, Kestrine::FileDescriptor wakeUp, int watchLimit, Handlers handlers)
    : inotify(std::move(inotify))
    , wakeUp(std::move(wakeUp))
    , watchLimit(watchLimit)
    , handlers(std::move(handlers))
{
}

InotifyTree::~InotifyTree()
{
    if (worker.joinable()) {
        // The write makes the eventfd readable, which ends the poll in run; a worker still walking
        // the trees sees it only when it gets to poll.
        const std::uint64_t one = 1;
        while (::write(wakeUp.get(), &one, sizeof one) < 0 && errno == EINTR) {
        }
        worker.join();
    }
}

std::optional<InotifyTree::Folder> InotifyTree::folderAt(const QByteArray& path)
{
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return Folder {path, status.st_dev, status.st_ino};
}

QList<InotifyTree::Folder> InotifyTree::watchableSubfolders(const Folder& parent)
{
    QList<Folder> subfolders;
    const Kestrine::FileDescriptor folder(::open(parent.path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen())
        return subfolders;
    try {
        Kestrine::DirectoryStream children(folder.get());
        while (const dirent* child = children.next()) {
            if (child->d_name[0] == '.' || (child->d_type != DT_DIR && child->d_type != DT_UNKNOWN))
                continue;
            struct stat status {};
            // Looked up from the open folder, so the entry is found even if the folder's path
            // changes meanwhile. The device check leaves out volumes mounted inside the tree.
            if (::fstatat(folder.get(), child->d_name, &status, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0
                && S_ISDIR(status.st_mode) && status.st_dev == parent.device)
                subfolders.append({childPath(parent.path, child->d_name), status.st_dev, status.st_ino});
        }
    } catch (const Kestrine::Error&) {
    }
    return subfolders;
}

bool InotifyTree::isAtItsPath(const Watch& watch)
{
    const std::optional<Folder> now = folderAt(watch.folder.path);
    return now && now->device == watch.folder.device && now->inode == watch.folder.inode;
}

bool InotifyTree::addWatch(const Folder& folder, FolderEventFlags::WatchRole role)
{
    const int descriptor = ::inotify_add_watch(inotify.get(), folder.path.constData(), role.isTree ? treeMask : aboveMask);
    // ENOSPC, the kernel's watch limit, and ENOMEM count as failure; other errors, such as that of
    // a folder that has vanished, only leave the folder out.
    if (descriptor < 0)
        return errno != ENOSPC && errno != ENOMEM;
    // Arming the roots again renews watches that exist; only a new one counts against the limit.
    if (!watches.contains(descriptor) && std::ssize(watches) >= watchLimit) {
        ::inotify_rm_watch(inotify.get(), descriptor);
        // With a limit of 10 and 10 watches held, the watch of an eleventh folder is taken back
        // and the caller gives up.
        return false;
    }
    // inotify gives the same descriptor for a folder it watches already, so one entry can serve
    // several roles. A tree role sets the stored path; an above role sets it only in a new entry.
    Watch& watch = watches[descriptor];
    if (role.isTree || watch.folder.path.isEmpty())
        watch.folder = folder;
    watch.role.isTree |= role.isTree;
    watch.role.isRoot |= role.isRoot;
    watch.role.isAbove |= role.isAbove;
    return true;
}

bool InotifyTree::addTree(const Folder& top)
{
    std::vector<Folder> pending {top};
    while (!pending.empty()) {
        const Folder folder = std::move(pending.back());
        pending.pop_back();
        // Watched before it is listed: a subfolder made in between is then reported as an event or
        // found in the listing, perhaps both, and addWatch joins the repeat.
        if (!addWatch(folder, treeRole))
            return false;
        for (Folder& subfolder : watchableSubfolders(folder))
            pending.push_back(std::move(subfolder));
    }
    return true;
}

bool InotifyTree::addAllTrees()
{
    // Collected first, because addTree adds to the map, which could invalidate the iterator of
    // this loop.
    QList<Folder> watchedRoots;
    for (const auto& [descriptor, watch] : watches) {
        if (watch.role.isRoot)
            watchedRoots.append(watch.folder);
    }
    for (const Folder& root : std::as_const(watchedRoots)) {
        if (!addTree(root))
            return false;
    }
    return true;
}

bool InotifyTree::armRoot(const QByteArray& path)
{
    // A folder missing here is passed over; the nearest one that exists reports when it appears.
    for (const QByteArray& above : foldersAbove(path)) {
        const std::optional<Folder> folder = folderAt(above);
        if (folder && !addWatch(*folder, aboveRole))
            return false;
    }
    const std::optional<Folder> root = folderAt(path);
    // A missing root is no failure: rearm puts its watch in place once a folder is at the path.
    return !root || addWatch(*root, rootRole);
}

bool InotifyTree::isRootWatched(const QByteArray& path) const
{
    return std::any_of(watches.cbegin(), watches.cend(), [&](const auto& entry) {
        return entry.second.role.isRoot && entry.second.folder.path == path;
    });
}

bool InotifyTree::concernsRoot(const QByteArray& path) const
{
    return std::any_of(roots.cbegin(), roots.cend(), [&](const QByteArray& root) { return isSameOrBelow(root, path); });
}

bool InotifyTree::rearm(quint32& flags)
{
    QList<QByteArray> gone;
    for (const auto& [descriptor, watch] : watches) {
        if ((watch.role.isRoot || watch.role.isAbove) && !isAtItsPath(watch))
            gone.append(watch.folder.path);
    }
    // If "/a/b" has moved, the watches of "/a/b" and "/a/b/c" both go, since their stored paths no
    // longer hold.
    for (const QByteArray& path : std::as_const(gone))
        removeWatchesAt(path);
    bool hasMoved = !gone.isEmpty();
    for (const QByteArray& root : std::as_const(roots)) {
        // Asked after the removal, so a root whose folder was replaced counts as unwatched and its
        // new tree is walked.
        const bool wasWatched = isRootWatched(root);
        if (!armRoot(root))
            return false;
        if (wasWatched || !isRootWatched(root))
            continue;
        hasMoved = true;
        if (const std::optional<Folder> folder = folderAt(root); folder && !addTree(*folder))
            return false;
    }
    if (hasMoved)
        flags |= FolderEventFlags::rootChanged;
    return true;
}

void InotifyTree::removeTree(const QByteArray& path)
{
    for (auto watch = watches.begin(); watch != watches.end();) {
        const FolderEventFlags::WatchRole role = watch->second.role;
        if (!role.isRoot && !role.isAbove && isSameOrBelow(watch->second.folder.path, path)) {
            ::inotify_rm_watch(inotify.get(), watch->first);
            watch = watches.erase(watch);
        } else {
            ++watch;
        }
    }
}

void InotifyTree::removeWatchesAt(const QByteArray& path)
{
    for (auto watch = watches.begin(); watch != watches.end();) {
        if (isSameOrBelow(watch->second.folder.path, path)) {
            ::inotify_rm_watch(inotify.get(), watch->first);
            watch = watches.erase(watch);
        } else {
            ++watch;
        }
    }
}

bool InotifyTree::readEvents(quint32& flags)
{
    constexpr std::uint32_t leftItsPath = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;
    bool mustRearm = false;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(inotify.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // The queue is empty. Rearming waits until now, so that the events of the old watches are
        // read while their entries are still in the map.
        if (count < 0 && errno == EAGAIN)
            return !mustRearm || rearm(flags);
        if (count <= 0)
            return false;
        for (ssize_t offset = 0; offset < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                flags |= FolderEventFlags::inotifyEventFlags(event->mask, {});
                // Events were lost, among them perhaps the creation of folders that need watches and the
                // moves of roots.
                mustRearm = true;
                if (!addAllTrees())
                    return false;
                continue;
            }
            const auto watch = watches.find(event->wd);
            // A watch that was removed can still have events in the queue, among them the
            // IN_IGNORED that inotify_rm_watch itself causes; they end here.
            if (watch == watches.end())
                continue;
            // A copy, because removeTree and addTree change the map while the path and role are
            // still needed.
            const Watch watched = watch->second;
            const bool isRootOrAbove = watched.role.isRoot || watched.role.isAbove;
            mustRearm |= isRootOrAbove && (event->mask & leftItsPath);
            if (event->mask & IN_IGNORED) {
                watches.erase(watch);
                continue;
            }
            flags |= FolderEventFlags::inotifyEventFlags(event->mask, watched.role);
            if (!(event->mask & IN_ISDIR) || event->len == 0)
                continue;
            const QByteArray path = childPath(watched.folder.path, event->name);
            // With "/a" watched and the root "/a/b/c" missing, a new folder "/a/b" makes the roots
            // be armed again.
            mustRearm |= isRootOrAbove && (event->mask & (IN_CREATE | IN_MOVED_TO)) && concernsRoot(path);
            if (!watched.role.isTree || event->name[0] == '.')
                continue;
            // A move inside the tree comes as IN_MOVED_FROM and IN_MOVED_TO. The watches follow
            // the folder, but their stored paths would still be the old ones, so they are dropped
            // here and added afresh below.
            if (event->mask & IN_MOVED_FROM)
                removeTree(path);
            if (!(event->mask & (IN_CREATE | IN_MOVED_TO)))
                continue;
            const std::optional<Folder> created = folderAt(path);
            if (created && created->device == watched.folder.device && !addTree(*created))
                return false;
        }
    }
}

quint32 InotifyTree::readMountChanges()
{
    const std::optional<QSet<QByteArray>> current = MountTable::readMountPoints(mountInfo.get());
    if (!current)
        return 0;
    quint32 flags = 0;
    const auto noteChanges = [&](const QSet<QByteArray>& from, const QSet<QByteArray>& without, quint32 flag) {
        for (const QByteArray& point : from) {
            if (without.contains(point))
                continue;
            for (const QByteArray& root : std::as_const(roots)) {
                if (MountTable::concernsFolder(point, root))
                    flags |= flag;
            }
        }
    };
    // When {"/", "/m"} becomes {"/", "/n"}, "/n" is noted as mounted and "/m" as unmounted, each
    // only if it concerns a root.
    noteChanges(*current, mountPoints, FolderEventFlags::mount);
    noteChanges(mountPoints, *current, FolderEventFlags::unmount);
    mountPoints = *current;
    return flags;
}

void InotifyTree::run()
{
    if (!addAllTrees()) {
        handlers.failed();
        return;
    }
    handlers.treesWatched();
    for (;;) {
        pollfd descriptors[] = {
            {wakeUp.get(), POLLIN, 0},
            {inotify.get(), POLLIN, 0},
            {mountInfo.get(), POLLPRI, 0},
        };
        // The mount table signals a change with POLLPRI; when it could not be opened, poll is
        // given only the first two entries.
        const nfds_t count = mountInfo.isOpen() ? 3 : 2;
        if (::poll(descriptors, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            handlers.failed();
            return;
        }
        if (descriptors[0].revents != 0)
            return;
        quint32 flags = 0;
        bool isWatching = descriptors[1].revents == 0 || readEvents(flags);
        if (isWatching && count == 3 && descriptors[2].revents != 0) {
            const quint32 mountFlags = readMountChanges();
            flags |= mountFlags;
            // A volume mounted or taken away at or above a root puts another folder at the root's path.
            isWatching = mountFlags == 0 || rearm(flags);
        }
        // The flags go out before the failure, so that the changes read up to then reach the
        // caller first.
        if (flags != 0)
            handlers.eventsRead(flags);
        if (!isWatching) {
            handlers.failed();
            return;
        }
    }
}

}
