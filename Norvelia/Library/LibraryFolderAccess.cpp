/*
 * Ties the opening and closing of a root folder's access to the lifetime of one object. The
 * constructor starts access, validates the folder and records its device and inode, which
 * openCheckedRoot later compares with what it finds at the path. The destructor stops access only
 * if start reported that it was opened.
 */
#include "Norvelia/Library/LibraryFolderAccess.h"

#include "Kestrine/Files/FileDescriptor.h"
#include "Norvelia/Library/InsideWalk.h"
#include "Norvelia/Library/LibraryError.h"
#include "Norvelia/Library/LibraryPaths.h"

#include <QFile>
#include <QUrl>

#include <fcntl.h>

namespace Norvelia {

LibraryFolderAccess::LibraryFolderAccess(
    const QString& path, LibraryBookmarks bookmarks, std::shared_ptr<const FileResourceProbe> probe)
    : folderPath(path)
    , folderBookmarks(std::move(bookmarks))
    , resourceProbe(std::move(probe))
{
    // Set in the body because hasStarted is declared before folderBookmarks, so a member
    // initializer would run before the bookmarks were in place.
    hasStarted = folderBookmarks.start(folderPath);
    // A constructor that throws runs no destructor: the access opened above is closed here.
    try {
        const struct stat status = lstatInfo(folderPath);
        if (!S_ISDIR(status.st_mode))
            throw LibraryError(LibraryError::Case::notFolder);
        const FileResourceValues values = resourceProbe->folderValues(folderPath);
        if (values.isDataless || !values.isVolumeLocal || values.isMountTrigger || values.isNotDownloaded)
            throw LibraryError(LibraryError::Case::notLocal);
        if (values.isPackage)
            throw LibraryError(LibraryError::Case::notFolder);
        // This descriptor only proves that the folder can be opened; it is not kept, and each
        // later walk opens the root anew.
        const Kestrine::FileDescriptor folder(
            ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        if (!folder.isOpen())
            throw LibraryError(LibraryError::Case::unavailable);
        folderDevice = status.st_dev;
        folderInode = status.st_ino;
    } catch (...) {
        if (hasStarted)
            folderBookmarks.stop(folderPath);
        throw;
    }
}

LibraryFolderAccess::~LibraryFolderAccess()
{
    if (hasStarted)
        folderBookmarks.stop(folderPath);
}

Kestrine::FileDescriptor LibraryFolderAccess::openFolderBelowRoot(const QString& folder) const
{
    const std::optional<QStringList> components = relativeComponents(QUrl::fromLocalFile(folder), folderPath);
    // A folder that is not below the root gives an empty descriptor, whereas a step that fails
    // during the walk throws.
    if (!components)
        return {};
    return openFolderInside(*components, *this);
}

}
