/*
 * Wraps the POSIX calls for folders, whole files, access attributes and locks. Paths become bytes
 * through QFile::encodeName before a system call sees them, and a failed call's errno is mostly
 * thrown as Error::posix; writeAll instead returns false and leaves errno to its caller. Where the
 * kind or owner of an item matters, it is opened first and judged by fstat on the descriptor, so
 * that what was checked is what is used even if the path changes meanwhile. Descriptors sit in
 * FileDescriptor, which closes them when an error is thrown.
 */
#include "Kestrine/Files/FileOperations.h"

#include "Kestrine/Files/PathWalk.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Kestrine::FileOperations {

namespace {

// errno is read before the stack unwinds, so a FileDescriptor closed on the way out cannot alter
// the error. No call that may change errno belongs between the failure and this one.
[[noreturn]] void throwErrno()
{
    throw Error::posix(errno);
}

// What a call that fills a buffer of a given size answers: the bytes, none when the call fails with
// `absentCode`. A call that finds the buffer too small (the value grew meanwhile) is asked again.
std::optional<QByteArray> sizedRead(const std::function<ssize_t(char*, std::size_t)>& read, int absentCode)
{
    for (;;) {
        // A size of 0 only asks for the length. If the value then grows from 10 to 20 bytes, the
        // second call fails with ERANGE and the next round allocates 20.
        const ssize_t size = read(nullptr, 0);
        if (size < 0) {
            if (errno == absentCode)
                return std::nullopt;
            throwErrno();
        }
        QByteArray bytes(size, Qt::Uninitialized);
        const ssize_t filled = read(bytes.data(), std::size_t(bytes.size()));
        if (filled >= 0) {
            // The value may also have shrunk since it was measured; the uninitialised rest of the
            // buffer is cut off.
            bytes.truncate(filled);
            return bytes;
        }
        if (errno == absentCode)
            return std::nullopt;
        if (errno != ERANGE)
            throwErrno();
    }
}

// Names outside these two groups, such as those starting with "security." or "trusted.", are not
// copied.
bool isAccessAttribute(QByteArrayView name)
{
    return name.startsWith("user.") || name == "system.posix_acl_access";
}

QByteArray withoutTrailingSlashes(QByteArray path)
{
    // The size test keeps the root: "/a//" becomes "/a", but "//" becomes "/".
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// Works on the text alone: "a" gives ".", "/a" gives "/" and "/a//b" gives "/a". A trailing slash
// counts as an empty last name, so "/a/b/" gives "/a/b".
QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArray(".");
    if (slash == 0)
        return QByteArray("/");
    return withoutTrailingSlashes(path.left(slash));
}

void syncEncodedFolder(const QByteArray& path)
{
    FileDescriptor folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        throwErrno();
    if (::fsync(folder.get()) != 0)
        throwErrno();
    if (folder.close() != 0)
        throwErrno();
}

// Creates the folder with mode 0700 when nothing is there, its missing parents first; an existing folder
// (or a link to one) is left as it is.
void makeMissingFolder(const QByteArray& folder)
{
    struct stat info;
    if (::stat(folder.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return;
        throw Error::posix(ENOTDIR);
    }
    if (errno != ENOENT)
        throwErrno();

    const QByteArray parent = parentOf(folder);
    // The recursion ends at "/" or ".", each of which is its own parent.
    if (parent != folder)
        makeMissingFolder(parent);
    if (::mkdir(folder.constData(), 0700) != 0) {
        // Another thread or process made it in the meantime.
        if (errno == EEXIST && ::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            return;
        throwErrno();
    }
    // mkdir's mode passes through the umask; the folder must be exactly owner-only.
    if (::chmod(folder.constData(), 0700) != 0)
        throwErrno();
    // Puts the new folder's entry on disk. Parents are made first, so each new level is flushed
    // before the one below it is created.
    syncEncodedFolder(parent);
}

// Refuses what is no folder of this user's: a symbolic link, anything else but a folder, another user's.
void checkOwnFolder(const struct stat& info)
{
    // Needs a status from lstat, or from fstat on a descriptor opened with O_NOFOLLOW: stat would
    // already have followed the link.
    if (S_ISLNK(info.st_mode))
        throw Error::posix(ELOOP);
    if (!S_ISDIR(info.st_mode))
        throw Error::posix(ENOTDIR);
    if (info.st_uid != ::geteuid())
        throw Error::posix(EPERM);
}

// Everything from the descriptor's offset to the end; `expectedSize` only sizes the buffer.
QByteArray readToEnd(int descriptor, qint64 expectedSize)
{
    QByteArray content;
    content.reserve(expectedSize > 0 ? qsizetype(expectedSize) : 0);
    char buffer[65536];
    // Reads until read answers 0, so a file that grew, or one that reports size 0 as those in
    // /proc do, is still taken whole.
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throwErrno();
        }
        if (count == 0)
            break;
        content.append(buffer, count);
    }
    return content;
}

}

