/*
 * Keeps open folders, listings and the selection in step while the model's nodes are replaced.
 * What must outlast a node is kept apart from it: the open folders by key, a wish to reveal the
 * active file, and a generation number that dates each listing. rebuildRoots puts in closed roots,
 * and showLibraryTree then opens them again from the stored keys. Opening a folder starts its
 * listing, and the completion fills in the children, opens the known folders among them and
 * carries a waiting reveal further down.
 */
#include "Norvelia/Library/SidebarTree.h"

#include "Norvelia/Document/DocumentModeStore.h"
#include "Norvelia/Library/LibraryTasks.h"
#include "Norvelia/Library/LocalFolderLibrary.h"
#include "Norvelia/Library/SidebarModel.h"
#include "Norvelia/Library/SidebarOutlineView.h"

#include <QLineEdit>
#include <QScopedValueRollback>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

// The number of components of a standardised path.
qsizetype pathDepth(const QString& path)
{
    // The root / has one slash but no components; counted plainly it would tie with /home.
    return path == u"/"_s ? 0 : path.count(u'/');
}

}

SidebarTree::SidebarTree(LocalFolderLibrary& library, SidebarModel& model, SidebarOutlineView& outline,
    const QLineEdit& searchField, const QString& activeFile, QObject* parent)
    : QObject(parent)
    , library(library)
    , model(model)
    , outline(outline)
    , searchField(searchField)
    , activeFile(activeFile)
{
    // These signals come for the author's clicks and for calls of expand() alike, so the handlers
    // must tell the cases apart.
    connect(&outline, &QTreeView::expanded, this, &SidebarTree::itemExpanded);
    connect(&outline, &QTreeView::collapsed, this, &SidebarTree::itemCollapsed);
}

QString SidebarTree::query() const
{
    return searchField.text().trimmed();
}

void SidebarTree::rebuildRoots()
{
    // Listings begun before this point now carry an older number, and their results are dropped.
    ++generation;
    QSet<QUuid> knownBefore;
    QSet<QUuid> availableBefore;
    for (const std::unique_ptr<SidebarItem>& root : model.roots()) {
        knownBefore.insert(root->rootID());
        if (root->path())
            availableBefore.insert(root->rootID());
    }
    // The selection must be read before the model is reset, as the reset clears it. If it stood on
    // the active file, the file is to be found again among the new nodes.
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
    // When there were no roots before, the first one starts open.
    if (knownBefore.isEmpty() && !roots.empty())
        expanded.insert(roots.front()->key());
    {
        // Resetting may make the view signal changes of its own; the guard keeps the handlers from
        // storing them as the author's choices.
        const QScopedValueRollback guard(rebuilding, true);
        model.setRoots(std::move(roots));
    }
}

void SidebarTree::showLibraryTree()
{
    {
        const QScopedValueRollback guard(rebuilding, true);
        model.showTree();
    }
    std::vector<SidebarItem*> roots;
    for (const std::unique_ptr<SidebarItem>& root : model.roots())
        roots.push_back(root.get());
    // Folders are opened before the file is sought, because selectActiveFileRow looks only at rows
    // the view has laid out.
    restoreExpandedItems(roots);
    if (pendingReveal)
        revealActiveFile();
    else
        selectActiveFileRow();
}

void SidebarTree::clearForResults()
{
    const QScopedValueRollback guard(rebuilding, true);
    // Leaves an empty hit list showing; the tree's nodes stay in the model for showLibraryTree.
    model.showResults({});
}

void SidebarTree::restoreExpandedItems(const std::vector<SidebarItem*>& items)
{
    std::vector<SidebarItem*> work = items;
    while (!work.empty()) {
        SidebarItem* item = work.back();
        work.pop_back();
        // A folder still being listed has only its loading row, which ends the walk here;
        // showLoadedChildren takes it up again when the entries arrive.
        if (!item->isExpandable() || !expanded.contains(item->key()))
            continue;
        expand(*item);
        // expand() may already have started the listing through itemExpanded, but it signals
        // nothing for a folder that is open, so the call is needed; a second call does nothing.
        loadChildren(*item);
        for (const std::unique_ptr<SidebarItem>& child : item->children())
            work.push_back(child.get());
    }
}

