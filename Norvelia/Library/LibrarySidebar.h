#pragma once

#include "Norvelia/Kit/Timings.h"
#include "Norvelia/Library/LibraryPanel.h"
#include "Norvelia/Library/SidebarItem.h"
#include "Norvelia/Library/SidebarLook.h"

#include <QPointer>
#include <QSet>

#include <chrono>
#include <memory>
#include <optional>

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace Norvelia {

class Clock;
class HoverHint;
class LibrarySidebarCommands;
class LibrarySidebarSearch;
class LocalFolderLibrary;
class SidebarCellDelegate;
class SidebarEmptyCard;
class SidebarFolderPicker;
class SidebarModel;
class SidebarOutlineView;
class SidebarTree;

// What a library sidebar uses besides its library; tests put in their own picker and clock.
struct LibrarySidebarServices {
    // None: the desktop's folder dialog.
    std::shared_ptr<SidebarFolderPicker> folderPicker;
    // What the pause of the search waits on; it outlives the sidebar.
    std::shared_ptr<Clock> clock;
    // How long typing must pause before the search runs.
    std::chrono::milliseconds searchDelay = Timings().librarySearchDelay;
    // The program's hover card, put away before the sidebar opens a menu; none where there is no card.
    HoverHint* hoverHint = nullptr;
};

// The library column on the left of an editor window: the author's folders as a tree of sub-folders and
// manuscript files, listed lazily as folders open (SidebarTree), or, while the search field holds text, the
// files whose names contain it (LibrarySidebarSearch). It follows the window's file (opening the folders
// above it as their listings come in), opens files and asks for new ones through the panel's signals, adds
// and removes folders, and is drawn dark in every appearance. Main thread only.
class LibrarySidebar : public LibraryPanel {
    Q_OBJECT

public:
    explicit LibrarySidebar(
        LocalFolderLibrary& library, LibrarySidebarServices services = {}, QWidget* parent = nullptr);
    ~LibrarySidebar() override;

    void setActiveFile(const QString& filePath, bool force) override;
    bool hasRoots() const override;
    void focusSearchOrAdd() override;
    // Asks for folders and adds each as a root; the new roots open and come into view, and an alert lists
    // the folders that could not be added.
    void addFolder() override;

    // Commands of the header, the empty card and the context menu (LibrarySidebarCommands).
    void createNewFile(DocumentMode mode);
    std::unique_ptr<QMenu> newFileMenu();
    // The menu of a row (invalid index: no row); none for files, messages and no row.
    std::unique_ptr<QMenu> contextMenu(const QModelIndex& index);

    // The search field's text, trimmed.
    QString query() const;
    bool isRevealPending() const;
    const QSet<SidebarItem::Key>& expandedKeys() const;
    Appearance appearance() const { return look.appearance; }

    QLineEdit* searchField() const { return search; }
    SidebarOutlineView* outline() const { return outlineView; }
    SidebarModel* outlineModel() const { return model; }
    QLabel* statusLabel() const { return status; }
    QToolButton* newFileButton() const { return newFile; }
    QToolButton* addFolderButton() const { return plus; }
    SidebarEmptyCard* emptyCard() const { return card; }

signals:
    // The library was asked for the files matching the query.
    void searchRequested(const QString& query);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildInterface();
    void layoutViews();
    void updateLibraryAppearance();
    void applyLook(const SidebarLook& look);

    void rebuildRoots();
    void showLibraryTree();
    void showAddedRoots(const QSet<QUuid>& rootIDs);

    void searchTextEdited();
    void setStatus(const std::optional<QString>& text);
    bool handleSearchKey(const QKeyEvent& event);

    LocalFolderLibrary& library;
    const QPointer<HoverHint> hoverHint;

    QLabel* const titleLabel;
    QToolButton* const newFile;
    QToolButton* const plus;
    QLineEdit* const search;
    SidebarModel* const model;
    SidebarCellDelegate* const delegate;
    SidebarOutlineView* const outlineView;
    SidebarEmptyCard* const card;
    QLabel* const status;
    QAction* const searchIcon;
    SidebarTree* const tree;
    LibrarySidebarSearch* const searcher;
    LibrarySidebarCommands* const commands;

    SidebarLook look;
    bool isComposing = false;
};

}
