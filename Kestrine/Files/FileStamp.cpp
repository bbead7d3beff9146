#include "Files/FileStamp.h"

#include <QFile>

#include <sys/stat.h>

namespace Kestrine {

namespace {

FileStamp stampOf(const struct stat& status)
{
    return FileStamp {quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
        qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

}

std::optional<FileStamp> FileStamp::ofPath(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return stampOf(status);
}

std::optional<FileStamp> FileStamp::ofDescriptor(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;
    return stampOf(status);
}

}
