#include "Platform/InotifyTree.h"

#include "Foundation/Error.h"
#include "Platform/DirectoryStream.h"
#include "Platform/MountTable.h"

#include <QFile>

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

constexpr std::uint32_t treeMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_DELETE_SELF
    | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK | IN_MASK_ADD;
constexpr std::uint32_t aboveMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_MASK_ADD;

bool isSameOrBelow(const QByteArray& path, const QByteArray& folder)
{
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == '/');
}

QByteArray childPath(const QByteArray& folder, const char* name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The folders above the path, nearest first.
QList<QByteArray> foldersAbove(QByteArray path)
{
    QList<QByteArray> folders;
    while (path.size() > 1) {
        const qsizetype slash = path.lastIndexOf('/');
        path.truncate(slash > 0 ? slash : 1);
        folders.append(path);
    }
    return folders;
}

// The subfolders of the folder that a tree watches, as paths.
QList<QByteArray> watchableSubfolders(const QByteArray& folderPath, dev_t device)
{
    QList<QByteArray> subfolders;
    const Kestrine::FileDescriptor folder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen())
        return subfolders;
    try {
        DirectoryStream children(folder.get());
        while (const dirent* child = children.next()) {
            if (child->d_name[0] == '.' || (child->d_type != DT_DIR && child->d_type != DT_UNKNOWN))
                continue;
            struct stat status {};
            if (::fstatat(folder.get(), child->d_name, &status, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0
                && S_ISDIR(status.st_mode) && status.st_dev == device)
                subfolders.append(childPath(folderPath, child->d_name));
        }
    } catch (const Kestrine::Error&) {
    }
    return subfolders;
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
        struct stat status {};
        if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        tree->roots.append({path, status.st_dev});
        if (!tree->addWatch(path, status.st_dev, {true, true, false}))
            return nullptr;
        for (const QByteArray& above : foldersAbove(path)) {
            if (!tree->addWatch(above, 0, {false, false, true}))
                return nullptr;
        }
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
        const std::uint64_t one = 1;
        while (::write(wakeUp.get(), &one, sizeof one) < 0 && errno == EINTR) {
        }
        worker.join();
    }
}

bool InotifyTree::addWatch(const QByteArray& path, dev_t device, FolderEventFlags::WatchRole role)
{
    if (std::ssize(watches) >= watchLimit)
        return false;
    const int descriptor = ::inotify_add_watch(inotify.get(), path.constData(), role.isTree ? treeMask : aboveMask);
    if (descriptor < 0)
        return errno != ENOSPC && errno != ENOMEM;
    Watch& watch = watches[descriptor];
    if (role.isTree || watch.path.isEmpty()) {
        watch.path = path;
        watch.device = device;
    }
    watch.role.isTree |= role.isTree;
    watch.role.isRoot |= role.isRoot;
    watch.role.isAbove |= role.isAbove;
    return true;
}

bool InotifyTree::addTree(const QByteArray& path, dev_t device)
{
    std::vector<QByteArray> pending {path};
    while (!pending.empty()) {
        const QByteArray folder = std::move(pending.back());
        pending.pop_back();
        if (!addWatch(folder, device, {true, false, false}))
            return false;
        for (QByteArray& subfolder : watchableSubfolders(folder, device))
            pending.push_back(std::move(subfolder));
    }
    return true;
}

bool InotifyTree::addAllTrees()
{
    for (const Root& root : std::as_const(roots)) {
        if (!addTree(root.path, root.device))
            return false;
    }
    return true;
}

void InotifyTree::removeTree(const QByteArray& path)
{
    for (auto watch = watches.begin(); watch != watches.end();) {
        const FolderEventFlags::WatchRole role = watch->second.role;
        if (!role.isRoot && !role.isAbove && isSameOrBelow(watch->second.path, path)) {
            ::inotify_rm_watch(inotify.get(), watch->first);
            watch = watches.erase(watch);
        } else {
            ++watch;
        }
    }
}

bool InotifyTree::readEvents(quint32& flags)
{
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(inotify.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN)
            return true;
        if (count <= 0)
            return false;
        for (ssize_t offset = 0; offset < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                flags |= FolderEventFlags::inotifyEventFlags(event->mask, {});
                // Events were lost, among them perhaps the creation of folders that need watches.
                if (!addAllTrees())
                    return false;
                continue;
            }
            const auto watch = watches.find(event->wd);
            if (watch == watches.end())
                continue;
            if (event->mask & IN_IGNORED) {
                watches.erase(watch);
                continue;
            }
            const Watch folder = watch->second;
            flags |= FolderEventFlags::inotifyEventFlags(event->mask, folder.role);
            if (!folder.role.isTree || !(event->mask & IN_ISDIR) || event->len == 0 || event->name[0] == '.')
                continue;
            const QByteArray path = childPath(folder.path, event->name);
            if (event->mask & IN_MOVED_FROM)
                removeTree(path);
            struct stat status {};
            if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && ::lstat(path.constData(), &status) == 0
                && S_ISDIR(status.st_mode) && status.st_dev == folder.device && !addTree(path, folder.device))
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
            for (const Root& root : std::as_const(roots)) {
                if (MountTable::concernsFolder(point, root.path))
                    flags |= flag;
            }
        }
    };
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
        if (descriptors[1].revents != 0 && !readEvents(flags)) {
            if (flags != 0)
                handlers.eventsRead(flags);
            handlers.failed();
            return;
        }
        if (count == 3 && descriptors[2].revents != 0)
            flags |= readMountChanges();
        if (flags != 0)
            handlers.eventsRead(flags);
    }
}

}
