/*
 * Makes the settings file private ahead of its first use: the folder comes first, because the file
 * cannot be created without it, then the file is created or its mode narrowed.
 */
#include "Norvelia/Platform/PrivateSettingsFile.h"

#include "Kestrine/Files/FileDescriptor.h"
#include "Kestrine/Files/FileOperations.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace Norvelia::PrivateSettingsFile {

namespace {

void makeFolderIfMissing(const QString& folder)
{
    try {
        if (!Kestrine::FileOperations::exists(folder))
            Kestrine::FileOperations::makeOwnerOnlyFolder(folder);
    } catch (const Kestrine::Error&) {
        // QSettings then fails to write and says so through its status.
    }
}

void makeFileOwnerOnly(const QByteArray& path)
{
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO; the type is checked only
    // afterwards.
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const Kestrine::FileDescriptor created(::open(path.constData(), flags | O_CREAT | O_EXCL, 0600));
    if (created.isOpen()) {
        // The mode given to open passes through the umask.
        ::fchmod(created.get(), 0600);
        return;
    }
    if (errno != EEXIST)
        return;
    // Check and change both go through this one descriptor, so they concern the same file even if
    // the path is replaced meanwhile.
    const Kestrine::FileDescriptor existing(::open(path.constData(), flags));
    struct stat info;
    if (!existing.isOpen() || ::fstat(existing.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    // 0644 becomes 0600; the owner's bits stay as they were.
    if ((info.st_mode & 077) != 0)
        ::fchmod(existing.get(), info.st_mode & 07700);
}

}

void prepare(const QString& filePath)
{
    makeFolderIfMissing(Kestrine::FileOperations::folderOf(filePath));
    makeFileOwnerOnly(QFile::encodeName(filePath));
}

}
