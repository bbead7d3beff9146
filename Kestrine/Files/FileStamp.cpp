/*
 * Builds file stamps from stat records; the path and descriptor forms both end in ofStatus, so
 * their results can be compared with each other.
 */
#include "Kestrine/Files/FileStamp.h"

#include <QFile>

#include <sys/stat.h>

namespace Kestrine {

namespace {

qint64 nanoseconds(const struct timespec& time)
{
    // Widened before multiplying, so the product is 64-bit: 2 s and 5 ns give 2000000005.
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}

FileStamp FileStamp::ofStatus(const struct stat& status)
{
    // The mask drops the file type and keeps set-user-ID, set-group-ID and sticky.
    return FileStamp {quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
        nanoseconds(status.st_mtim), nanoseconds(status.st_ctim), quint32(status.st_mode & 07777)};
}

std::optional<FileStamp> FileStamp::ofPath(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return ofStatus(status);
}

std::optional<FileStamp> FileStamp::ofDescriptor(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;
    return ofStatus(status);
}

}
