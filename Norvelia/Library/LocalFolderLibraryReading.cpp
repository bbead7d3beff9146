/*
 * Answers searches and folder listings as futures, moving each between the main thread and the
 * pool. A search waits for a running restoration, gathers one catalog for each open root, awaits
 * them in turn, then matches names on the pool and delivers the entries. A listing waits only if
 * its root is not open, then walks and reads the folder on the pool. The lambdas of a request
 * share its run object, which lives as long as one of them does. Each continuation first checks
 * whether the request is over, since the caller may have cancelled it between two steps.
 */
#include "Norvelia/Library/LocalFolderLibrary.h"

#include "Norvelia/Library/InsideWalk.h"
#include "Norvelia/Library/LibraryError.h"
#include "Norvelia/Library/LibraryPaths.h"
#include "Norvelia/Library/LibraryTasks.h"
#include "Norvelia/Library/LocalFolderLibraryRestoration.h"
#include "Norvelia/Platform/FolderWatcher.h"

#include <QFileInfo>

namespace Norvelia {

// One search, completed step by step on the main thread.
struct LocalFolderLibrary::SearchRun {
    LibraryRequest<QList<LibraryEntry>> request;
    QString query;
    // The indexVersion at which the catalogs were gathered; the result counts only while it is
    // still the current one.
    quint64 startVersion = 0;
    // One catalog for each root open at the start, finished or still being walked.
    QList<std::pair<QUuid, QFuture<Catalog>>> pending;
    // Index into pending of the catalog awaited now; at pending.size() all have ended.
    qsizetype next = 0;
    QList<Catalog> found;
    // The error of the last catalog that failed.
    std::optional<Kestrine::Error> failure;
    // Not started until matchNames, so cancelling it earlier stops nothing.
    QFuture<QList<LibraryEntry>> matching;
};

// One listing of a folder, completed step by step on the main thread.
struct LocalFolderLibrary::ListingRun {
    // What the pool hands back: the listed folder as the walk rebuilt it, the root it was reached from,
    // and the sorted entries.
    struct Listing {
        // Compared with the root's path when the listing returns, to notice a root opened
        // elsewhere meanwhile.
        QString rootPath;
        QString folderPath;
        QList<LibraryEntry> entries;
    };

