#pragma once

#include "Kestrine/Files/FileDescriptor.h"
#include "Norvelia/Library/LibraryFolderAccess.h"

#include <QString>

#include <memory>

namespace Norvelia {

// An item inside an opened library root that passed the library's checks: the access that keeps the root
// open and the checked path. Callers open or create only this path, never the one they asked about: the
// two differ when the question held "." or "..", which the kernel would resolve through symbolic links.
// Opening and creating walk from the root again, so an item swapped for a symbolic link since the check
// is refused rather than followed.
struct LibraryLocation {
    std::shared_ptr<LibraryFolderAccess> access;
    QString path;

    // Opens the manuscript file for reading. Throws LibraryError outsideRoot when it is no longer an
    // eligible file inside the root, and the errors of the walk (InsideWalk.h).
    Kestrine::FileDescriptor openFile() const;

    // Creates the new file `name` in the folder, for writing, failing with Error::posix EEXIST when
    // something of that name is there already; it never follows a symbolic link. Its path is the folder's
    // path, "/" and the name. LibraryError outsideRoot when the name is not a single plain name or the
    // folder is no longer an eligible folder inside the root.
    Kestrine::FileDescriptor createFile(const QString& name) const;
};

}