bool exists(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return true;
    // ENOTDIR means that a part of the path is no folder, so nothing can be there. Other errors,
    // such as EACCES, leave the question open and are thrown. A link whose target is missing
    // counts as absent, since stat follows it.
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    throwErrno();
}

void makeOwnerOnlyFolder(const QString& path)
{
    // The slashes must go: given "dir/", lstat would follow a link at "dir" and checkOwnFolder
    // would not see it.
    const QByteArray folder = withoutTrailingSlashes(QFile::encodeName(path));
    makeMissingFolder(folder);
    struct stat info;
    if (::lstat(folder.constData(), &info) != 0)
        throwErrno();
    checkOwnFolder(info);
    // The mask takes in the set-ID and sticky bits, so 02700 is not accepted as 0700.
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.constData(), 0700) != 0)
        throwErrno();
}

FileDescriptor openOwnerOnlyFolder(const QString& path)
{
    const QByteArray folderPath = withoutTrailingSlashes(QFile::encodeName(path));
    makeMissingFolder(folderPath);
    FileDescriptor folder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    // With O_DIRECTORY and O_NOFOLLOW together, Linux answers ENOTDIR for a link as well as for a
    // file. The lstat tells them apart, so that a link is reported as ELOOP.
    if (!folder.isOpen() && errno == ENOTDIR && ::lstat(folderPath.constData(), &info) == 0)
        checkOwnFolder(info);
    if (!folder.isOpen() || ::fstat(folder.get(), &info) != 0)
        throwErrno();
    checkOwnFolder(info);
    // An existing folder open to others is refused, not narrowed as makeOwnerOnlyFolder does: 0750
    // throws, 0700 passes.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw Error::posix(EPERM);
    return folder;
}

void syncFolder(const QString& path)
{
    syncEncodedFolder(QFile::encodeName(path));
}

QString folderOf(const QString& path)
{
    return QFile::decodeName(parentOf(QFile::encodeName(path)));
}

QString nameOf(const QString& path)
{
    // Without a slash lastIndexOf answers -1, so the slice starts at 0 and the whole path is the
    // name; "a/" gives an empty name.
    return path.sliced(path.lastIndexOf(u'/') + 1);
}

