/*
 * Keeps two things in step by root id: the ordered list of saved records, and a hash of the
 * folders now open. A record without an entry in the hash is an unavailable root, which is still
 * listed but takes no part in locating. Adding, removing and restoring change both sides together,
 * and locating tries the open roots from the longest path to the shortest.
 */
#include "Norvelia/Library/LibraryRootSet.h"

#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Document/DocumentModeStore.h"
#include "Norvelia/Library/InsideWalk.h"

#include <QFileInfo>

#include <algorithm>

namespace Norvelia {

namespace {

// The title of a root: the folder's name ("/" for the top folder).
QString rootTitle(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

}

LibraryRootSet::LibraryRootSet(QList<LibrarySavedRoot> saved)
    : records(std::move(saved))
{
}

QList<LibraryRoot> LibraryRootSet::roots() const
{
    QList<LibraryRoot> list;
    for (const LibrarySavedRoot& record : records) {
        // An id without an open folder gives a null pointer, so the title then comes from the last
        // known path.
        const std::shared_ptr<LibraryFolderAccess> access = opened.value(record.id);
        if (access)
            list.append({record.id, rootTitle(access->path()), access->path()});
        else
            list.append({record.id, rootTitle(record.lastPath), std::nullopt});
    }
    return list;
}

QList<LibraryRootSet::OpenRoot> LibraryRootSet::openRoots() const
{
    QList<OpenRoot> list;
    for (const LibrarySavedRoot& record : records) {
        if (std::shared_ptr<LibraryFolderAccess> access = opened.value(record.id))
            list.append({record.id, std::move(access)});
    }
    return list;
}

QUuid LibraryRootSet::add(const QByteArray& bookmark, std::shared_ptr<LibraryFolderAccess> access)
{
    const QString standardizedPath = DocumentModeStore::standardizedPath(access->path());
    // The folder identity catches an open root that was moved: recorded as "/a/b" and now added as
    // "/a/c", it has the same device and inode and so keeps its id.
    const auto existing = std::find_if(records.cbegin(), records.cend(), [&](const LibrarySavedRoot& record) {
        const std::shared_ptr<LibraryFolderAccess> open = opened.value(record.id);
        return record.lastPath == standardizedPath
            || (open && open->device() == access->device() && open->inode() == access->inode());
    });
    const QUuid id = existing != records.cend() ? existing->id : QUuid::createUuid();
    const LibrarySavedRoot record {id, bookmark, standardizedPath};
    // Looked up again by id for a writable position. A renewed record is replaced where it stands,
    // so the order does not change.
    const auto sameId = std::find_if(records.begin(), records.end(), [&](const LibrarySavedRoot& other) { return other.id == id; });
    if (sameId != records.end())
        *sameId = record;
    else
        records.append(record);
    opened.insert(id, std::move(access));
    return id;
}

bool LibraryRootSet::remove(const QUuid& id)
{
    if (records.removeIf([&](const LibrarySavedRoot& record) { return record.id == id; }) == 0)
        return false;
    // Locations handed out earlier share ownership of the folder, so it stays open for them.
    opened.remove(id);
    return true;
}

bool LibraryRootSet::applyRestored(
    const LibrarySavedRoot& before, const LibrarySavedRoot& after, std::shared_ptr<LibraryFolderAccess> access)
{
    // The bookmark is compared as well as the id, because add() can renew a root under the same id
    // while its restoration runs; the late result must not overwrite that.
    const auto current = std::find_if(records.begin(), records.end(), [&](const LibrarySavedRoot& record) {
        return record.id == before.id && record.bookmark == before.bookmark;
    });
    if (current == records.end())
        return false;
    *current = after;
    // Without a folder the entry is dropped, which makes the root unavailable while its record
    // stays.
    if (access)
        opened.insert(before.id, std::move(access));
    else
        opened.remove(before.id);
    return after.lastPath != before.lastPath || after.bookmark != before.bookmark;
}

std::optional<LibraryLocation> LibraryRootSet::locate(const QUrl& url, bool isFolder) const
{
    QList<OpenRoot> candidates = openRoots();
    // Of nested roots "/a" and "/a/b", the longer path is tried first, so "/a/b/c.txt" is answered
    // by "/a/b".
    std::stable_sort(candidates.begin(), candidates.end(), [](const OpenRoot& first, const OpenRoot& second) {
        return first.second->path().size() > second.second->path().size();
    });
    for (const OpenRoot& candidate : std::as_const(candidates)) {
        // An Error from one root moves on to the next candidate, so an outer root may still
        // answer.
        try {
            return LibraryLocation {candidate.second, resolveInside(url, *candidate.second, isFolder)};
        } catch (const Kestrine::Error&) {
        }
    }
    return std::nullopt;
}

}
