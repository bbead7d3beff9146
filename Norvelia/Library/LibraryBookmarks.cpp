/*
 * Supplies the bookmark operations from FolderBookmark records, with create encoding a folder's
 * record and resolve decoding it to find the folder again. Because start answers false,
 * LibraryFolderAccess never calls stop for these bookmarks.
 */
#include "Norvelia/Library/LibraryBookmarks.h"

#include "Norvelia/Library/LibraryError.h"
#include "Norvelia/Platform/FolderBookmark.h"

#include <optional>

namespace Norvelia {

LibraryBookmarks LibraryBookmarks::system()
{
    LibraryBookmarks bookmarks;
    bookmarks.create = [](const QString& folderPath) { return FolderBookmark::create(folderPath).encoded(); };
    bookmarks.resolve = [](const QByteArray& bookmark) {
        const std::optional<FolderBookmark> record = FolderBookmark::decoded(bookmark);
        // Undecodable data and a record that leads nowhere both end as nullopt, so callers see the
        // same unavailable error for either.
        const std::optional<FolderBookmark::Resolution> resolution = record ? record->resolve() : std::nullopt;
        if (!resolution)
            throw LibraryError(LibraryError::Case::unavailable);
        return Resolved {resolution->path, resolution->isStale};
    };
    bookmarks.start = [](const QString&) { return false; };
    bookmarks.stop = [](const QString&) { };
    return bookmarks;
}

}
