#pragma once

#include <QByteArray>

namespace Kestrine {

// Follows a path to the item it names one component at a time, reading every symbolic link on the way
// itself, so that a link is followed only where the kernel's protected_symlinks rule would follow it, whatever
// that switch is set to: in a folder that is sticky and that others may write, only a link of this user's
// (the effective user) or of the folder's owner. Anybody may put a link in such a folder, and following it
// would let them choose which of the author's files is read or written. Links anywhere else are followed as
// the kernel follows them.
namespace PathWalk {

struct Reached {
    // The absolute path of the item reached, with no symbolic link on it; empty when the walk failed.
    QByteArray path;
    // The errno of the step that failed, else 0: ENOENT when the path or a link leads to nothing, ELOOP after
    // more links than the kernel follows, ENOTDIR, EACCES and the like as the kernel answers them.
    int error = 0;
};

// Throws FileOperations::refusedLinkError when the rule refuses a link on the way.
Reached follow(const QByteArray& path);

}

}
