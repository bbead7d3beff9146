#include "Diagnostics/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Kestrine::PrivateFolder {

QString location()
{
    // Without XDG_RUNTIME_DIR Qt would fall back to a folder in /tmp (and warn on stderr): use the cache instead.
    QString base;
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::homePath() + u"/.cache"_s;
    return base + u"/Norvelia"_s;
}

bool make(const QString& path)
{
    if (path.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray nativePath = QFile::encodeName(path);
    ::mkdir(nativePath.constData(), 0700);
    struct stat status {};
    if (::lstat(nativePath.constData(), &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
        errno = S_ISDIR(status.st_mode) ? EPERM : ENOTDIR;
        return false;
    }
    if ((status.st_mode & 07777) != 0700 && ::chmod(nativePath.constData(), 0700) != 0)
        return false;
    return true;
}

}
