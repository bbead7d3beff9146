#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <sys/stat.h>

namespace Norvelia {

// The path arithmetic of the library: which URLs name a file on this machine, where a path lies below a
// root, and how a path is examined without following a final symbolic link.

// The path of a local file URL: scheme "file" and a host that is absent, empty or "localhost". None for
// any other URL.
std::optional<QString> localFilePath(const QUrl& url);

// The components of the target's standardised path below the root's ("." and ".." resolved by name, not
// through the disk); empty for the root itself, none when the target is not a local file URL or not below
// the root.
std::optional<QStringList> relativeComponents(const QUrl& target, const QString& rootPath);

// The path of an item inside a folder.
QString childPath(const QString& folderPath, QStringView name);

// The status of the item at the path, a final symbolic link not followed and no automount triggered.
// Throws Error::posix with errno (EIO when the call left none).
struct stat lstatInfo(const QString& path);

}
