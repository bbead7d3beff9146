#pragma once

#include "Norvelia/Library/SidebarItem.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class QLineEdit;
class QModelIndex;

namespace Norvelia {

class LocalFolderLibrary;
class SidebarModel;
class SidebarOutlineView;

// The library sidebar's tree: the roots as the library has them, folders listed as they open, and the way
// to the window's file. The expanded folders are remembered by key across every rebuild of the tree, which
// happens whenever the library changes; a listing that finishes after its tree went is dropped. Changes made
// to the outline itself are made under `rebuilding`, so they are never taken for the author's. While the
// search field holds a query the outline shows results, and the tree leaves it alone. Main thread only.
class SidebarTree : public QObject {
    Q_OBJECT

public:
    // `activeFile` is the standardised path of the window's file (empty: none), as the sidebar keeps it.
    SidebarTree(LocalFolderLibrary& library, SidebarModel& model, SidebarOutlineView& outline,
        const QLineEdit& searchField, const QString& activeFile, QObject* parent = nullptr);

    // The search field's text, trimmed; while it is not empty the outline shows search results.
    QString query() const;
    bool queryStands() const { return !query().isEmpty(); }

    // Makes the roots anew from the library, keeping the expanded keys of the roots that are still there;
    // the first root of a library that had none opens by itself.
    void rebuildRoots();
    // Shows the tree again with the expanded folders opened and the window's file revealed or selected.
    void showLibraryTree();
    // Empties the outline for the results of a search.
    void clearForResults();

    // The window's file changed (or is marked again): reveals it, or clears the selection when there is none.
    void followActiveFile();
    // Opens the folders above the active file as far as they are listed and selects it when reached.
    void revealActiveFile();
    // Selects the active file's row when it is shown, else clears the selection.
    void selectActiveFileRow();
    void selectRow(const QModelIndex& index);
    SidebarItem* selectedItem() const;

    void expand(const SidebarItem& item);
    // Opens the folder when it is closed, closes it when it is open.
    void toggle(const SidebarItem& item);

    bool isRevealPending() const { return pendingReveal; }
    const QSet<SidebarItem::Key>& expandedKeys() const { return expanded; }

private:
    void restoreExpandedItems(const std::vector<SidebarItem*>& items);
    void loadChildren(SidebarItem& item);
    void showLoadedChildren(SidebarItem& item, SidebarItems children);
    void itemExpanded(const QModelIndex& index);
    void itemCollapsed(const QModelIndex& index);
    bool isExpanded(const SidebarItem& item) const;
    bool liesOnWayToActiveFile(const std::optional<QString>& path) const;

    LocalFolderLibrary& library;
    SidebarModel& model;
    SidebarOutlineView& outline;
    const QLineEdit& searchField;
    const QString& activeFile;

    QSet<SidebarItem::Key> expanded;
    bool pendingReveal = false;
    bool rebuilding = false;
    quint64 generation = 0;
};

}
