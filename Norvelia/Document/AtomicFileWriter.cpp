#include "Norvelia/Document/AtomicFileWriter.h"

#include "Kestrine/Files/AtomicWrite.h"
#include "Kestrine/Files/ChangedFileError.h"
#include "Kestrine/Files/InPlaceWrite.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

const QString temporaryPrefix = u".norvelia-save-"_s;

AtomicWrite::Options saveOptions(std::optional<mode_t> newFilePermissions, std::optional<gid_t> group)
{
    return {.temporaryPrefix = temporaryPrefix,
        .newFilePermissions = newFilePermissions,
        .keepsReadOnlyTarget = true,
        .locksTemporary = true,
        .group = group,
        .keepsAttributes = true};
}

// The regular file of that name, never through a symbolic link; none when nothing or something else is there.
std::optional<struct stat> regularFileAt(int folder, const QString& name)
{
    struct stat file;
    if (::fstatat(folder, QFile::encodeName(name).constData(), &file, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw Error::posix(errno);
    }
    return S_ISREG(file.st_mode) ? std::optional(file) : std::nullopt;
}

// Whether a new file in its place keeps the file's owner and its only name. Another owner's file would
// become the author's, and a file with other names would leave them the old text.
bool isReplaceable(const struct stat& file)
{
    return file.st_nlink == 1 && file.st_uid == ::geteuid();
}

// Replaces the file with a new one of its group, ACL and user attributes; none, with the file as it was, when
// this user may make no file in the folder or not give one that group or those attributes (the file system has
// none), or when the kernel refuses to rename over the file itself (a file mounted at the name, as containers
// mount single files). The file itself may still be theirs to write (a read-only one is refused there too).
std::optional<FileStamp> replaceKeepingGroup(
    int folder, const QString& name, const QByteArray& bytes, std::optional<mode_t> newFilePermissions, gid_t group)
{
    std::optional<AtomicWrite> replacement;
    try {
        replacement.emplace(folder, name, saveOptions(newFilePermissions, group));
    } catch (const Error& error) {
        if (error.code() == EACCES || error.code() == EPERM || error.code() == EOPNOTSUPP)
            return std::nullopt;
        throw;
    }
    replacement->writeTemporary(bytes);
    std::optional<FileStamp> stamp;
    try {
        stamp = replacement->renameOverTarget();
    } catch (const Error& error) {
        if (error.code() == EBUSY || error.code() == EXDEV)
            return std::nullopt;
        throw;
    }
    replacement->syncFolder();
    return stamp;
}

}

std::optional<FileStamp> AtomicFileWriter::write(int folder, const QString& name, const QByteArray& bytes,
    std::optional<mode_t> newFilePermissions, const RecoveryCopyWrite& writeRecoveryCopy)
{
    try {
        const std::optional<struct stat> file = regularFileAt(folder, name);
        if (!file)
            return AtomicWrite::replaceFile(folder, name, bytes, saveOptions(newFilePermissions, std::nullopt));
        if (isReplaceable(*file)) {
            if (const std::optional<FileStamp> stamp
                = replaceKeepingGroup(folder, name, bytes, newFilePermissions, file->st_gid))
                return stamp;
        }
        return InPlaceWrite::rewriteFile(folder, name, *file, bytes, writeRecoveryCopy);
    } catch (const ChangedFileError& error) {
        throw ChangedFileError(error.isContentIncomplete() ? incompleteWriteFailure(int(error.code()), name)
                                                           : writeFailure(int(error.code()), name),
            error.isContentIncomplete(), error.leftFile());
    } catch (const Error& error) {
        throw writeFailure(int(error.code()), name);
    }
}

void AtomicFileWriter::removeLeftoverTemporaries(int folder)
{
    AtomicWrite::removeLeftoverTemporaries(folder, temporaryPrefix);
}

Error AtomicFileWriter::writeFailure(int code, const QString& name)
{
    return Error::posix(code, u"无法写入“%1”"_s.arg(name));
}

Error AtomicFileWriter::incompleteWriteFailure(int code, const QString& name)
{
    const Error reason = Error::posix(code);
    return Error(reason.domain(), reason.code(),
        u"“%1”只写入了一部分（%2），文件现在不完整；完整的文字仍在窗口里，也已存为恢复副本"_s.arg(
            name, reason.description()));
}

}
