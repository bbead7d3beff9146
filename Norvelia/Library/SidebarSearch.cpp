/*
 * Turns the library's found entries into sidebar rows, looking up each entry's root by ID and
 * writing where below that root the file lies.
 */
#include "Norvelia/Library/SidebarSearch.h"

#include "Norvelia/Document/DocumentModeStore.h"

#include <QFileInfo>
#include <QHash>

using namespace Qt::StringLiterals;

namespace Norvelia::SidebarSearch {

SidebarItems searchHits(const QList<LibraryEntry>& entries, const SidebarItems& roots)
{
    QHash<QUuid, const SidebarItem*> rootsByID;
    // Titles are counted over the whole list first, so that both of two roots with the same title
    // are named by path.
    QHash<QString, int> titleCounts;
    for (const std::unique_ptr<SidebarItem>& root : roots) {
        rootsByID.insert(root->rootID(), root.get());
        ++titleCounts[root->title()];
    }
    SidebarItems hits;
    hits.reserve(size_t(entries.size()));
    for (const LibraryEntry& entry : entries) {
        const SidebarItem* root = rootsByID.value(entry.rootID);
        if (!root)
            continue;
        hits.push_back(SidebarItem::makeEntryItem(
            entry, searchHitLocation(entry.path, *root, titleCounts.value(root->title()) > 1)));
    }
    return hits;
}

QString searchHitLocation(const QString& filePath, const SidebarItem& root, bool showsPath)
{
    if (!root.path())
        return root.title();
    const QString folder = DocumentModeStore::standardizedPath(QFileInfo(filePath).path());
    const QString rootPath = DocumentModeStore::standardizedPath(*root.path());
    const QString label = showsPath ? rootPath : root.title();
    if (folder == rootPath)
        return label;
    // The closing slash keeps a root /d/a from claiming /d/ab; the root / already ends in one.
    // With the root /d/a titled Plays, a file in /d/a/b/c gives "Plays / b / c".
    const QString rootPrefix = rootPath.endsWith(u'/') ? rootPath : rootPath + u'/';
    if (!folder.startsWith(rootPrefix))
        return folder;
    QStringList parts {label};
    parts.append(folder.sliced(rootPrefix.size()).split(u'/'));
    return parts.join(u" / "_s);
}

}
