#pragma once

#include "Kestrine/Foundation/Error.h"

namespace Norvelia {

// Why a library folder or an item in it cannot be used. The description is shown to the author unchanged;
// the domain is "LibraryError" and the code the case's position.
class LibraryError : public Kestrine::Error {
public:
    enum class Case {
        // The folder cannot be opened, or the folder at a root's path is no longer the one that was chosen.
        unavailable,
        // Not a local file URL, or the folder lies on a network volume or behind a mount trigger.
        notLocal,
        // Not a folder.
        notFolder,
        // The item is not, or no longer, reachable inside its root.
        outsideRoot,
    };

    explicit LibraryError(Case errorCase);

    Case errorCase() const { return libraryErrorCase; }

private:
    Case libraryErrorCase;
};

}
