/*
 * Serves two lists of nodes to the view through Qt's item model interface, the tree and the flat
 * search hits, with one flag choosing the one shown. An index carries a raw pointer to its node,
 * so a node may go only inside a reset or a row removal that the view has been told of. Parent and
 * row are read from the node itself, which makes the numbering done when nodes are placed a
 * condition for correct indexes.
 */
#include "Norvelia/Library/SidebarModel.h"

using namespace Qt::StringLiterals;

namespace Norvelia {

SidebarModel::SidebarModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

void SidebarModel::setRoots(SidebarItems roots)
{
    beginResetModel();
    SidebarItem::placeAtTopLevel(roots);
    // The old nodes go only after the view has let go of them.
    std::swap(rootItems, roots);
    endResetModel();
}

void SidebarModel::showTree()
{
    beginResetModel();
    // The local list takes the old hits and frees them on return, once the reset has ended.
    SidebarItems results;
    std::swap(resultItems, results);
    isShowingResults = false;
    endResetModel();
}

void SidebarModel::showResults(SidebarItems results)
{
    beginResetModel();
    SidebarItem::placeAtTopLevel(results);
    std::swap(resultItems, results);
    isShowingResults = true;
    endResetModel();
}

bool SidebarModel::isShown(const SidebarItem& item) const
{
    // Climbs to the top-level node and compares it with the one in that row of the shown list. The
    // row alone would not do, since the first root and the first hit are both row 0.
    const SidebarItem* top = &item;
    while (top->parent())
        top = top->parent();
    const SidebarItems& list = topLevel();
    return top->row() < int(list.size()) && list[size_t(top->row())].get() == top;
}

void SidebarModel::replaceChildren(SidebarItem& folder, SidebarItems children)
{
    // The view has no rows for a folder of the hidden list, so announcing changes would be wrong.
    if (!isShown(folder)) {
        folder.setChildren(std::move(children));
        return;
    }
    const QModelIndex folderIndex = indexOf(&folder);
    // Removal and insertion are announced apart, and an empty range is not announced, as its last
    // row would be -1. Swapping one loading row for five entries removes rows 0 to 0, then inserts
    // rows 0 to 4.
    if (!folder.children().empty()) {
        beginRemoveRows(folderIndex, 0, int(folder.children().size()) - 1);
        folder.setChildren({});
        endRemoveRows();
    }
    if (!children.empty()) {
        beginInsertRows(folderIndex, 0, int(children.size()) - 1);
        folder.setChildren(std::move(children));
        endInsertRows();
    }
}

SidebarItem* SidebarModel::itemOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<SidebarItem*>(index.internalPointer()) : nullptr;
}

QModelIndex SidebarModel::indexOf(const SidebarItem* item) const
{
    if (!item || !isShown(*item))
        return {};
    return createIndex(item->row(), 0, const_cast<SidebarItem*>(item));
}

int SidebarModel::rowHeightOf(const SidebarItem& item)
{
    if (item.kind() == SidebarItem::Kind::root)
        return rootRowHeight;
    if (item.kind() == SidebarItem::Kind::file && item.detail())
        return hitRowHeight;
    return rowHeight;
}

QModelIndex SidebarModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    const SidebarItem* parentItem = itemOf(parent);
    const SidebarItems& list = parentItem ? parentItem->children() : topLevel();
    if (row >= int(list.size()))
        return {};
    return createIndex(row, 0, list[size_t(row)].get());
}

QModelIndex SidebarModel::parent(const QModelIndex& index) const
{
    const SidebarItem* item = itemOf(index);
    if (!item || !item->parent())
        return {};
    return createIndex(item->parent()->row(), 0, item->parent());
}

int SidebarModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only indexes of the first column have children.
    if (parent.column() > 0)
        return 0;
    const SidebarItem* parentItem = itemOf(parent);
    return int(parentItem ? parentItem->children().size() : topLevel().size());
}

int SidebarModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const
{
    const SidebarItem* item = itemOf(index);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return item->title();
    case Qt::ToolTipRole:
        // The tooltip takes the path first, then the detail, then the title, so an unavailable
        // root shows its explanation.
        return item->path().value_or(item->detail().value_or(item->title()));
    case Qt::AccessibleTextRole:
        return item->detail() ? item->title() + u"，"_s + *item->detail() : item->title();
    default:
        return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const
{
    const SidebarItem* item = itemOf(index);
    if (!item)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (item->kind() != SidebarItem::Kind::message)
        flags |= Qt::ItemIsSelectable;
    // Hits are flat: a folder among them still holds its loading row, and this flag keeps the view
    // from offering to open it.
    if (!item->isExpandable() || isShowingResults)
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

}