    LibraryRequest<QList<LibraryEntry>> request;
    QUrl folder;
    QUuid rootID;
    QFuture<Listing> work;
};

void LocalFolderLibrary::afterRestoration(bool shouldWait, const std::function<void()>& step)
{
    if (shouldWait && isRestoring())
        LibraryTasks::whenFinished(restoration->ended(), this, [step](const QFuture<void>&) { step(); });
    else
        step();
}

QFuture<QList<LibraryEntry>> LocalFolderLibrary::search(const QString& query)
{
    const auto run = std::make_shared<SearchRun>();
    run->query = query.trimmed();
    const QFuture<QList<LibraryEntry>> result = run->request.future();
    // Answered before any waiting, so a blank query succeeds even while no root is open.
    if (run->query.isEmpty()) {
        run->request.succeed({});
        return result;
    }
    // Only the matching is cancelled. The catalogs are shared with other searches and stay for the
    // next one.
    run->request.whenCancelled(this, [run] { run->matching.cancel(); });
    afterRestoration(true, [this, run] { collectCatalogs(run); });
    return result;
}

void LocalFolderLibrary::collectCatalogs(const std::shared_ptr<SearchRun>& run)
{
    if (run->request.isOver())
        return;
    // In fallback mode changes can go unseen, so catalogs expire after a while. They are dropped
    // without being cancelled and without a new version, so another search still waiting for them
    // finishes normally.
    if (lastFallbackSearch && services.uptime() - *lastFallbackSearch > services.fallbackCatalogLifetime) {
        catalogs.clear();
        lastFallbackSearch.reset();
    }
    run->startVersion = indexVersion;
    for (const LibraryRootSet::OpenRoot& root : rootSet.openRoots()) {
        auto catalog = catalogs.constFind(root.first);
        // A catalog still being walked is reused like a finished one: two searches in quick
        // succession share one walk of each root.
        if (catalog == catalogs.cend()) {
            catalog = catalogs.insert(root.first,
                LibraryTasks::start<Catalog>(pool, LibraryTasks::utilityPriority,
                    [root](const CancellationCheck& isCancelled) {
                        return buildCatalog(*root.second, root.first, isCancelled);
                    }));
        }
        run->pending.append({root.first, *catalog});
    }
    // Roots are saved but none is open. Without saved roots the search goes on and matches over no
    // catalogs.
    if (run->pending.isEmpty() && !rootSet.saved().isEmpty()) {
        run->request.fail(LibraryError(LibraryError::Case::unavailable));
        return;
    }
    awaitNextCatalog(run);
}

void LocalFolderLibrary::awaitNextCatalog(const std::shared_ptr<SearchRun>& run)
{
    // The walks were all started beforehand, so waiting for them one after another does not make
    // them run one after another.
    if (run->next == run->pending.size()) {
        matchNames(run);
        return;
    }
    const std::pair<QUuid, QFuture<Catalog>>& waited = run->pending.at(run->next);
    const QUuid rootID = waited.first;
    LibraryTasks::whenFinished(waited.second, this, [this, run, rootID](const QFuture<Catalog>& finished) {
        if (run->request.isOver())
            return;
        const LibraryOutcome<Catalog> outcome = LibraryOutcome<Catalog>::of(finished);
        // Only a refresh cancels catalogs, and a search that overlaps a refresh has no result.
        if (outcome.isCancelled()) {
            run->request.cancel();
            return;
        }
        if (outcome.value) {
            run->found.append(*outcome.value);
        } else {
            // The next search walks this root again, unless a refresh already replaced its catalog.
            if (indexVersion == run->startVersion)
                catalogs.remove(rootID);
            // A failed root does not stop the search; its error counts only if no catalog was
            // found at all.
            run->failure = outcome.error;
        }
        ++run->next;
        awaitNextCatalog(run);
    });
}

void LocalFolderLibrary::matchNames(const std::shared_ptr<SearchRun>& run)
{
    // With three roots and one failure, found holds two catalogs and the search answers from
    // those. With three failures it is empty, and the error of the last one goes to the caller.
    if (run->found.isEmpty() && run->failure) {
        run->request.fail(*run->failure);
        return;
    }
    // The task gets copies of the catalogs and the query, so it shares no state with the main
    // thread.
    run->matching = LibraryTasks::start<QList<LibraryEntry>>(pool, LibraryTasks::userInitiatedPriority,
        [catalogs = run->found, query = run->query](const CancellationCheck& isCancelled) {
            return matchCatalogs(catalogs, query, isCancelled);
        });
    LibraryTasks::whenFinished(run->matching, this, [this, run](const QFuture<QList<LibraryEntry>>& finished) {
        if (run->request.isOver())
            return;
        LibraryOutcome<QList<LibraryEntry>> outcome = LibraryOutcome<QList<LibraryEntry>>::of(finished);
        if (outcome.error)
            run->request.fail(*outcome.error);
        else if (!outcome.value || indexVersion != run->startVersion)
            run->request.cancel();
        else
            finishSearch(run, std::move(*outcome.value));
    });
}

void LocalFolderLibrary::finishSearch(const std::shared_ptr<SearchRun>& run, QList<LibraryEntry> entries)
{
    // Watching single folders, the library sees changes only in the folders it watches: it watches where
    // the author is looking, and lets its catalogs expire.
    if (folderWatcher && folderWatcher->isFallbackMode()) {
        // The number is capped by the watcher's limit and by the size of the list, since first()
        // must not be asked for more entries than there are. The folder holding each hit is
        // watched, not the file.
        for (const LibraryEntry& entry : entries.first(std::min(entries.size(), FolderWatcher::maximumSources)))
            folderWatcher->watch(QFileInfo(entry.path).path(), false);
        // The lifetime checked in collectCatalogs counts from here.
        lastFallbackSearch = services.uptime();
    }
    run->request.succeed(std::move(entries));
}

QFuture<QList<LibraryEntry>> LocalFolderLibrary::children(const QUrl& folder, const QUuid& rootID)
{
    const auto run = std::make_shared<ListingRun>();
    run->folder = folder;
    run->rootID = rootID;
    const QFuture<QList<LibraryEntry>> result = run->request.future();
    run->request.whenCancelled(this, [run] { run->work.cancel(); });
    // An open root is listed at once, even during a restoration; only a closed one waits, because
    // the pass may open it.
    afterRestoration(!rootSet.access(rootID), [this, run] { startListing(run); });
    return result;
}

void LocalFolderLibrary::startListing(const std::shared_ptr<ListingRun>& run)
{
    if (run->request.isOver())
        return;
    // Asked again here, since the wait may have opened the root or it may have been removed.
    const std::shared_ptr<LibraryFolderAccess> access = rootSet.access(run->rootID);
    if (!access) {
        run->request.fail(LibraryError(LibraryError::Case::unavailable));
        return;
    }
    using Listing = ListingRun::Listing;
    // The captured access keeps the root's folder object alive even if the root is removed while
    // the task runs.
    run->work = LibraryTasks::start<Listing>(pool, LibraryTasks::userInitiatedPriority,
        [access, folder = run->folder, rootID = run->rootID](const CancellationCheck& isCancelled) {
            const std::optional<QStringList> components = relativeComponents(folder, access->path());
            if (!components)
                throw LibraryError(LibraryError::Case::outsideRoot);
            // The listed item stays in scope until the reading is done, because listFolder gets
            // only a plain pointer to its folder.
            const InsideItem listed = walkInside(*components, *access, true);
            Listing listing {access->path(), listed.path, {}};
            for (ListedItem& item : listFolder(listed.folder.get(), listed.path, rootID, *access, isCancelled))
                listing.entries.append(std::move(item.entry));
            sortLibraryEntries(listing.entries);
            return listing;
        });
    LibraryTasks::whenFinished(run->work, this, [this, run](const QFuture<Listing>& finished) {
        if (run->request.isOver())
            return;
        LibraryOutcome<Listing> outcome = LibraryOutcome<Listing>::of(finished);
        if (outcome.error) {
            run->request.fail(*outcome.error);
            return;
        }
        const std::shared_ptr<LibraryFolderAccess> current = rootSet.access(run->rootID);
        // If the root was opened at /b/Texts instead of /a/Texts meanwhile, the entries carry old
        // paths and are dropped. A root reopened at the same path still gets its listing.
        if (!outcome.value || !current || current->path() != outcome.value->rootPath) {
            run->request.cancel();
            return;
        }
        // A folder that was shown is watched from now on, under the path the walk rebuilt and not
        // the URL asked for.
        if (folderWatcher)
            folderWatcher->watch(outcome.value->folderPath, true);
        run->request.succeed(std::move(outcome.value->entries));
    });
}

}
