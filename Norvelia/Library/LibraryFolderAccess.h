#pragma once

#include "Norvelia/Document/DocumentFolderAccess.h"
#include "Norvelia/Library/LibraryBookmarks.h"
#include "Norvelia/Platform/FileResourceProbe.h"

#include <QString>

#include <memory>
#include <sys/types.h>

namespace Norvelia {

// One opened library root folder. Making one validates the folder: a plain local folder that can be opened
// (otherwise LibraryError notLocal, notFolder or unavailable, or Error::posix when it cannot be examined).
// It remembers the folder's device and inode, so every later walk below the root can tell that the folder
// at the path is still the one that was chosen. While somebody holds it (the library, the document of a
// file opened from the library, a running listing or catalog walk), the folder's access stays open; the
// last holder to let go closes it. Every field is constant, so any thread may hold and read it. A document
// opened from the library holds it as its DocumentFolderAccess, and its saves open folders below the root
// through the same walk as the library's lookups.
class LibraryFolderAccess final : public DocumentFolderAccess {
public:
    LibraryFolderAccess(const QString& path, LibraryBookmarks bookmarks,
        std::shared_ptr<const FileResourceProbe> probe = FileResourceProbe::system());
    LibraryFolderAccess(const LibraryFolderAccess&) = delete;
    LibraryFolderAccess& operator=(const LibraryFolderAccess&) = delete;
    ~LibraryFolderAccess() override;

    // The root folder as resolved.
    const QString& path() const { return folderPath; }
    dev_t device() const { return folderDevice; }
    ino_t inode() const { return folderInode; }
    bool didStart() const { return hasStarted; }
    const LibraryBookmarks& bookmarks() const { return folderBookmarks; }
    const FileResourceProbe& probe() const { return *resourceProbe; }

    // Walks to the folder as openFolderInside does (InsideWalk.h); throws its errors.
    Kestrine::FileDescriptor openFolderBelowRoot(const QString& folder) const override;

private:
    QString folderPath;
    dev_t folderDevice = 0;
    ino_t folderInode = 0;
    bool hasStarted = false;
    LibraryBookmarks folderBookmarks;
    std::shared_ptr<const FileResourceProbe> resourceProbe;
};

}
