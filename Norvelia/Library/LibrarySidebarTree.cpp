/*
 * Builds the rows of the tree and keeps the folders the author opened across rebuilds. A library
 * change replaces the root items, then the open folders are restored from the set of expanded
 * keys, asking the library for listings still needed. Listings arrive later, and each arrival in
 * an open folder carries the restoring and a waiting reveal further down. The generation counter,
 * raised by every rebuild, tells late listings that their tree is gone, and the rebuilding flag
 * keeps model changes from being taken for the author opening or closing folders.
 */
#include "Norvelia/Library/LibrarySidebar.h"

#include "Norvelia/Document/DocumentModeStore.h"
#include "Norvelia/Library/LibraryTasks.h"
#include "Norvelia/Library/LocalFolderLibrary.h"
#include "Norvelia/Library/SidebarEmptyCard.h"
#include "Norvelia/Library/SidebarModel.h"
#include "Norvelia/Library/SidebarOutlineView.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QToolButton>

// The tree of the library sidebar: rebuilding the roots when the library changes, listing folders as
// they open, and remembering which folders the author keeps open.

namespace Norvelia {

void LibrarySidebar::rebuildRoots()
{
    ++generation;
    QSet<QUuid> knownBefore;
    QSet<QUuid> availableBefore;
    // A root may be known yet have no path; keeping the two sets apart lets a root that regains
    // its path count as newly available below.
    for (const std::unique_ptr<SidebarItem>& root : model->roots()) {
        knownBefore.insert(root->rootID());
        if (root->path())
            availableBefore.insert(root->rootID());
    }
    // If the file's row was selected, the new rows must be opened down to it again; a selection
    // elsewhere asks for no reveal here.
    if (!queryStands() && !activeFile.isEmpty()) {
        const SidebarItem* selected = selectedItem();
        if (selected && selected->kind() == SidebarItem::Kind::file && selected->path()
            && DocumentModeStore::standardizedPath(*selected->path()) == activeFile)
            pendingReveal = true;
    }

    SidebarItems roots;
    QSet<QUuid> rootIDs;
    for (const LibraryRoot& root : library.roots()) {
        roots.push_back(SidebarItem::makeRootItem(root));
        rootIDs.insert(root.id);
    }
    if (!activeFile.isEmpty()) {
        // A root that was added, or came back, and holds the window's file shows it.
        for (const std::unique_ptr<SidebarItem>& root : roots) {
            if (!availableBefore.contains(root->rootID()) && root->path() && liesOnWayToActiveFile(root->path())) {
                pendingReveal = true;
                break;
            }
        }
    }
    expanded.removeIf([&](const SidebarItem::Key& key) { return !rootIDs.contains(key.rootID); });
    // The first root opens by itself just when the sidebar goes from no roots to some; later
    // additions leave the set as it is.
    if (knownBefore.isEmpty() && !roots.empty())
        expanded.insert(roots.front()->key());
    {
        const QScopedValueRollback guard(rebuilding, true);
        model->setRoots(std::move(roots));
    }

    const bool isEmpty = !hasRoots();
    plus->setHidden(isEmpty);
    search->setHidden(isEmpty);
    // A hidden field must not keep text, or the outline would stay on search results with no field
    // to clear.
    if (isEmpty)
        search->clear();
    card->setVisible(isEmpty);
    layoutViews();

    if (queryStands())
        startSearch(true);
    else
        showLibraryTree();
}

void LibrarySidebar::showLibraryTree()
{
    cancelSearch();
    setStatus(std::nullopt);
    {
        const QScopedValueRollback guard(rebuilding, true);
        model->showTree();
    }
    std::vector<SidebarItem*> roots;
    for (const std::unique_ptr<SidebarItem>& root : model->roots())
        roots.push_back(root.get());
    // Folders open before the file is selected, since selectActiveFileRow() looks only at the rows
    // on show.
    restoreExpandedItems(roots);
    if (pendingReveal)
        revealActiveFile();
    else
        selectActiveFileRow();
}

void LibrarySidebar::restoreExpandedItems(const std::vector<SidebarItem*>& items)
{
    std::vector<SidebarItem*> work = items;
    while (!work.empty()) {
        SidebarItem* item = work.back();
        work.pop_back();
        if (!item->isExpandable() || !expanded.contains(item->key()))
            continue;
        expand(*item);
        loadChildren(*item);
        // A folder not listed yet adds no sub-folders here; its listing calls this method again.
        // With A and A/B in the set, A opens first and B once A's listing is in.
        for (const std::unique_ptr<SidebarItem>& child : item->children())
            work.push_back(child.get());
    }
}

void LibrarySidebar::loadChildren(SidebarItem& item)
{
    if (!item.needsLoad || !item.path())
        return;
    // Cleared before the request, so that opening the folder again while it is being listed starts
    // no second one.
    item.needsLoad = false;
    item.loading = library.children(QUrl::fromLocalFile(*item.path()), item.rootID());
    const quint64 startedIn = generation;
    // The completion belongs to the node: it is never called once the node is gone.
    LibraryTasks::whenFinished(item.loading, item.listingContext(),
        [this, &item, startedIn](const QFuture<QList<LibraryEntry>>& finished) {
            const LibraryOutcome<QList<LibraryEntry>> outcome = LibraryOutcome<QList<LibraryEntry>>::of(finished);
            if (outcome.isCancelled() || generation != startedIn)
                return;
            SidebarItems children;
            // A failed or empty listing becomes one message row, so the open folder still shows
            // why it holds no files.
            if (outcome.error) {
                children.push_back(SidebarItem::makeMessageItem(
                    QString::fromUtf16(SidebarItem::unreadableFolderTitle), item.rootID(), outcome.error->description()));
            } else if (outcome.value->isEmpty()) {
                children.push_back(SidebarItem::makeMessageItem(
                    QString::fromUtf16(SidebarItem::emptyFolderTitle), item.rootID(), std::nullopt));
            } else {
                children.reserve(size_t(outcome.value->size()));
                for (const LibraryEntry& entry : *outcome.value)
                    children.push_back(SidebarItem::makeEntryItem(entry, std::nullopt));
            }
            showLoadedChildren(item, std::move(children));
        });
}

void LibrarySidebar::showLoadedChildren(SidebarItem& item, SidebarItems children)
{
    {
        const QScopedValueRollback guard(rebuilding, true);
        model->replaceChildren(item, std::move(children));
    }
    // Stored only, the children show when the folder next opens or the tree comes back.
    if (queryStands() || !isExpanded(item))
        return;
    std::vector<SidebarItem*> shown;
    for (const std::unique_ptr<SidebarItem>& child : item.children())
        shown.push_back(child.get());
    restoreExpandedItems(shown);
    // Takes the waiting reveal further: for /a/b/c.txt under the root /a, the listing of /a opens
    // b, and that of b lets the file be selected.
    if (pendingReveal)
        revealActiveFile();
}

void LibrarySidebar::itemExpanded(const QModelIndex& index)
{
    SidebarItem* item = SidebarModel::itemOf(index);
    // Search results share the view, and opening a row among them must not change the folders
    // remembered for the tree.
    if (rebuilding || queryStands() || !item)
        return;
    expanded.insert(item->key());
    loadChildren(*item);
}

void LibrarySidebar::itemCollapsed(const QModelIndex& index)
{
    const SidebarItem* item = SidebarModel::itemOf(index);
    if (rebuilding || queryStands() || !item)
        return;
    expanded.remove(item->key());
    // Closing a folder gives up a waiting reveal, which could otherwise open it again when the
    // next listing arrives.
    pendingReveal = false;
}

void LibrarySidebar::expand(const SidebarItem& item)
{
    const QModelIndex index = model->indexOf(&item);
    if (index.isValid() && !outlineView->isExpanded(index))
        outlineView->expand(index);
}

bool LibrarySidebar::isExpanded(const SidebarItem& item) const
{
    const QModelIndex index = model->indexOf(&item);
    return index.isValid() && outlineView->isExpanded(index);
}

SidebarItem* LibrarySidebar::selectedItem() const
{
    const QModelIndexList selected = outlineView->selectionModel()->selectedRows();
    return selected.isEmpty() ? nullptr : SidebarModel::itemOf(selected.first());
}

}
