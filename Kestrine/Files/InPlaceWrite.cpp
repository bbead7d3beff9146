#include "Kestrine/Files/InPlaceWrite.h"

#include "Kestrine/Files/FileDescriptor.h"
#include "Kestrine/Files/FileOperations.h"
#include "Kestrine/Foundation/Error.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestrine {

namespace {

[[noreturn]] void throwErrno()
{
    throw Error::posix(errno);
}

}

FileStamp InPlaceWrite::rewriteFile(int folder, const QString& name, const struct stat& examined, QByteArrayView bytes,
    const std::function<void()>& beforeWriting)
{
    // Without blocking, so that a FIFO or a device put at the name since it was examined never holds the open.
    FileDescriptor file(::openat(
        folder, QFile::encodeName(name).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen())
        throwErrno();
    struct stat opened;
    if (::fstat(file.get(), &opened) != 0)
        throwErrno();
    if (!S_ISREG(opened.st_mode) || opened.st_dev != examined.st_dev || opened.st_ino != examined.st_ino)
        throw Error::posix(ESTALE);
    if ((opened.st_mode & 0222) == 0)
        throw Error::posix(EACCES);
    beforeWriting();
    const off_t length = off_t(bytes.size());
    // fallocate rather than posix_fallocate, whose stand-in for a filesystem that cannot reserve writes into
    // the file. Such a filesystem (EOPNOTSUPP) and an empty content (EINVAL) are written without reserving.
    if (::fallocate(file.get(), 0, 0, length) != 0 && errno != EOPNOTSUPP && errno != EINVAL)
        throwErrno();
    if (!FileOperations::writeAll(file.get(), bytes))
        throwErrno();
    if (::ftruncate(file.get(), length) != 0)
        throwErrno();
    if (::fsync(file.get()) != 0)
        throwErrno();
    return FileOperations::closeWithStamp(file);
}

}
