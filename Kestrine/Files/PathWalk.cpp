#include "Kestrine/Files/PathWalk.h"

#include "Kestrine/Files/FileOperations.h"

#include <QList>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestrine::PathWalk {

namespace {

// As many links in one walk as the kernel follows itself.
constexpr int maxLinkCount = 40;

// The kernel's rule for a link in `folder`.
bool mayFollow(const struct stat& link, const struct stat& folder)
{
    const bool isShared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !isShared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// Where the walk is: a path with no link on it, and the status of its item.
struct Position {
    QByteArray path;
    struct stat status {};

    bool moveTo(QByteArray folder)
    {
        path = std::move(folder);
        return ::lstat(path.constData(), &status) == 0;
    }
};

// Puts the components of `path` on top of the ones still to walk, which are taken from the end.
void pushComponents(QList<QByteArray>& pending, const QByteArray& path)
{
    const QList<QByteArray> components = path.split('/');
    for (auto component = components.crbegin(); component != components.crend(); ++component) {
        if (!component->isEmpty() && *component != ".")
            pending.append(*component);
    }
}

Reached failed(int error)
{
    return {QByteArray(), error};
}

}

Reached follow(const QByteArray& path)
{
    Position position;
    if (path.startsWith('/')) {
        if (!position.moveTo("/"))
            return failed(errno);
    } else {
        char workingFolder[PATH_MAX];
        if (!::getcwd(workingFolder, sizeof workingFolder) || !position.moveTo(workingFolder))
            return failed(errno);
    }

    QList<QByteArray> pending;
    pushComponents(pending, path);
    int linkCount = 0;
    while (!pending.isEmpty()) {
        const QByteArray component = pending.takeLast();
        if (!S_ISDIR(position.status.st_mode))
            return failed(ENOTDIR);
        if (component == "..") {
            // The walk's path has no link on it, so its parent is the folder's parent.
            const qsizetype slash = position.path.lastIndexOf('/');
            if (!position.moveTo(position.path.left(qMax(slash, qsizetype(1)))))
                return failed(errno);
            continue;
        }
        const QByteArray itemPath = position.path + (position.path.endsWith('/') ? "" : "/") + component;
        struct stat item;
        if (::lstat(itemPath.constData(), &item) != 0)
            return failed(errno);
        if (!S_ISLNK(item.st_mode)) {
            position.path = itemPath;
            position.status = item;
            continue;
        }

        if (!mayFollow(item, position.status))
            throw FileOperations::refusedLinkError();
        if (++linkCount > maxLinkCount)
            return failed(ELOOP);
        char target[PATH_MAX];
        const ssize_t length = ::readlink(itemPath.constData(), target, sizeof target);
        if (length < 0)
            return failed(errno);
        if (length == 0)
            return failed(ENOENT);
        if (std::size_t(length) == sizeof target)
            return failed(ENAMETOOLONG);
        const QByteArray linkTarget(target, length);
        pushComponents(pending, linkTarget);
        if (linkTarget.startsWith('/') && !position.moveTo("/"))
            return failed(errno);
    }
    return {position.path, 0};
}

}
