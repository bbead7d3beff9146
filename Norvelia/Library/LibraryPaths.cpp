/*
 * Works on library paths mostly as text: only lstatInfo asks the disk. relativeComponents builds
 * on localFilePath and compares whole components, not characters, and its result is what a walk
 * below the root follows.
 */
#include "Norvelia/Library/LibraryPaths.h"

#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Document/DocumentModeStore.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>

using namespace Qt::StringLiterals;

namespace Norvelia {

std::optional<QString> localFilePath(const QUrl& url)
{
    if (url.scheme() != "file"_L1)
        return std::nullopt;
    const QString host = url.host();
    if (!host.isEmpty() && host != "localhost"_L1)
        return std::nullopt;
    return url.path(QUrl::FullyDecoded);
}

std::optional<QStringList> relativeComponents(const QUrl& target, const QString& rootPath)
{
    const std::optional<QString> path = localFilePath(target);
    if (!path || path->isEmpty())
        return std::nullopt;
    const QStringList components = DocumentModeStore::standardizedPath(*path).split(u'/', Qt::SkipEmptyParts);
    const QStringList rootComponents = DocumentModeStore::standardizedPath(rootPath).split(u'/', Qt::SkipEmptyParts);
    // The size test must come first, because std::equal reads as many target components as the
    // root has. With root "/a/b", "/a/b/c/d.txt" gives "c" and "d.txt", while "/a/bc" fails
    // because "bc" is not "b".
    if (components.size() < rootComponents.size()
        || !std::equal(rootComponents.cbegin(), rootComponents.cend(), components.cbegin()))
        return std::nullopt;
    return components.mid(rootComponents.size());
}

QString childPath(const QString& folderPath, QStringView name)
{
    QString path;
    path.reserve(folderPath.size() + 1 + name.size());
    path.append(folderPath);
    // A folder that already ends in a slash, such as "/", gets no second one.
    if (!path.endsWith(u'/'))
        path.append(u'/');
    return path.append(name);
}

struct stat lstatInfo(const QString& path)
{
    struct stat status {};
    // Cleared so that the EIO fallback below cannot be masked by an errno left from an earlier
    // call.
    errno = 0;
    if (::fstatat(AT_FDCWD, QFile::encodeName(path).constData(), &status, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
        throw Kestrine::Error::posix(errno != 0 ? errno : EIO);
    return status;
}

}
