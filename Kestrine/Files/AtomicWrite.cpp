#include "Kestrine/Files/AtomicWrite.h"

#include "Kestrine/Files/DirectoryStream.h"
#include "Kestrine/Files/FileOperations.h"
#include "Kestrine/Foundation/Error.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestrine {

namespace {

constexpr int maxNameAttempts = 100;
constexpr qsizetype randomLetterCount = 6;
constexpr QByteArrayView letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

[[noreturn]] void throwErrno()
{
    throw Error::posix(errno);
}

FileDescriptor duplicate(int descriptor)
{
    FileDescriptor copy(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
    if (!copy.isOpen())
        throwErrno();
    return copy;
}

QByteArray randomLetters()
{
    QByteArray text(randomLetterCount, Qt::Uninitialized);
    for (char& letter : text)
        letter = letters[QRandomGenerator::global()->bounded(int(letters.size()))];
    return text;
}

// Whether the name is one that a write of that prefix gives its temporary file.
bool isTemporaryName(QByteArrayView name, QByteArrayView prefix)
{
    if (name.size() != prefix.size() + randomLetterCount || !name.startsWith(prefix))
        return false;
    for (const char letter : name.sliced(prefix.size())) {
        if (!letters.contains(letter))
            return false;
    }
    return true;
}

// Removes the temporary file of that name in the folder unless a writer holds its lock. The lock is held over
// the removal, so that a writer that created the file meanwhile finds it taken and writes another. The name
// must still lead to the file opened: a writer may have renamed that file into place since it was listed.
void removeUnlessWritten(int folder, const char* name)
{
    struct stat named;
    // Nothing but a regular file is opened: opening a device could do something of its own.
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
        return;
    const FileDescriptor file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    struct stat opened;
    if (::fstat(file.get(), &opened) != 0 || ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return;
    if (::unlinkat(folder, name, 0) != 0 && errno != ENOENT)
        throwErrno();
}

}

FileStamp AtomicWrite::replaceFile(const QString& path, QByteArrayView bytes, const Options& options)
{
    return AtomicWrite(path, options).replaceTarget(bytes);
}

FileStamp AtomicWrite::replaceFile(int folder, const QString& name, QByteArrayView bytes, const Options& options)
{
    return AtomicWrite(folder, name, options).replaceTarget(bytes);
}

void AtomicWrite::removeLeftoverTemporaries(int folder, const QString& temporaryPrefix)
{
    const QByteArray prefix = QFile::encodeName(temporaryPrefix);
    DirectoryStream entries(folder);
    for (int looked = 0; looked < maxCleanedEntries; ++looked) {
        const dirent* entry = entries.next();
        if (!entry)
            return;
        if ((entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) && isTemporaryName(entry->d_name, prefix))
            removeUnlessWritten(folder, entry->d_name);
    }
}

AtomicWrite::AtomicWrite(const QString& targetPath, const Options& options)
    : AtomicWrite(FileOperations::openFolder(FileOperations::folderOf(targetPath)),
          QFile::encodeName(FileOperations::nameOf(targetPath)), options)
{
}

AtomicWrite::AtomicWrite(int folder, const QString& name, const Options& options)
    : AtomicWrite(duplicate(folder), QFile::encodeName(name), options)
{
}

AtomicWrite::AtomicWrite(FileDescriptor targetFolder, QByteArray name, const Options& options)
    : folder(std::move(targetFolder))
    , target(std::move(name))
{
    std::optional<mode_t> mode = options.permissions;
    bool isReplacingRegularFile = false;
    if (!mode || options.keepsReadOnlyTarget || options.keepsAttributes) {
        struct stat info;
        // A symbolic link at the name is replaced like a missing file: nothing of its target counts.
        if (::fstatat(folder.get(), target.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            isReplacingRegularFile = S_ISREG(info.st_mode);
            if (!S_ISLNK(info.st_mode)) {
                if (options.keepsReadOnlyTarget) {
                    if ((info.st_mode & 0222) == 0)
                        throw Error::posix(EACCES);
                    if (::faccessat(folder.get(), target.constData(), W_OK, AT_EACCESS) != 0)
                        throwErrno();
                }
                if (!mode)
                    mode = info.st_mode & 0777;
            }
        } else if (errno != ENOENT) {
            throwErrno();
        }
    }
    if (!mode)
        mode = options.newFilePermissions;

    const QByteArray prefix = QFile::encodeName(options.temporaryPrefix);
    for (int attempt = 0; attempt < maxNameAttempts && !file.isOpen(); ++attempt) {
        temporary = prefix + randomLetters();
        // A new file without a given mode takes 0666 through the umask, like any other new file.
        file = FileDescriptor(::openat(folder.get(), temporary.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode ? 0600 : 0666));
        if (!file.isOpen() && errno != EEXIST)
            throwErrno();
        if (file.isOpen() && options.locksTemporary && !holdsLiveLock())
            file.close();
    }
    if (!file.isOpen())
        throw Error::posix(EEXIST);
    // Before the mode: a change of group clears the set-group-ID bit, unless the superuser makes it.
    if (options.group && ::fchown(file.get(), uid_t(-1), *options.group) != 0)
        removeTemporaryAndThrow();
    // Before the mode too, so that the group class is never wider than it will be: until the ACL is in place
    // the file keeps its private mode, and the mode that follows matches the ACL's mask, which it then keeps.
    if (options.keepsAttributes && isReplacingRegularFile)
        copyTargetAttributes();
    // The mode given to open passes through the umask; the file's mode must be exactly the one asked for.
    if (mode && ::fchmod(file.get(), *mode) != 0)
        removeTemporaryAndThrow();
}

void AtomicWrite::copyTargetAttributes()
{
    // Without blocking, so that a FIFO or a device put at the name since it was examined never holds the open.
    const FileDescriptor source(
        ::openat(folder.get(), target.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened;
    if (!source.isOpen() || ::fstat(source.get(), &opened) != 0)
        removeTemporaryAndThrow();
    if (!S_ISREG(opened.st_mode)) {
        errno = ESTALE;
        removeTemporaryAndThrow();
    }
    try {
        FileOperations::copyAccessAttributes(source.get(), file.get());
    } catch (const Error&) {
        ::unlinkat(folder.get(), temporary.constData(), 0);
        throw;
    }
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
    ::unlinkat(folder.get(), temporary.constData(), 0);
    throw Error::posix(error);
}

AtomicWrite::~AtomicWrite()
{
    file.close();
    if (!isRenamed && !temporary.isEmpty())
        ::unlinkat(folder.get(), temporary.constData(), 0);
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
    if (::renameat(folder.get(), temporary.constData(), folder.get(), target.constData()) != 0)
        throwErrno();
    isRenamed = true;
    // The descriptor still holds the renamed file, so the stamp is of this write even if another program
    // replaces the target at once.
    return FileOperations::closeWithStamp(file);
}

FileStamp AtomicWrite::replaceTarget(QByteArrayView bytes)
{
    writeTemporary(bytes);
    const FileStamp stamp = renameOverTarget();
    syncFolder();
    return stamp;
}

void AtomicWrite::syncFolder() const
{
    if (::fsync(folder.get()) != 0)
        throwErrno();
}

}
