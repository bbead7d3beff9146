#pragma once

#include "Kestrine/Files/FileDescriptor.h"

#include <QString>

namespace Norvelia {

// The access that a document opened from the library holds to the library root its file is in. It keeps the
// root reachable while the document lives, and it is the only way the document's saves reach the folders
// below the root: step by step from the checked root, no symbolic link followed, so a link that another
// program put below the root never leads a save outside it.
class DocumentFolderAccess {
public:
    virtual ~DocumentFolderAccess() = default;

    // The folder at `folderPath` (a clean absolute path), opened by the walk from the root when it is the
    // root or lies below it; an empty descriptor when it lies outside the root. Throws the library's error
    // when the folder below the root can no longer be reached that way.
    virtual Kestrine::FileDescriptor openFolderBelowRoot(const QString& folderPath) const = 0;
};

}