FileDescriptor openFolder(const QString& path)
{
    FileDescriptor folder(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        throwErrno();
    return folder;
}

std::optional<QString> linkedFile(const QString& path)
{
    const PathWalk::Reached reached = PathWalk::follow(QFile::encodeName(path));
    // Whatever the reason, a failed walk answers none here; reachedPath throws it instead.
    if (reached.error != 0)
        return std::nullopt;
    return QFile::decodeName(reached.path);
}

namespace {

// The path, with no link on it, of the item that `path` leads to; a failed step throws its errno.
QByteArray reachedPath(const QByteArray& path)
{
    const PathWalk::Reached reached = PathWalk::follow(path);
    if (reached.error != 0)
        throw Error::posix(reached.error);
    return reached.path;
}

}

FileDescriptor openLinkedFolder(const QString& path)
{
    // O_NOFOLLOW: the walk followed every link that may be followed, and one put at the end since is not.
    FileDescriptor folder(
        ::open(reachedPath(QFile::encodeName(path)).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen())
        throwErrno();
    return folder;
}

FileStamp closeWithStamp(FileDescriptor& file)
{
    // The stamp is read through the descriptor, so it has to come before the close. When it fails,
    // the file stays open for its owner to close.
    const std::optional<FileStamp> stamp = FileStamp::ofDescriptor(file.get());
    if (!stamp)
        throwErrno();
    if (file.close() != 0)
        throwErrno();
    return *stamp;
}

void copyAccessAttributes(int source, int target)
{
    const std::optional<QByteArray> names = sizedRead(
        [source](char* buffer, std::size_t size) { return ::flistxattr(source, buffer, size); }, EOPNOTSUPP);
    // A source whose file system has no extended attributes has nothing to copy.
    if (!names)
        return;
    // Each listed name ends in a zero byte, so "user.a\0user.b\0" splits into three parts;
    // isAccessAttribute turns down the empty last one.
    for (const QByteArray& nameText : names->split('\0')) {
        if (!isAccessAttribute(nameText))
            continue;
        // An attribute removed since the names were listed is no longer the source's.
        const std::optional<QByteArray> value = sizedRead(
            [source, &nameText](char* buffer, std::size_t size) {
                return ::fgetxattr(source, nameText.constData(), buffer, size);
            },
            ENODATA);
        // Attributes the target has under other names stay, and a failure here leaves those
        // already copied in place.
        if (value && ::fsetxattr(target, nameText.constData(), value->constData(), std::size_t(value->size()), 0) != 0)
            throwErrno();
    }
}

bool writeAll(int descriptor, QByteArrayView bytes) noexcept
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        // A write may take only part: when 4 of 10 bytes go in, the next call starts at offset 4
        // with 6 left.
        const ssize_t count = ::write(descriptor, bytes.data() + written, std::size_t(bytes.size() - written));
        if (count > 0) {
            written += count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // A write that answers 0 sets no errno, and the caller would otherwise read a stale one.
        if (count == 0)
            errno = EIO;
        return false;
    }
    return true;
}

std::optional<QByteArray> readIfPresent(const QString& path)
{
    FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen()) {
        // Only ENOENT counts as absent; ENOTDIR, which exists takes for absent, is thrown here.
        if (errno == ENOENT)
            return std::nullopt;
        throwErrno();
    }
    struct stat info;
    if (::fstat(file.get(), &info) != 0)
        throwErrno();
    return readToEnd(file.get(), info.st_size);
}

Error notRegularFileError()
{
    return Error(u"Kestrine.Files"_s, 1, u"这不是普通文件"_s);
}

Error refusedLinkError()
{
    return Error(u"Kestrine.Files"_s, 2, u"这是其他用户放在共享文件夹里的链接，为安全起见没有跟随它"_s);
}

namespace {

RegularFile openAndReadRegularFile(int folder, const QByteArray& name, int flags)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The kind of file is checked only after opening.
    const FileDescriptor file(::openat(folder, name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags));
    if (!file.isOpen()) {
        // What open answers for a socket, or for a device that is not there.
        if (errno == ENXIO)
            throw notRegularFileError();
        throwErrno();
    }
    return readRegularFile(file.get());
}

}

RegularFile readRegularFile(const QString& path)
{
    const QByteArray encodedPath = QFile::encodeName(path);
    struct stat info;
    // Only a link at the path's own end is noted; links among its folders leave linkedFile empty.
    const bool isLink = ::lstat(encodedPath.constData(), &info) == 0 && S_ISLNK(info.st_mode);
    const QByteArray reached = reachedPath(encodedPath);
    // As openLinkedFolder opens its folder.
    RegularFile regularFile = openAndReadRegularFile(AT_FDCWD, reached, O_NOFOLLOW);
    if (isLink)
        regularFile.reached.linkedFile = QFile::decodeName(reached);
    return regularFile;
}

RegularFile readRegularFileIn(int folder, const QString& name)
{
    return openAndReadRegularFile(folder, QFile::encodeName(name), O_NOFOLLOW);
}

RegularFile readRegularFile(int descriptor)
{
    struct stat info;
    if (::fstat(descriptor, &info) != 0)
        throwErrno();
    if (!S_ISREG(info.st_mode))
        throw notRegularFileError();
    // Reading starts at the descriptor's current offset. The stamp comes from the status before
    // the read, so a change made during the read is not in it.
    return {readToEnd(descriptor, info.st_size), {FileStamp::ofStatus(info), std::nullopt}};
}

FileDescriptor lockExclusively(const QString& lockPath)
{
    FileDescriptor lock(
        ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.isOpen())
        throwErrno();
    // Waits as long as another holder keeps the lock, resuming after a signal. The lock lasts
    // until the returned descriptor is closed; the lock file itself stays.
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            throwErrno();
    }
    return lock;
}

}
