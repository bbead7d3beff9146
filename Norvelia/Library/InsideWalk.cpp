/*
 * Reaches an item below a library root through open descriptors, comparing device and inode at
 * each folder it opens. Both walks start with openCheckedRoot and go down through statusInside and
 * then openSameFolder, each step replacing the descriptor that the next name is looked up in.
 * walkInside also applies the library's classification, while openFolderInside asks only for real
 * folders. resolveInside turns a URL into components, runs walkInside and keeps just the path.
 */
#include "Norvelia/Library/InsideWalk.h"

#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Library/EntryClassification.h"
#include "Norvelia/Library/LibraryError.h"
#include "Norvelia/Library/LibraryPaths.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>

namespace Norvelia {

namespace {

bool isSameItem(const struct stat& first, const struct stat& second)
{
    // Inode numbers are unique only within one device, so both fields must match.
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

[[noreturn]] void throwOutsideRoot()
{
    throw LibraryError(LibraryError::Case::outsideRoot);
}

// The status of `name` in the open folder, a symbolic link itself rather than what it leads to.
struct stat statusInside(int folder, const QByteArray& name)
{
    struct stat status {};
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
        throw Kestrine::Error::posix(errno);
    return status;
}

}

Kestrine::FileDescriptor openCheckedRoot(const LibraryFolderAccess& access)
{
    const struct stat status = lstatInfo(access.path());
    // The path is examined before it is opened, so a replaced, missing-device or dataless root is
    // refused without opening it.
    if (!S_ISDIR(status.st_mode) || status.st_dev != access.device() || status.st_ino != access.inode()
        || access.probe().itemValues(access.path()).isDataless)
        throw LibraryError(LibraryError::Case::unavailable);
    Kestrine::FileDescriptor root(
        ::open(QFile::encodeName(access.path()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    // The folder could be exchanged between the lstat and the open. fstat describes what was
    // really opened, so comparing it with the earlier status catches that.
    if (!root.isOpen() || ::fstat(root.get(), &opened) != 0 || !isSameItem(opened, status))
        throw LibraryError(LibraryError::Case::unavailable);
    return root;
}

Kestrine::FileDescriptor openSameFolder(int parent, const char* name, const struct stat& expected)
{
    Kestrine::FileDescriptor folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    // A failed open and a different folder give the same empty descriptor, leaving the caller to
    // choose: the walks here throw outsideRoot, while buildCatalog passes over the folder.
    if (!folder.isOpen() || ::fstat(folder.get(), &opened) != 0 || !isSameItem(opened, expected))
        return {};
    return folder;
}

InsideItem walkInside(const QStringList& components, const LibraryFolderAccess& access, bool directory)
{
    InsideItem item {access.path(), openCheckedRoot(access), {}};
    // With no components the loop below would not run, so the root's own status is taken from its
    // descriptor here.
    if (components.isEmpty()) {
        if (!directory)
            throwOutsideRoot();
        ::fstat(item.folder.get(), &item.status);
        return item;
    }
    for (qsizetype index = 0; index < components.size(); ++index) {
        const QString& name = components.at(index);
        const QByteArray encodedName = QFile::encodeName(name);
        item.path = childPath(item.path, name);
        item.status = statusInside(item.folder.get(), encodedName);
        const EntryClassification classification =
            classifyStatus(item.status, name, item.path, access.device(), access.probe());
        // For "drafts", "one.md" with directory false, index 0 is below 1 and needs a folder,
        // while index 1 needs a file. With directory true, both need folders.
        const bool needsFolder = index < components.size() - 1 || directory;
        if (classification != (needsFolder ? EntryClassification::directory : EntryClassification::file))
            throwOutsideRoot();
        if (needsFolder) {
            // The parent descriptor is replaced only after the child has been opened relative to
            // it. A final file skips this step, so item.folder stays the folder that holds it.
            item.folder = openSameFolder(item.folder.get(), encodedName.constData(), item.status);
            if (!item.folder.isOpen())
                throwOutsideRoot();
        }
    }
    return item;
}

Kestrine::FileDescriptor openFolderInside(const QStringList& components, const LibraryFolderAccess& access)
{
    Kestrine::FileDescriptor folder = openCheckedRoot(access);
    for (const QString& name : components) {
        const QByteArray encodedName = QFile::encodeName(name);
        const struct stat status = statusInside(folder.get(), encodedName);
        // The status does not follow links, so a symbolic link fails this test even when it leads
        // to a folder.
        if (!S_ISDIR(status.st_mode))
            throwOutsideRoot();
        folder = openSameFolder(folder.get(), encodedName.constData(), status);
        if (!folder.isOpen())
            throwOutsideRoot();
    }
    return folder;
}

QString resolveInside(const QUrl& target, const LibraryFolderAccess& access, bool directory)
{
    const std::optional<QStringList> components = relativeComponents(target, access.path());
    if (!components)
        throwOutsideRoot();
    return walkInside(*components, access, directory).path;
}

}
