/*
 * Compares two paths as resolved text first and by device and inode second, so paths to files that
 * are not there yet can still match.
 */
#include "Norvelia/Document/SameFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace Norvelia {

namespace {

QString resolvedPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}

bool isSameFile(const QString& first, const QString& second)
{
    if (resolvedPath(first) == resolvedPath(second))
        return true;
    struct stat firstStatus {};
    struct stat secondStatus {};
    // stat follows symbolic links. When it fails for either path there is no inode to compare, and
    // the answer is no.
    if (::stat(QFile::encodeName(first).constData(), &firstStatus) != 0
        || ::stat(QFile::encodeName(second).constData(), &secondStatus) != 0)
        return false;
    return firstStatus.st_dev == secondStatus.st_dev && firstStatus.st_ino == secondStatus.st_ino;
}

}
