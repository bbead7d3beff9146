#pragma once

#include "Norvelia/Library/LibraryFolderAccess.h"
#include "Norvelia/Library/LibraryLocation.h"
#include "Norvelia/Library/LibraryRoot.h"
#include "Norvelia/Library/LibrarySavedRoot.h"

#include <QHash>
#include <QList>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>

namespace Norvelia {

// The roots of a library: the saved records in the author's order, and the folder opened for each root that
// is open. A root keeps its id when its record is renewed, and the deepest open root answers for a path
// inside nested roots. Main thread only; the opened folders it hands out may go to any thread.
class LibraryRootSet {
public:
    using OpenRoot = std::pair<QUuid, std::shared_ptr<LibraryFolderAccess>>;

    explicit LibraryRootSet(QList<LibrarySavedRoot> saved = {});

    const QList<LibrarySavedRoot>& saved() const { return records; }
    // The opened folder of the root; none while the root is unavailable or unknown.
    std::shared_ptr<LibraryFolderAccess> access(const QUuid& id) const { return opened.value(id); }
    // One root per record, in the author's order.
    QList<LibraryRoot> roots() const;
    // The open roots in the author's order.
    QList<OpenRoot> openRoots() const;

    // Records the folder opened from the bookmark as a root: it renews the root it already is (same
    // standardised path, or the same folder while that root is open), or else comes last as a new root.
    // Answers the root's id.
    QUuid add(const QByteArray& bookmark, std::shared_ptr<LibraryFolderAccess> access);
    // False when no root has the id.
    bool remove(const QUuid& id);
    // Takes what a restoration made of the record `before` (the renewed record, and the folder opened or
    // none), unless that root was removed or given another bookmark meanwhile. Answers whether the stored
    // record changed.
    bool applyRestored(
        const LibrarySavedRoot& before, const LibrarySavedRoot& after, std::shared_ptr<LibraryFolderAccess> access);

    // The open root that holds the folder or file (a folder may be the root itself, a file lies strictly
    // below it), deepest root first, with the checked path; none when no open root reaches it through
    // eligible folders.
    std::optional<LibraryLocation> locate(const QUrl& url, bool isFolder) const;

private:
    QList<LibrarySavedRoot> records;
    QHash<QUuid, std::shared_ptr<LibraryFolderAccess>> opened;
};

}
