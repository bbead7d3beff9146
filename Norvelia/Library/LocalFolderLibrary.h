#pragma once

#include "Norvelia/Library/LibraryBookmarks.h"
#include "Norvelia/Library/LibraryCatalog.h"
#include "Norvelia/Library/LibraryEntry.h"
#include "Norvelia/Library/LibraryFolderAccess.h"
#include "Norvelia/Library/LibraryLocation.h"
#include "Norvelia/Library/LibraryRoot.h"
#include "Norvelia/Library/LibraryRootSet.h"
#include "Norvelia/Library/LibrarySavedRoot.h"
#include "Norvelia/Library/LibraryServices.h"
#include "Norvelia/Platform/Settings.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Norvelia {

class FolderWatcher;

// The author's manuscript folders (the roots), kept across runs as bookmarks in the settings. For every
// root whose bookmark leads to a folder that passes validation it holds one LibraryFolderAccess; a root
// without one is unavailable and shows its last known title. Every path below a root is reached only by
// the checked walk of InsideWalk.h, which accepts plain local folders and manuscript files of the root's
// own volume and nothing else.
//
// It lists single folders and searches the names of all manuscript files below its roots (over catalogs
// walked once per root and kept until the next refresh), and watches its open roots for changes made by
// other programs. Finding the folders again (restoreAccess), the walks, the listings and the matching run
// on the library's own pool; their results come back to the main thread, where every member is called.
// The program makes one over the user's settings and the system's bookmarks, watching changes, and hands it
// to its windows.
class LocalFolderLibrary : public QObject {
    Q_OBJECT

public:
    using Saved = LibrarySavedRoot;

    // Reads the saved roots (none when the stored data does not decode; the data then stays as it is
    // until the next persist) and starts finding their folders again. With `observeChanges` it watches its
    // open roots and finds its folders again whenever the application becomes active.
    LocalFolderLibrary(Settings defaults, LibraryBookmarks bookmarks, bool observeChanges,
        LibraryServices services = {}, QObject* parent = nullptr);
    ~LocalFolderLibrary() override;

    // One root per saved record, in the author's order.
    QList<LibraryRoot> roots() const;
    const QList<Saved>& savedRoots() const { return rootSet.saved(); }

    // Adds the folder as a root, or renews the root it already is (same standardised path, or the same
    // folder while that root is open), and answers the root's id. Throws LibraryError, Error::posix or the
    // bookmarks' error; nothing changes then.
    QUuid addRoot(const QUrl& folder);
    void removeRoot(const QUuid& id);

    // Starts finding the folders of all roots again in the background; only the latest call takes effect.
    // Ends in a refresh.
    void restoreAccess();
    // Drops the catalogs, renews the watcher when the open roots changed (in path or in the folder opened
    // there) or the watcher reported a root change, and emits changed().
    void refresh();
    void persist() const;

    // The open root that holds the folder (the root itself included), deepest root first, with the checked
    // path of the folder; none when no open root reaches it through eligible folders.
    std::optional<LibraryLocation> folderAccessForFolder(const QUrl& folder) const;
    // The open root that holds the manuscript file (strictly below the root), with the file's checked path.
    std::optional<LibraryLocation> folderAccessForFile(const QUrl& file) const;

    // The manuscript files of all open roots whose names contain the trimmed query (case and diacritics
    // ignored), each path once, in entry order. A blank query gives an empty list at once. The future
    // fails with LibraryError unavailable when roots are saved but none is open, or with the error of the
    // catalogs when every one failed; it ends cancelled when the caller cancels it or the library refreshed
    // meanwhile.
    QFuture<QList<LibraryEntry>> search(const QString& query);
    // The folders and manuscript files directly inside a folder of a root, in entry order. Fails with
    // LibraryError unavailable when the root is not open, with the walk's errors or the reading error; ends
    // cancelled when the caller cancels it or the root was removed or opened elsewhere meanwhile.
    QFuture<QList<LibraryEntry>> children(const QUrl& folder, const QUuid& rootID);

    // The watcher of the open roots; none while no root is open or changes are not observed.
    FolderWatcher* watcher() const { return folderWatcher.get(); }
    // True while a restoration started by restoreAccess() has not ended.
    bool isRestoring() const;

signals:
    // At the end of every refresh: the roots, their content or their availability may have changed.
    void changed();

private:
    class Restoration;
    struct SearchRun;
    struct ListingRun;

    // An open root as a watcher was built for it: the path, and the folder there by device and inode.
    struct WatchedRoot {
        QString path;
        dev_t device = 0;
        ino_t inode = 0;

        bool operator==(const WatchedRoot& other) const = default;
    };

    // Sorted by path.
    QList<WatchedRoot> activeRoots() const;
    void applyRestoration(Restoration& finished);
    void watchFolderChanges();

    // Runs the step now, or, when asked to wait and a restoration runs, once it has ended.
    void afterRestoration(bool shouldWait, const std::function<void()>& step);
    void collectCatalogs(const std::shared_ptr<SearchRun>& run);
    void awaitNextCatalog(const std::shared_ptr<SearchRun>& run);
    void matchNames(const std::shared_ptr<SearchRun>& run);
    void finishSearch(const std::shared_ptr<SearchRun>& run, QList<LibraryEntry> entries);
    void startListing(const std::shared_ptr<ListingRun>& run);

    QThreadPool pool;
    const Settings defaults;
    const LibraryBookmarks bookmarks;
    const bool observeChanges;
    const LibraryServices services;
    LibraryRootSet rootSet;
    QHash<QUuid, QFuture<Catalog>> catalogs;
    quint64 indexVersion = 0;
    std::optional<std::chrono::milliseconds> lastFallbackSearch;
    Restoration* restoration = nullptr;
    std::unique_ptr<FolderWatcher> folderWatcher;
    QList<WatchedRoot> watchedRoots;
    // The watcher reported that a root may have moved: the next refresh makes a new one.
    bool wantsNewWatcher = false;
};

}
