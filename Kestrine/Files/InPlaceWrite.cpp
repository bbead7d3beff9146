#include "Kestrine/Files/InPlaceWrite.h"

#include "Kestrine/Files/ChangedFileError.h"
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

// Writes one zero byte at the offset; the errno of the failure, or 0.
int writeZero(int file, off_t offset)
{
    while (::pwrite(file, "", 1, offset) != 1) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// Takes the blocks from the file's old end up to the new length by writing a zero into each, as glibc's
// posix_fallocate does where the file system cannot reserve space: its own stand-in looks at the bytes before
// the old end too, which needs a file open for reading. The last byte is written as well, so that the file
// has its new length. Answers the errno of the write that failed, or 0.
int reserveByWriting(int file, off_t oldLength, off_t length, blksize_t blockSize)
{
    const off_t step = blockSize > 0 ? off_t(blockSize) : off_t(4096);
    for (off_t offset = oldLength; offset < length; offset = (offset / step + 1) * step) {
        if (const int code = writeZero(file, offset))
            return code;
    }
    return writeZero(file, length - 1);
}

// Makes sure that the file can hold `length` bytes before a byte of its content changes, so that a full disk
// or a size limit fails while the content is whole. fallocate rather than posix_fallocate, whose stand-in
// needs the file open for reading. A reservation that fails after the file grew cuts it back to its old
// length and throws ChangedFileError.
void reserveLength(int file, const struct stat& opened, off_t length)
{
    if (length == 0 || ::fallocate(file, 0, 0, length) == 0)
        return;
    int code = errno;
    if (code == EOPNOTSUPP) {
        // Within the old length the blocks are the file's already.
        if (length <= opened.st_size)
            return;
        code = reserveByWriting(file, opened.st_size, length, opened.st_blksize);
        if (code == 0)
            return;
    }
    // A file system may grow the file part way before it runs out of space.
    struct stat now;
    if (::fstat(file, &now) == 0 && now.st_size == opened.st_size)
        throw Error::posix(code);
    const bool isCutBack = ::ftruncate(file, opened.st_size) == 0;
    throw ChangedFileError(Error::posix(code), !isCutBack, FileStamp::ofDescriptor(file));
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
    reserveLength(file.get(), opened, length);
    // From here on a failure may leave the content part new and part old (a synchronisation that fails may
    // lose written blocks).
    if (!FileOperations::writeAll(file.get(), bytes) || ::ftruncate(file.get(), length) != 0
        || ::fsync(file.get()) != 0) {
        const int code = errno;
        throw ChangedFileError(Error::posix(code), true, FileStamp::ofDescriptor(file.get()));
    }
    try {
        return FileOperations::closeWithStamp(file);
    } catch (const Error& error) {
        throw ChangedFileError(error, true, std::nullopt);
    }
}

}
