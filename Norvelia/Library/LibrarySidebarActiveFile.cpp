/*
 * Keeps the outline's selection on the window's file and answers the activation of rows. A new
 * path is stored in standardised form and marks a reveal as pending; the reveal then walks from
 * the deepest matching root down towards the file, opening folders and asking for their listings.
 * Where a listing is not in yet, the walk stops with the mark still set, and a later call starts
 * again from the root. While a query stands, no folder is opened and just the rows on show are
 * searched.
 */
#include "Norvelia/Library/LibrarySidebar.h"

#include "Norvelia/Document/DocumentModeStore.h"
#include "Norvelia/Library/SidebarModel.h"
#include "Norvelia/Library/SidebarOutlineView.h"

using namespace Qt::StringLiterals;

// The window's file in the library sidebar, and what activating a row does.

namespace Norvelia {

namespace {

// The number of components of a standardised path.
qsizetype pathDepth(const QString& path)
{
    // The root directory counts as 0, though its path holds one slash: /a is 1 and /a/b is 2, so a
    // root at / loses to one at /a instead of tying with it.
    return path == u"/"_s ? 0 : path.count(u'/');
}

}

void LibrarySidebar::setActiveFile(const QString& filePath, bool force)
{
    const QString standardized = filePath.isEmpty() ? QString() : DocumentModeStore::standardizedPath(filePath);
    if (!force && standardized == activeFile)
        return;
    activeFile = standardized;
    if (activeFile.isEmpty()) {
        pendingReveal = false;
        outlineView->clearSelection();
    } else {
        pendingReveal = true;
    }
    // While a query stands the reveal stays pending, so the folders can open once the tree is
    // back.
    if (queryStands())
        selectActiveFileRow();
    else
        revealActiveFile();
}

bool LibrarySidebar::liesOnWayToActiveFile(const std::optional<QString>& path) const
{
    if (!path || activeFile.isEmpty())
        return false;
    const QString standardized = DocumentModeStore::standardizedPath(*path);
    if (standardized == u"/"_s || standardized == activeFile)
        return true;
    // The slash test keeps siblings apart: /a/b leads to /a/b/c.txt but not to /a/bc.txt. Reading
    // that position is in range, since the two paths differ and one begins with the other.
    return activeFile.startsWith(standardized) && activeFile.at(standardized.size()) == u'/';
}

void LibrarySidebar::revealActiveFile()
{
    if (!pendingReveal || queryStands() || activeFile.isEmpty())
        return;
    // With nested roots the innermost one leads to the file; among equals, the first.
    SidebarItem* current = nullptr;
    qsizetype currentDepth = -1;
    for (const std::unique_ptr<SidebarItem>& root : model->roots()) {
        if (!liesOnWayToActiveFile(root->path()))
            continue;
        const qsizetype depth = pathDepth(DocumentModeStore::standardizedPath(*root->path()));
        if (depth > currentDepth) {
            current = root.get();
            currentDepth = depth;
        }
    }
    if (!current) {
        pendingReveal = false;
        outlineView->clearSelection();
        return;
    }
    while (current->isExpandable()) {
        // Repeated passes start no second listing, because loadChildren() returns unless the item
        // still needs one.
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

void LibrarySidebar::selectActiveFileRow()
{
    if (activeFile.isEmpty())
        return;
    // Walks the rows on show from the top, so a file inside a closed folder is not found and the
    // selection is cleared.
    for (QModelIndex index = model->index(0, 0); index.isValid(); index = outlineView->indexBelow(index)) {
        const SidebarItem* item = SidebarModel::itemOf(index);
        if (item->kind() == SidebarItem::Kind::file && item->path()
            && DocumentModeStore::standardizedPath(*item->path()) == activeFile) {
            selectRow(index);
            return;
        }
    }
    outlineView->clearSelection();
}

void LibrarySidebar::selectRow(const QModelIndex& index)
{
    outlineView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    outlineView->scrollTo(index);
}

void LibrarySidebar::activateItem(SidebarItem& item)
{
    if (item.kind() == SidebarItem::Kind::file) {
        if (item.path())
            emit onOpenFile(*item.path());
        return;
    }
    if (!item.isExpandable())
        return;
    const QModelIndex index = model->indexOf(&item);
    if (outlineView->isExpanded(index))
        outlineView->collapse(index);
    else
        outlineView->expand(index);
}

void LibrarySidebar::activateSelection()
{
    if (SidebarItem* item = selectedItem())
        activateItem(*item);
}

}
