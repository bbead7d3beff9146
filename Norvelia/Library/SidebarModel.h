#pragma once

#include "Norvelia/Library/SidebarItem.h"

#include <QAbstractItemModel>

namespace Norvelia {

// The items of the library sidebar's outline: the tree below the root nodes, or, while a search stands,
// the flat list of its hits. It owns every node; replacing a list or a folder's children tells the view
// before the old nodes go, so the view never holds a node that is gone. Main thread only.
class SidebarModel : public QAbstractItemModel {
    Q_OBJECT

public:
    static constexpr int rootRowHeight = 31;
    static constexpr int hitRowHeight = 43;
    static constexpr int rowHeight = 28;

    explicit SidebarModel(QObject* parent = nullptr);

    const SidebarItems& roots() const { return rootItems; }
    const SidebarItems& results() const { return resultItems; }

    // Each resets the model.
    void setRoots(SidebarItems roots);
    // Shows the roots' tree; the hits go.
    void showTree();
    // Shows the hits in place of the tree.
    void showResults(SidebarItems results);

    // Replaces a folder's children, telling the view when it shows the folder.
    void replaceChildren(SidebarItem& folder, SidebarItems children);

    static SidebarItem* itemOf(const QModelIndex& index);
    // The index of a node of the shown list; invalid for a node the model does not show.
    QModelIndex indexOf(const SidebarItem* item) const;
    // The height of the row of a node.
    static int rowHeightOf(const SidebarItem& item);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const SidebarItems& topLevel() const { return isShowingResults ? resultItems : rootItems; }
    bool isShown(const SidebarItem& item) const;

    SidebarItems rootItems;
    SidebarItems resultItems;
    bool isShowingResults = false;
};

}
