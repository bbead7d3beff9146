#pragma once

#include "Norvelia/Document/DocumentMode.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class QMenu;
class QModelIndex;
class QWidget;

namespace Norvelia {

class LocalFolderLibrary;
class SidebarFolderPicker;
class SidebarItem;
class SidebarModel;
class SidebarTree;

// The commands of the library sidebar and the menus that offer them: opening a row, adding and removing
// folders, re-reading them, and asking the window for a new manuscript. The menus and the folder dialog
// belong to the sidebar, which owns the commands. Main thread only.
class LibrarySidebarCommands : public QObject {
    Q_OBJECT

public:
    // `activeFile` is the standardised path of the window's file (empty: none), as the sidebar keeps it.
    LibrarySidebarCommands(LocalFolderLibrary& library, SidebarModel& model, SidebarTree& tree,
        std::shared_ptr<SidebarFolderPicker> folderPicker, const QString& activeFile, QWidget& sidebar);

    // Asks for folders and adds each as a root; an alert lists the folders that could not be added.
    void addFolder();

    void createNewFile(DocumentMode mode);
    std::unique_ptr<QMenu> newFileMenu();
    // The menu of a row (invalid index: no row); none for files, messages and no row.
    std::unique_ptr<QMenu> contextMenu(const QModelIndex& index);
    // Removes the selected row's root; false when no root row is selected.
    bool removeSelectedRoot();
    // The folder a new manuscript of the header or the empty card goes into; none when no root is open.
    std::optional<QString> targetFolderForNewFile() const;

    // Opens a file, or opens or closes a folder.
    void activateItem(SidebarItem& item);
    void activateSelection();

signals:
    void openRequested(const QString& filePath);
    void newFileRequested(const std::optional<QString>& folderPath, DocumentMode mode);
    // Chosen folders became the roots of these ids; the sidebar brings them into view.
    void foldersAdded(const QSet<QUuid>& rootIDs);

private:
    LocalFolderLibrary& library;
    SidebarModel& model;
    SidebarTree& tree;
    const std::shared_ptr<SidebarFolderPicker> folderPicker;
    const QString& activeFile;
    QWidget& sidebar;
};

}
