/*
 * Builds the outline's nodes and keeps the links between them. The factories hand out nodes
 * without a parent, and an expandable one already holds a loading row. Ownership runs down through
 * the child lists, while the parent pointer and the row number are written when a node is put into
 * a list.
 */
#include "Norvelia/Library/SidebarItem.h"

namespace Norvelia {

SidebarItem::SidebarItem(
    Kind kind, const QUuid& rootID, std::optional<QString> path, QString title, std::optional<QString> detail)
    : itemKind(kind)
    , root(rootID)
    , itemPath(std::move(path))
    , itemTitle(std::move(title))
    , itemDetail(std::move(detail))
{
}

SidebarItem::~SidebarItem()
{
    // Destroying a QFuture does not stop its work, so the listing has to be cancelled here.
    loading.cancel();
}

std::unique_ptr<SidebarItem> SidebarItem::withPlaceholder(std::unique_ptr<SidebarItem> item)
{
    if (item->isExpandable()) {
        // The placeholder gives the folder a child row, so the view can offer to open it before
        // its contents are known.
        item->needsLoad = true;
        SidebarItems placeholder;
        placeholder.push_back(makeMessageItem(QString::fromUtf16(loadingTitle), item->rootID(), std::nullopt));
        item->setChildren(std::move(placeholder));
    }
    return item;
}

std::unique_ptr<SidebarItem> SidebarItem::makeRootItem(const LibraryRoot& root)
{
    const std::optional<QString> detail =
        root.path ? std::nullopt : std::optional(QString::fromUtf16(unavailableRootDetail));
    return withPlaceholder(std::unique_ptr<SidebarItem>(new SidebarItem(Kind::root, root.id, root.path, root.title, detail)));
}

std::unique_ptr<SidebarItem> SidebarItem::makeEntryItem(const LibraryEntry& entry, const std::optional<QString>& detail)
{
    const Kind kind = entry.isDirectory ? Kind::directory : Kind::file;
    return withPlaceholder(std::unique_ptr<SidebarItem>(
        new SidebarItem(kind, entry.rootID, entry.path, libraryEntryName(entry).toString(), detail)));
}

std::unique_ptr<SidebarItem> SidebarItem::makeMessageItem(
    const QString& title, const QUuid& rootID, const std::optional<QString>& detail)
{
    return std::unique_ptr<SidebarItem>(new SidebarItem(Kind::message, rootID, std::nullopt, title, detail));
}

SidebarItem::Key SidebarItem::key() const
{
    // A root is known by its ID alone, so its key stays equal when its path changes or goes away.
    return {root, itemKind == Kind::root ? std::nullopt : itemPath};
}

bool SidebarItem::isExpandable() const
{
    return (itemKind == Kind::root || itemKind == Kind::directory) && itemPath.has_value();
}

void SidebarItem::setChildren(SidebarItems children)
{
    // This clears each parent while numbering, so it must come before the loop that sets the
    // parent; the other way round the children would pass for top-level nodes.
    placeAtTopLevel(children);
    for (const std::unique_ptr<SidebarItem>& child : children)
        child->parentItem = this;
    childItems = std::move(children);
}

void SidebarItem::placeAtTopLevel(const SidebarItems& items)
{
    for (size_t index = 0; index < items.size(); ++index) {
        items[index]->parentItem = nullptr;
        items[index]->position = int(index);
    }
}

}
