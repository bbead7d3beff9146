/*
 * Turns a location that was checked earlier into an open file descriptor. Both operations first
 * repeat the walk from the root, then act on one bare name relative to the folder descriptor which
 * that walk returned, so the kernel never resolves the full path again. A failed open comes out as
 * a posix error, while an item or name that is refused comes out as LibraryError outsideRoot.
 */
#include "Norvelia/Library/LibraryLocation.h"

#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Library/InsideWalk.h"
#include "Norvelia/Library/LibraryError.h"
#include "Norvelia/Library/LibraryPaths.h"

#include <QFile>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

InsideItem walkAgain(const LibraryLocation& location, bool directory)
{
    const std::optional<QStringList> components = relativeComponents(QUrl::fromLocalFile(location.path), location.access->path());
    if (!components)
        throw LibraryError(LibraryError::Case::outsideRoot);
    return walkInside(*components, *location.access, directory);
}

}

Kestrine::FileDescriptor LibraryLocation::openFile() const
{
    const InsideItem item = walkAgain(*this, false);
    // The name is what follows the last slash: in "/a/b.txt" that slash is at index 2, so "b.txt"
    // is opened inside the folder the walk holds.
    const QByteArray name = QFile::encodeName(item.path.sliced(item.path.lastIndexOf(u'/') + 1));
    // O_NONBLOCK: a FIFO swapped in after the check must not hang the open.
    Kestrine::FileDescriptor file(::openat(item.folder.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen())
        throw Kestrine::Error::posix(errno);
    // The name could have come to mean another item between the walk and the open, so the
    // descriptor must be a regular file with the same device and inode that the walk recorded.
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != item.status.st_dev
        || opened.st_ino != item.status.st_ino)
        throw LibraryError(LibraryError::Case::outsideRoot);
    return file;
}

Kestrine::FileDescriptor LibraryLocation::createFile(const QString& name) const
{
    if (name.isEmpty() || name == "."_L1 || name == ".."_L1 || name.contains(u'/') || name.contains(QChar::Null))
        throw LibraryError(LibraryError::Case::outsideRoot);
    const InsideItem folder = walkAgain(*this, true);
    // O_EXCL makes the check for an existing item and the creation a single step; the process
    // umask narrows the 0666 mode.
    Kestrine::FileDescriptor file(::openat(folder.folder.get(), QFile::encodeName(name).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.isOpen())
        throw Kestrine::Error::posix(errno);
    return file;
}

}
