#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace Norvelia {

// The bookmark of a library folder: its real path, device and inode when it was chosen, so that it can be
// found again in a later run. Linux has no bookmarks that survive a move of the folder, so this record finds
// whatever is at its path, or, when nothing is there any more, the same item renamed in its parent folder;
// whether that is still a folder the caller decides. The stored bytes are a compact JSON object; nothing
// else reads them.
struct FolderBookmark {
    // Where a bookmark led. Stale when the item found is not the recorded one (another item now at the
    // path, or the folder renamed in place): a new bookmark should then be made from the path.
    struct Resolution {
        QString path;
        bool isStale = false;
    };

    QString path;
    dev_t device = 0;
    ino_t inode = 0;

    // The record of the folder at the path, with symbolic links and "." and ".." resolved. Throws
    // Error::posix when the folder cannot be examined.
    static FolderBookmark create(const QString& path);

    QByteArray encoded() const;
    static std::optional<FolderBookmark> decoded(const QByteArray& data);

    // Finds the folder again; none when neither its path nor its parent folder holds anything of it.
    std::optional<Resolution> resolve() const;
};

}
