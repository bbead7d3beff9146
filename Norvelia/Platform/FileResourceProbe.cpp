#include "Norvelia/Platform/FileResourceProbe.h"

#include "Kestrine/Files/FileDescriptor.h"
#include "Kestrine/Foundation/Error.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>

namespace Norvelia {

namespace {

// The file systems whose content lives on another machine. FUSE is left out: it serves local disks as
// often as remote ones.
bool isNetworkFileSystem(__fsword_t type)
{
    constexpr __fsword_t cifs = 0xFF534D42;
    constexpr __fsword_t smb2 = 0xFE534D42;
    constexpr __fsword_t ceph = 0x00C36400;
    constexpr __fsword_t v9fs = 0x01021997;
    constexpr __fsword_t ncp = 0x564C;
    switch (type) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case cifs:
    case smb2:
    case CODA_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case ceph:
    case v9fs:
    case ncp:
        return true;
    default:
        return false;
    }
}

}

FileResourceValues FileResourceProbe::itemValues(const QString&) const
{
    return {};
}

FileResourceValues FileResourceProbe::folderValues(const QString& path) const
{
    // O_PATH opens an untriggered automount point itself instead of mounting its volume.
    const Kestrine::FileDescriptor folder(::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen())
        throw Kestrine::Error::posix(errno);
    struct statfs fileSystem {};
    if (::fstatfs(folder.get(), &fileSystem) != 0)
        throw Kestrine::Error::posix(errno);
    FileResourceValues values;
    values.isMountTrigger = fileSystem.f_type == AUTOFS_SUPER_MAGIC;
    values.isVolumeLocal = !isNetworkFileSystem(fileSystem.f_type);
    return values;
}

std::shared_ptr<const FileResourceProbe> FileResourceProbe::system()
{
    static const auto probe = std::make_shared<const FileResourceProbe>();
    return probe;
}

}
