/*
 * Turns choices in the sidebar's menus and rows into calls on the library or signals to the
 * sidebar. Roots are added, removed and re-read directly through the library, while opening a
 * file, creating one and showing added roots go out as signals, so no file is opened or written
 * here. A new file without a folder of its own takes it from the tree's selection, and falls back
 * on the model's first root that has a path.
 */
#include "Norvelia/Library/LibrarySidebarCommands.h"

#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Kit/FileDialogs.h"
#include "Norvelia/Library/LocalFolderLibrary.h"
#include "Norvelia/Library/SidebarFolderPicker.h"
#include "Norvelia/Library/SidebarModel.h"
#include "Norvelia/Library/SidebarSymbols.h"
#include "Norvelia/Library/SidebarTree.h"

#include <QFileInfo>
#include <QMenu>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace Norvelia {

// The active file is kept as a reference: the folder dialog starts from the file of the moment,
// and the string must outlive this object.
LibrarySidebarCommands::LibrarySidebarCommands(LocalFolderLibrary& library, SidebarModel& model, SidebarTree& tree,
    std::shared_ptr<SidebarFolderPicker> folderPicker, const QString& activeFile, QWidget& sidebar)
    : QObject(&sidebar)
    , library(library)
    , model(model)
    , tree(tree)
    , folderPicker(std::move(folderPicker))
    , activeFile(activeFile)
    , sidebar(sidebar)
{
}

void LibrarySidebarCommands::addFolder()
{
    // Turns null if this object is destroyed while the dialog is open; no member may be touched
    // before it is tested.
    const QPointer<LibrarySidebarCommands> self(this);
    const QList<QUrl> chosen = folderPicker->chooseFolders(&sidebar, FileDialogs::startFolder(activeFile));
    // The dialog runs its own event loop, in which the window may have closed.
    if (!self || chosen.isEmpty())
        return;
    QSet<QUuid> added;
    QStringList failures;
    for (const QUrl& folder : chosen) {
        // Each folder is tried on its own, so one failure does not stop the rest: of three folders
        // with one refused, two ids are announced and one line goes into the alert.
        try {
            added.insert(library.addRoot(folder));
        } catch (const Kestrine::Error& error) {
            failures.append(QFileInfo(folder.path()).fileName() + u"："_s + error.description());
        }
    }
    if (!added.isEmpty())
        emit foldersAdded(added);
    if (!failures.isEmpty())
        folderPicker->showAddFailures(&sidebar, u"部分文件夹未能添加"_s, failures.join(u'\n'));
}

std::optional<QString> LibrarySidebarCommands::targetFolderForNewFile() const
{
    // A selected file stands for the folder that holds it, /a/b.txt giving /a. A selected row
    // without a path falls through to the roots.
    if (const SidebarItem* selected = tree.selectedItem(); selected && selected->path())
        return selected->kind() == SidebarItem::Kind::file ? QFileInfo(*selected->path()).path() : *selected->path();
    for (const std::unique_ptr<SidebarItem>& root : model.roots()) {
        if (root->path())
            return root->path();
    }
    return std::nullopt;
}

void LibrarySidebarCommands::createNewFile(DocumentMode mode)
{
    emit newFileRequested(targetFolderForNewFile(), mode);
}

std::unique_ptr<QMenu> LibrarySidebarCommands::newFileMenu()
{
    auto menu = std::make_unique<QMenu>(&sidebar);
    const QColor ink = sidebar.palette().color(QPalette::Text);
    menu->addAction(sidebarSymbolIcon(SidebarSymbol::document, ink, 16), u"新建剧本（诺维格式）"_s, this,
        [this] { createNewFile(DocumentMode::screenplay); });
    menu->addAction(sidebarSymbolIcon(SidebarSymbol::note, ink, 16), u"新建笔记（传统模式）"_s, this,
        [this] { createNewFile(DocumentMode::note); });
    return menu;
}

std::unique_ptr<QMenu> LibrarySidebarCommands::contextMenu(const QModelIndex& index)
{
    const SidebarItem* item = SidebarModel::itemOf(index);
    if (!item || item->kind() == SidebarItem::Kind::file || item->kind() == SidebarItem::Kind::message)
        return nullptr;
    auto menu = std::make_unique<QMenu>(&sidebar);
    // The actions below hold copies of the path and the root id, not the item, so they do not
    // depend on the row once the menu is built.
    if (const std::optional<QString> folder = item->path()) {
        menu->addAction(u"在此新建剧本"_s, this, [this, folder] { emit newFileRequested(folder, DocumentMode::screenplay); });
        menu->addAction(u"在此新建笔记"_s, this, [this, folder] { emit newFileRequested(folder, DocumentMode::note); });
        menu->addSeparator();
    }
    if (item->kind() == SidebarItem::Kind::root) {
        menu->addAction(u"刷新索引"_s, this, [this] {
            if (!library.savedRoots().isEmpty())
                library.restoreAccess();
        });
        menu->addSeparator();
        QAction* remove = menu->addAction(u"从侧栏移除"_s, this, [this, id = item->rootID()] { library.removeRoot(id); });
        remove->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    }
    return menu;
}

bool LibrarySidebarCommands::removeSelectedRoot()
{
    const SidebarItem* selected = tree.selectedItem();
    if (!selected || selected->kind() != SidebarItem::Kind::root)
        return false;
    library.removeRoot(selected->rootID());
    return true;
}

void LibrarySidebarCommands::activateItem(SidebarItem& item)
{
    // A file without a path does nothing, and neither does a row that is neither a file nor
    // expandable.
    if (item.kind() == SidebarItem::Kind::file) {
        if (item.path())
            emit openRequested(*item.path());
        return;
    }
    if (item.isExpandable())
        tree.toggle(item);
}

void LibrarySidebarCommands::activateSelection()
{
    if (SidebarItem* item = tree.selectedItem())
        activateItem(*item);
}

}
