#pragma once

#include "Norvelia/Library/LibraryEntry.h"
#include "Norvelia/Library/LibraryRoot.h"

#include <QFuture>
#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace Norvelia {

// One node of the library sidebar's outline: a root folder, a folder below it, a manuscript file or a
// message row (loading, empty folder, failed listing). A node owns its children and knows its parent, so
// the model can name it by pointer; nodes are made anew by every rebuild and every listing, and a folder
// is named across them by its Key. Releasing a node cancels its listing.
class SidebarItem {
public:
    enum class Kind { root, directory, file, message };

    // Names a folder across rebuilds: its root and, below the root, its path as listed.
    struct Key {
        QUuid rootID;
        std::optional<QString> path;

        bool operator==(const Key& other) const = default;
    };

    static constexpr const char16_t* loadingTitle = u"正在读取…";
    static constexpr const char16_t* emptyFolderTitle = u"没有可显示的文稿";
    static constexpr const char16_t* unreadableFolderTitle = u"无法读取此文件夹";
    static constexpr const char16_t* unavailableRootDetail = u"文件夹暂不可用，可重新添加或连接磁盘。";

    static std::unique_ptr<SidebarItem> makeRootItem(const LibraryRoot& root);
    // A folder or file of a listing or a search; `detail` is the location line of a search hit.
    static std::unique_ptr<SidebarItem> makeEntryItem(const LibraryEntry& entry, const std::optional<QString>& detail);
    static std::unique_ptr<SidebarItem> makeMessageItem(
        const QString& title, const QUuid& rootID, const std::optional<QString>& detail);

    SidebarItem(const SidebarItem&) = delete;
    SidebarItem& operator=(const SidebarItem&) = delete;
    ~SidebarItem();

    Kind kind() const { return itemKind; }
    const QUuid& rootID() const { return root; }
    // The folder's or file's path as listed; none for message rows and unavailable roots.
    const std::optional<QString>& path() const { return itemPath; }
    const QString& title() const { return itemTitle; }
    const std::optional<QString>& detail() const { return itemDetail; }
    Key key() const;
    // A root or folder that has a path.
    bool isExpandable() const;

    SidebarItem* parent() const { return parentItem; }
    const std::vector<std::unique_ptr<SidebarItem>>& children() const { return childItems; }
    // The position among its parent's children, or in its top-level list.
    int row() const { return position; }
    // Replaces the children; the old ones are released.
    void setChildren(std::vector<std::unique_ptr<SidebarItem>> children);
    // Numbers the nodes of a top-level list (roots or search hits).
    static void placeAtTopLevel(const std::vector<std::unique_ptr<SidebarItem>>& items);

    // True until the folder's listing is started.
    bool needsLoad = false;
    // The running listing, cancelled when the node goes.
    QFuture<QList<LibraryEntry>> loading;
    // What the listing's completion belongs to: it goes with the node, so no completion reaches a node
    // that is gone.
    QObject* listingContext() { return &listing; }

private:
    SidebarItem(Kind kind, const QUuid& rootID, std::optional<QString> path, QString title, std::optional<QString> detail);
    // Gives an expandable node its loading placeholder.
    static std::unique_ptr<SidebarItem> withPlaceholder(std::unique_ptr<SidebarItem> item);

    const Kind itemKind;
    const QUuid root;
    const std::optional<QString> itemPath;
    const QString itemTitle;
    const std::optional<QString> itemDetail;
    SidebarItem* parentItem = nullptr;
    int position = 0;
    std::vector<std::unique_ptr<SidebarItem>> childItems;
    QObject listing;
};

inline size_t qHash(const SidebarItem::Key& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.rootID, key.path.has_value(), key.path.value_or(QString()));
}

using SidebarItems = std::vector<std::unique_ptr<SidebarItem>>;

}
