#pragma once

#include "Norvelia/Library/LibraryEntry.h"
#include "Norvelia/Library/LibraryFolderAccess.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <sys/stat.h>

namespace Norvelia {

// The reading side of the library that runs on its workers: listing one folder, walking a root into its
// catalog of manuscript files, and matching names against a query. All of it is synchronous, keeps no
// state and may run on any thread; a task that is cancelled ends by throwing LibraryCancellation.

// Answers true once the task that runs the work was cancelled.
using CancellationCheck = std::function<bool()>;

// Thrown when a task sees that it was cancelled; it carries no text.
struct LibraryCancellation { };

// One eligible item of a listed folder, with what a walk needs to go into a folder: its name as stored and
// its status (a file's status is not read).
struct ListedItem {
    LibraryEntry entry;
    QByteArray name;
    struct stat status {};
};

// One manuscript file of a catalog, with its name folded for matching.
struct CatalogEntry {
    LibraryEntry entry;
    QString foldedName;
};
using Catalog = QList<CatalogEntry>;

// The eligible children of the open folder `folder` at `folderPath`, unsorted: names beginning with "." are
// passed over, every other folder is examined without following symbolic links and classified against the
// root's device, a regular file by its name; a child that cannot be examined or classified is left out
// silently. Cancellation is checked once per child. Throws Error::posix when the folder cannot be read.
QList<ListedItem> listFolder(int folder, const QString& folderPath, const QUuid& rootID,
    const LibraryFolderAccess& access, const CancellationCheck& isCancelled);

// Every manuscript file below the root, depth first. A root path that no longer holds a directory of the
// root's device gives an empty catalog; another folder at the root's path (other inode) throws LibraryError
// unavailable; a root that cannot be examined or read throws Error::posix. Folders below the root that
// cannot be opened or read are skipped, and a folder reached twice is read once.
Catalog buildCatalog(const LibraryFolderAccess& access, const QUuid& rootID, const CancellationCheck& isCancelled);

// The form in which names and queries are matched: letter case and diacritics folded away.
QString foldedForMatching(QStringView text);

// The files of the catalogs whose names contain the query (case and diacritics ignored), each path once
// (the first catalog that holds it wins), in entry order. The query must already be trimmed.
QList<LibraryEntry> matchCatalogs(const QList<Catalog>& catalogs, const QString& query, const CancellationCheck& isCancelled);

}
