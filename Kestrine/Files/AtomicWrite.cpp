#include "Kestrine/Files/AtomicWrite.h"

#include "Kestrine/Files/FileOperations.h"
#include "Kestrine/Foundation/Error.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestrine {

namespace {

// As many links in a row as the kernel follows itself.
constexpr int maxLinkDepth = 40;
constexpr int maxNameAttempts = 100;

[[noreturn]] void throwErrno()
{
    throw Error::posix(errno);
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArray(".");
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

// The file that a chain of symbolic links leads to; a link to nothing leads to the path it names, which the
// write then creates.
QByteArray linkTarget(QByteArray path)
{
    for (int depth = 0; depth < maxLinkDepth; ++depth) {
        struct stat info;
        if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(path.constData(), buffer, sizeof buffer);
        if (length < 0)
            throwErrno();
        if (std::size_t(length) == sizeof buffer)
            throw Error::posix(ENAMETOOLONG);
        const QByteArray next(buffer, length);
        path = next.startsWith('/') ? next : folderOf(path) + '/' + next;
    }
    throw Error::posix(ELOOP);
}

QByteArray randomLetters()
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray text(6, Qt::Uninitialized);
    for (char& letter : text)
        letter = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return text;
}

}

FileStamp AtomicWrite::replaceFile(const QString& path, QByteArrayView bytes, const Options& options)
{
    AtomicWrite replacement(path, options);
    replacement.writeTemporary(bytes);
    const FileStamp stamp = replacement.renameOverTarget();
    FileOperations::syncFolder(QFile::decodeName(folderOf(replacement.target)));
    return stamp;
}

AtomicWrite::AtomicWrite(const QString& targetPath, const Options& options)
    : target(QFile::encodeName(targetPath))
{
    if (options.followsSymbolicLinks)
        target = linkTarget(target);

    std::optional<mode_t> mode = options.permissions;
    if (!mode || options.keepsReadOnlyTarget) {
        struct stat info;
        if (::stat(target.constData(), &info) == 0) {
            if (options.keepsReadOnlyTarget) {
                if ((info.st_mode & 0222) == 0)
                    throw Error::posix(EACCES);
                if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
                    throwErrno();
            }
            if (!mode)
                mode = info.st_mode & 0777;
        } else if (errno != ENOENT) {
            throwErrno();
        }
    }

    const QByteArray prefix = folderOf(target) + '/' + QFile::encodeName(options.temporaryPrefix);
    for (int attempt = 0; attempt < maxNameAttempts && !file.isOpen(); ++attempt) {
        temporary = prefix + randomLetters();
        // A new file without a given mode takes 0666 through the umask, like any other new file.
        file = FileDescriptor(
            ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? 0600 : 0666));
        if (!file.isOpen() && errno != EEXIST)
            throwErrno();
        if (file.isOpen() && options.locksTemporary && !holdsLiveLock())
            file.close();
    }
    if (!file.isOpen())
        throw Error::posix(EEXIST);
    // The mode given to open passes through the umask; the file's mode must be exactly the one asked for.
    if (mode && ::fchmod(file.get(), *mode) != 0)
        removeTemporaryAndThrow();
}

// A clean-up holds a leftover's lock from before it removes the file until after: a file whose lock is taken
// or that has no name any more is the clean-up's, and the clean-up removes it.
bool AtomicWrite::holdsLiveLock()
{
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return false;
        removeTemporaryAndThrow();
    }
    struct stat info;
    if (::fstat(file.get(), &info) != 0)
        removeTemporaryAndThrow();
    return info.st_nlink > 0;
}

void AtomicWrite::removeTemporaryAndThrow()
{
    const int error = errno;
    ::unlink(temporary.constData());
    throw Error::posix(error);
}

AtomicWrite::~AtomicWrite()
{
    file.close();
    if (!isRenamed && !temporary.isEmpty())
        ::unlink(temporary.constData());
}

void AtomicWrite::writeTemporary(QByteArrayView bytes)
{
    if (!FileOperations::writeAll(file.get(), bytes))
        throwErrno();
    if (::fsync(file.get()) != 0)
        throwErrno();
}

FileStamp AtomicWrite::renameOverTarget()
{
    if (::rename(temporary.constData(), target.constData()) != 0)
        throwErrno();
    isRenamed = true;
    // The descriptor still holds the renamed file, so the stamp is of this write even if another program
    // replaces the target at once.
    const std::optional<FileStamp> stamp = FileStamp::ofDescriptor(file.get());
    if (!stamp)
        throwErrno();
    if (file.close() != 0)
        throwErrno();
    return *stamp;
}

}
