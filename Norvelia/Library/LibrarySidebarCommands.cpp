#include "Norvelia/Library/LibrarySidebar.h"

#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Kit/FileDialogs.h"
#include "Norvelia/Library/LocalFolderLibrary.h"
#include "Norvelia/Library/SidebarFolderPicker.h"
#include "Norvelia/Library/SidebarModel.h"
#include "Norvelia/Library/SidebarOutlineView.h"
#include "Norvelia/Library/SidebarSymbols.h"
#include "Norvelia/Library/SidebarTree.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>

using namespace Qt::StringLiterals;

// The commands of the library sidebar: opening a row, adding and removing folders, re-reading them, and
// asking the window for a new manuscript.

namespace Norvelia {

void LibrarySidebar::addFolder()
{
    const QPointer<LibrarySidebar> self(this);
    const QList<QUrl> chosen = folderPicker->chooseFolders(this, FileDialogs::startFolder(activeFile));
    // The dialog runs its own event loop, in which the window may have closed.
    if (!self || chosen.isEmpty())
        return;
    QSet<QUuid> added;
    QStringList failures;
    for (const QUrl& folder : chosen) {
        try {
            added.insert(library.addRoot(folder));
        } catch (const Kestrine::Error& error) {
            failures.append(QFileInfo(folder.path()).fileName() + u"："_s + error.description());
        }
    }
    if (!added.isEmpty()) {
        search->clear();
        rebuildRoots();
        for (const std::unique_ptr<SidebarItem>& root : model->roots()) {
            if (!added.contains(root->rootID()))
                continue;
            tree->expand(*root);
            outlineView->scrollTo(model->indexOf(root.get()));
        }
    }
    if (!failures.isEmpty())
        folderPicker->showAddFailures(this, u"部分文件夹未能添加"_s, failures.join(u'\n'));
}

std::optional<QString> LibrarySidebar::targetFolderForNewFile() const
{
    if (const SidebarItem* selected = tree->selectedItem(); selected && selected->path())
        return selected->kind() == SidebarItem::Kind::file ? QFileInfo(*selected->path()).path() : *selected->path();
    for (const std::unique_ptr<SidebarItem>& root : model->roots()) {
        if (root->path())
            return root->path();
    }
    return std::nullopt;
}

void LibrarySidebar::createNewFile(DocumentMode mode)
{
    emit onNewFile(targetFolderForNewFile(), mode);
}

std::unique_ptr<QMenu> LibrarySidebar::newFileMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    menu->addAction(sidebarSymbolIcon(SidebarSymbol::document, palette().color(QPalette::Text), 16),
        u"新建剧本（诺维格式）"_s, this, [this] { createNewFile(DocumentMode::screenplay); });
    menu->addAction(sidebarSymbolIcon(SidebarSymbol::note, palette().color(QPalette::Text), 16),
        u"新建笔记（传统模式）"_s, this, [this] { createNewFile(DocumentMode::note); });
    return menu;
}

std::unique_ptr<QMenu> LibrarySidebar::contextMenu(const QModelIndex& index)
{
    const SidebarItem* item = SidebarModel::itemOf(index);
    if (!item || item->kind() == SidebarItem::Kind::file || item->kind() == SidebarItem::Kind::message)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    if (const std::optional<QString> folder = item->path()) {
        menu->addAction(u"在此新建剧本"_s, this, [this, folder] { emit onNewFile(folder, DocumentMode::screenplay); });
        menu->addAction(u"在此新建笔记"_s, this, [this, folder] { emit onNewFile(folder, DocumentMode::note); });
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

bool LibrarySidebar::removeSelectedRoot()
{
    const SidebarItem* selected = tree->selectedItem();
    if (!selected || selected->kind() != SidebarItem::Kind::root)
        return false;
    library.removeRoot(selected->rootID());
    return true;
}

void LibrarySidebar::activateItem(SidebarItem& item)
{
    if (item.kind() == SidebarItem::Kind::file) {
        if (item.path())
            emit onOpenFile(*item.path());
        return;
    }
    if (item.isExpandable())
        tree->toggle(item);
}

void LibrarySidebar::activateSelection()
{
    if (SidebarItem* item = tree->selectedItem())
        activateItem(*item);
}

}