void SidebarTree::loadChildren(SidebarItem& item)
{
    if (!item.needsLoad || !item.path())
        return;
    // Cleared before the listing starts, so that repeated calls start it once.
    item.needsLoad = false;
    item.loading = library.children(QUrl::fromLocalFile(*item.path()), item.rootID());
    const quint64 startedIn = generation;
    // The completion belongs to the node: it is never called once the node is gone.
    LibraryTasks::whenFinished(item.loading, item.listingContext(),
        [this, &item, startedIn](const QFuture<QList<LibraryEntry>>& finished) {
            const LibraryOutcome<QList<LibraryEntry>> outcome = LibraryOutcome<QList<LibraryEntry>>::of(finished);
            // A listing begun in generation 4 is dropped when a rebuild has since made it 5.
            if (outcome.isCancelled() || generation != startedIn)
                return;
            SidebarItems children;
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

void SidebarTree::showLoadedChildren(SidebarItem& item, SidebarItems children)
{
    {
        const QScopedValueRollback guard(rebuilding, true);
        // This frees the folder's former children, so pointers to them must not be used past this
        // line.
        model.replaceChildren(item, std::move(children));
    }
    // Stored only, the children show when the folder next opens or the tree comes back.
    if (queryStands() || !isExpanded(item))
        return;
    std::vector<SidebarItem*> shown;
    for (const std::unique_ptr<SidebarItem>& child : item.children())
        shown.push_back(child.get());
    // Opening goes down a level with each listing: the root's entries open a, and a's entries then
    // open a/b if its key is stored.
    restoreExpandedItems(shown);
    if (pendingReveal)
        revealActiveFile();
}

void SidebarTree::itemExpanded(const QModelIndex& index)
{
    SidebarItem* item = SidebarModel::itemOf(index);
    // Nothing is stored while a query stands, so the tree later comes back as the author left it.
    if (rebuilding || queryStands() || !item)
        return;
    expanded.insert(item->key());
    loadChildren(*item);
}

void SidebarTree::itemCollapsed(const QModelIndex& index)
{
    const SidebarItem* item = SidebarModel::itemOf(index);
    if (rebuilding || queryStands() || !item)
        return;
    // Only this folder's key goes; those of folders below it stay, and they open again with it.
    expanded.remove(item->key());
    // Otherwise the next listing to finish could open the folder the author has just closed.
    pendingReveal = false;
}

void SidebarTree::expand(const SidebarItem& item)
{
    const QModelIndex index = model.indexOf(&item);
    if (index.isValid() && !outline.isExpanded(index))
        outline.expand(index);
}

bool SidebarTree::isExpanded(const SidebarItem& item) const
{
    const QModelIndex index = model.indexOf(&item);
    return index.isValid() && outline.isExpanded(index);
}

SidebarItem* SidebarTree::selectedItem() const
{
    const QModelIndexList selected = outline.selectionModel()->selectedRows();
    return selected.isEmpty() ? nullptr : SidebarModel::itemOf(selected.first());
}

void SidebarTree::followActiveFile()
{
    if (activeFile.isEmpty()) {
        pendingReveal = false;
        outline.clearSelection();
    } else {
        pendingReveal = true;
    }
    // During a search just the hits can be selected; the reveal stays pending until the tree
    // returns.
    if (queryStands())
        selectActiveFileRow();
    else
        revealActiveFile();
}

bool SidebarTree::liesOnWayToActiveFile(const std::optional<QString>& path) const
{
    if (!path || activeFile.isEmpty())
        return false;
    const QString standardized = DocumentModeStore::standardizedPath(*path);
    // The root / needs its own case, since the test below would look for a second slash right
    // after it.
    if (standardized == u"/"_s || standardized == activeFile)
        return true;
    // The next character must be a slash, so /d/a does not lead to /d/ab/x while /d/ab does. Equal
    // paths were answered above, so the file's path is longer here and the position exists.
    return activeFile.startsWith(standardized) && activeFile.at(standardized.size()) == u'/';
}

void SidebarTree::revealActiveFile()
{
    if (!pendingReveal || queryStands() || activeFile.isEmpty())
        return;
    // With nested roots the innermost one leads to the file; among equals, the first.
    SidebarItem* current = nullptr;
    // Starts below zero so that the root /, of depth 0, can be chosen.
    qsizetype currentDepth = -1;
    for (const std::unique_ptr<SidebarItem>& root : model.roots()) {
        if (!liesOnWayToActiveFile(root->path()))
            continue;
        const qsizetype depth = pathDepth(DocumentModeStore::standardizedPath(*root->path()));
        if (depth > currentDepth) {
            current = root.get();
            currentDepth = depth;
        }
    }
    // The file lies under no root with a path, so no later listing could reach it and the reveal
    // is given up.
    if (!current) {
        pendingReveal = false;
        outline.clearSelection();
        return;
    }
    // Goes down one level a pass as long as the children are already listed. An early return
    // leaves pendingReveal set, and the call made after the listing starts again from the root.
    while (current->isExpandable()) {
        expand(*current);
        loadChildren(*current);
        const auto& children = current->children();
        const auto next = std::find_if(children.begin(), children.end(),
            [this](const std::unique_ptr<SidebarItem>& child) { return liesOnWayToActiveFile(child->path()); });
        // The folder is still being listed, shows a message, or no longer holds the file: its listing
        // (or the next rebuild) takes the reveal further.
        if (next == children.end())
            return;
        current = next->get();
    }
    selectActiveFileRow();
    pendingReveal = false;
}

void SidebarTree::selectActiveFileRow()
{
    if (activeFile.isEmpty())
        return;
    // indexBelow passes over the children of closed folders, so a file inside one is not found and
    // the selection is cleared. An empty model gives an invalid first index and ends the loop at
    // once.
    for (QModelIndex index = model.index(0, 0); index.isValid(); index = outline.indexBelow(index)) {
        const SidebarItem* item = SidebarModel::itemOf(index);
        if (item->kind() == SidebarItem::Kind::file && item->path()
            && DocumentModeStore::standardizedPath(*item->path()) == activeFile) {
            selectRow(index);
            return;
        }
    }
    outline.clearSelection();
}

void SidebarTree::selectRow(const QModelIndex& index)
{
    outline.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    outline.scrollTo(index);
}

void SidebarTree::toggle(const SidebarItem& item)
{
    // A node that is not shown gives an invalid index, which the view ignores. Otherwise the
    // view's signal stores the new state, so it need not be done here.
    const QModelIndex index = model.indexOf(&item);
    if (outline.isExpanded(index))
        outline.collapse(index);
    else
        outline.expand(index);
}

}
