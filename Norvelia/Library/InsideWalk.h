#pragma once

#include "Kestrine/Files/FileDescriptor.h"
#include "Norvelia/Library/LibraryFolderAccess.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <sys/stat.h>

namespace Norvelia {

// The walk from a root to an item inside it. It never goes through a path the kernel resolves on its own:
// it opens the root folder after checking that it is still the folder that was chosen (same device and
// inode, a plain folder), then takes one name at a time relative to the folder opened last, examining it
// without following symbolic links and opening it with O_NOFOLLOW, so no symbolic link swapped in after a
// check can lead outside the root.

// The root folder of the access, opened. Throws Error::posix when its path cannot be examined and
// LibraryError unavailable when the folder there is not the chosen one.
Kestrine::FileDescriptor openCheckedRoot(const LibraryFolderAccess& access);

// The folder `name` inside the open folder `parent`, opened without following a symbolic link, when it is
// still the folder whose status is `expected`; an empty descriptor otherwise.
Kestrine::FileDescriptor openSameFolder(int parent, const char* name, const struct stat& expected);

struct InsideItem {
    // The root's path with the components appended.
    QString path;
    // The item itself when it is a folder, else the folder that holds it.
    Kestrine::FileDescriptor folder;
    // The item's status as the walk found it.
    struct stat status {};
};

// Walks the components below the root: every step but the last must be an eligible folder, the last an
// eligible folder when `directory` is true and a manuscript file otherwise. No components names the root,
// which only a folder walk accepts. Throws LibraryError outsideRoot when a step is not what it must be,
// and the errors of openCheckedRoot and of examining a step.
InsideItem walkInside(const QStringList& components, const LibraryFolderAccess& access, bool directory);

// The folder the components name below the root, opened for a save: every step must be a folder and none a
// symbolic link, but the library's own rules for what it shows (hidden names, other devices) do not apply,
// since the author may save anywhere below a root. Throws as walkInside does.
Kestrine::FileDescriptor openFolderInside(const QStringList& components, const LibraryFolderAccess& access);

// The target rebuilt below the access's root by walkInside: the root's path with the target's
// standardised components, never the caller's own spelling. LibraryError outsideRoot when the target is
// not a local file URL below the root.
QString resolveInside(const QUrl& target, const LibraryFolderAccess& access, bool directory);

}
