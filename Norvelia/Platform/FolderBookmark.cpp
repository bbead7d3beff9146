/*
 * Records a folder's identity and finds it again, by path first and by device and inode second.
 * create() takes the record, encoded() and decoded() carry it through JSON, and resolve() compares
 * it with what the disk holds at that moment.
 */
#include "Norvelia/Platform/FolderBookmark.h"

#include "Kestrine/Files/DirectoryStream.h"
#include "Kestrine/Files/FileDescriptor.h"
#include "Kestrine/Foundation/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

// The name under which the parent folder now holds the item with this device and inode, if any.
std::optional<QByteArray> renamedEntry(const QByteArray& parent, dev_t device, ino_t inode)
{
    const Kestrine::FileDescriptor folder(::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        return std::nullopt;
    try {
        Kestrine::DirectoryStream entries(folder.get());
        while (const dirent* entry = entries.next()) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == ".." || entry->d_ino != inode)
                continue;
            // The inode number in the listing only saves a status call for the other entries.
            // Inode numbers repeat across devices, so the status record has to confirm both
            // numbers.
            struct stat status {};
            if (::fstatat(folder.get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0
                && status.st_dev == device && status.st_ino == inode)
                return name;
        }
    } catch (const Kestrine::Error&) {
    }
    // A listing that fails midway ends here too, and counts as nothing found.
    return std::nullopt;
}

}

FolderBookmark FolderBookmark::create(const QString& path)
{
    // With a null buffer realpath() allocates the result with malloc, hence std::free as the
    // deleter.
    const std::unique_ptr<char, void (*)(void*)> realPath(::realpath(QFile::encodeName(path).constData(), nullptr), std::free);
    if (!realPath)
        throw Kestrine::Error::posix(errno);
    struct stat status {};
    if (::stat(realPath.get(), &status) != 0)
        throw Kestrine::Error::posix(errno);
    return {QFile::decodeName(realPath.get()), status.st_dev, status.st_ino};
}

QByteArray FolderBookmark::encoded() const
{
    // The numbers are stored as strings because a JSON number read as a double is exact only up to
    // 2^53: 9007199254740993 would come back as 9007199254740992.
    const QJsonObject object {
        {u"path"_s, path},
        {u"device"_s, QString::number(quint64(device))},
        {u"inode"_s, QString::number(quint64(inode))},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<FolderBookmark> FolderBookmark::decoded(const QByteArray& data)
{
    const QJsonObject object = QJsonDocument::fromJson(data).object();
    const QJsonValue path = object.value(u"path"_s);
    bool hasDevice = false;
    bool hasInode = false;
    const quint64 device = object.value(u"device"_s).toString().toULongLong(&hasDevice);
    const quint64 inode = object.value(u"inode"_s).toString().toULongLong(&hasInode);
    // Malformed JSON yields an empty object, and a missing or non-string number an empty string
    // that fails to parse, so all bad input is caught by this one test.
    if (!path.isString() || path.toString().isEmpty() || !hasDevice || !hasInode)
        return std::nullopt;
    return FolderBookmark {path.toString(), dev_t(device), ino_t(inode)};
}

std::optional<FolderBookmark::Resolution> FolderBookmark::resolve() const
{
    // Whatever is found goes back to the caller, which tells a folder from anything else.
    struct stat status {};
    // lstat() does not follow a symbolic link, so a link now standing at the path is compared as
    // itself and comes out stale.
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0)
        return Resolution {path, status.st_dev != device || status.st_ino != inode};
    const QFileInfo info(path);
    // If /a/Notes was renamed to /a/Old, the search of /a finds the recorded inode under "Old" and
    // answers /a/Old, stale. A folder moved out of /a is not found.
    if (const std::optional<QByteArray> name = renamedEntry(QFile::encodeName(info.path()), device, inode))
        return Resolution {info.dir().filePath(QFile::decodeName(*name)), true};
    return std::nullopt;
}

}
