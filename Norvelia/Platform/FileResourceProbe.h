#pragma once

#include <QString>

#include <memory>

namespace Norvelia {

// What the library's folder checks know of an item beyond its status record. Some file systems keep facts
// that Linux has no notion of (a hidden flag apart from the name, content kept elsewhere, packages, alias
// files, cloud placeholders); on Linux they are always absent, and tests that need them fake a probe.
struct FileResourceValues {
    bool hasHiddenFlag = false;
    // The content is kept elsewhere and is not on this machine.
    bool isDataless = false;
    bool isPackage = false;
    bool isAliasFile = false;
    // A mount point that mounts its volume on first use.
    bool isMountTrigger = false;
    // A cloud placeholder whose content was never downloaded.
    bool isNotDownloaded = false;
    bool isVolumeLocal = true;
};

// Reads those facts. The program's probe answers for an item below a root from nothing at all (every fact
// is absent), and for a folder chosen as a root from its file system: a network file system is not local,
// an autofs mount that has not been triggered is a mount trigger. Any thread may call it.
class FileResourceProbe {
public:
    virtual ~FileResourceProbe() = default;

    // Of an item below a root. Throws Kestrine::Error when the facts cannot be read.
    virtual FileResourceValues itemValues(const QString& path) const;
    // Of a folder chosen as a root; never mounts anything. Throws Error::posix when the folder cannot be
    // examined.
    virtual FileResourceValues folderValues(const QString& path) const;

    static std::shared_ptr<const FileResourceProbe> system();
};

}
