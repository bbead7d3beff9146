/*
 * Wraps the POSIX calls for folders, whole-file reads, complete writes and locking, and turns
 * their failures into exceptions. Descriptors are held in FileDescriptor objects, so they do not
 * leak when a step throws. makeFolder works from the topmost missing folder down and uses
 * syncFolder after each creation.
 */
#include "Drafts/DraftFiles.h"

#include "Foundation/Error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestrine::DraftFiles {

namespace {

[[noreturn]] void throwErrno()
{
    // Call this directly after the failed call, since another call may overwrite errno. The value
    // is read before unwinding starts, so a descriptor closed on the way out cannot change it.
    throw Error::posix(errno);
}

bool isFolder(const QByteArray& path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArray(".");
    if (slash == 0)
        return QByteArray("/");
    return path.left(slash);
}

}

bool exists(const QByteArray& path)
{
    struct stat info;
    if (::stat(path.constData(), &info) == 0)
        return true;
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    throwErrno();
}

void makeFolder(const QByteArray& path)
{
    struct stat info;
    if (::stat(path.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return;
        throw Error::posix(ENOTDIR);
    }
    if (errno != ENOENT)
        throwErrno();

    QByteArray folder = path;
    // Without this, the parent of "/a/b/" would come out as "/a/b", the folder itself.
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    const QByteArray parent = parentOf(folder);
    // "/" and "." are their own parents, which ends the recursion. For "/a/b/c" with only "/a"
    // present, "/a/b" is made before "/a/b/c".
    if (parent != folder)
        makeFolder(parent);

    if (::mkdir(folder.constData(), 0700) != 0) {
        // Another thread or process made it in the meantime.
        if (errno == EEXIST && isFolder(folder))
            return;
        throwErrno();
    }
    // mkdir's mode passes through the umask; the folder must be exactly owner-only.
    if (::chmod(folder.constData(), 0700) != 0)
        throwErrno();
    syncFolder(parent);
}

void syncFolder(const QByteArray& path)
{
    FileDescriptor folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        throwErrno();
    if (::fsync(folder.get()) != 0)
        throwErrno();
    // Closed by hand because an error reported by close would be lost in a destructor.
    if (folder.close() != 0)
        throwErrno();
}

void writeAll(int descriptor, QByteArrayView bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(descriptor, bytes.data() + written, size_t(bytes.size() - written));
        if (result < 0) {
            if (errno == EINTR)
                continue;
            throwErrno();
        }
        written += result;
    }
}

std::optional<QByteArray> readIfPresent(const QByteArray& path)
{
    FileDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throwErrno();
    }
    struct stat info;
    if (::fstat(file.get(), &info) != 0)
        throwErrno();
    QByteArray content;
    // The size is only a hint for the allocation; the loop reads until read returns 0, so a file
    // that changes size meanwhile is still read to its end.
    content.reserve(info.st_size > 0 ? qsizetype(info.st_size) : 0);
    char buffer[65536];
    for (;;) {
        const ssize_t result = ::read(file.get(), buffer, sizeof buffer);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            throwErrno();
        }
        if (result == 0)
            break;
        content.append(buffer, result);
    }
    return content;
}

FileDescriptor lockExclusively(const QByteArray& lockPath)
{
    FileDescriptor lock(::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (lock.get() < 0)
        throwErrno();
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            throwErrno();
    }
    return lock;
}

}
