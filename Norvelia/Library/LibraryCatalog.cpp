#include "Norvelia/Library/LibraryCatalog.h"

#include "Kestrine/Files/DirectoryStream.h"
#include "Kestrine/Files/FileDescriptor.h"
#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Library/EntryClassification.h"
#include "Norvelia/Library/InsideWalk.h"
#include "Norvelia/Library/LibraryError.h"
#include "Norvelia/Library/LibraryPaths.h"

#include <QByteArrayView>
#include <QFile>
#include <QSet>

#include <cerrno>
#include <algorithm>
#include <fcntl.h>
#include <vector>

namespace Norvelia {

namespace {

void checkCancellation(const CancellationCheck& isCancelled)
{
    if (isCancelled())
        throw LibraryCancellation();
}

// A folder of a catalog walk whose subfolders are still to be read.
struct PendingFolder {
    Kestrine::FileDescriptor folder;
    QList<ListedItem> subfolders;
};

// Appends the listed files to the catalog and answers the folder with its subfolders.
PendingFolder takeListing(Kestrine::FileDescriptor folder, QList<ListedItem> items, Catalog& catalog)
{
    PendingFolder pending {std::move(folder), {}};
    for (ListedItem& item : items) {
        if (item.entry.isDirectory) {
            pending.subfolders.append(std::move(item));
        } else {
            QString foldedName = foldedForMatching(libraryEntryName(item.entry));
            catalog.append({std::move(item.entry), std::move(foldedName)});
        }
    }
    return pending;
}

}

QList<ListedItem> listFolder(int folder, const QString& folderPath, const QUuid& rootID,
    const LibraryFolderAccess& access, const CancellationCheck& isCancelled)
{
    Kestrine::DirectoryStream children(folder);
    QList<ListedItem> items;
    while (const dirent* child = children.next()) {
        checkCancellation(isCancelled);
        const QByteArrayView rawName(child->d_name);
        if (rawName.startsWith('.'))
            continue;
        // Only a name that encodes back to its own bytes names this file: a name that is not UTF-8 decodes
        // to U+FFFD and a leading byte-order mark is dropped, so either could reach another manuscript.
        const QString name = QFile::decodeName(child->d_name);
        if (QFile::encodeName(name) != rawName)
            continue;
        ListedItem item;
        // A regular file lies on the device of its folder (only a bind mount of a single file could say
        // otherwise), so the kind its entry gives is enough, and the walk examines folders alone. Entries
        // of other kinds never count; a file system that gives no kind has each child examined.
        if (child->d_type == DT_REG) {
            if (!isManuscriptName(name))
                continue;
        } else if (child->d_type != DT_DIR && child->d_type != DT_UNKNOWN) {
            continue;
        } else if (::fstatat(folder, child->d_name, &item.status, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
            continue;
        }
        item.entry.path = childPath(folderPath, name);
        try {
            const EntryClassification classification = child->d_type == DT_REG
                ? classifyKind(ItemKind::regularFile, true, name, item.entry.path, access.probe())
                : classifyStatus(item.status, name, item.entry.path, access.device(), access.probe());
            if (classification != EntryClassification::skipped) {
                item.entry.rootID = rootID;
                item.entry.isDirectory = classification == EntryClassification::directory;
                if (item.entry.isDirectory)
                    item.name = rawName.toByteArray();
                items.append(std::move(item));
            }
        } catch (const Kestrine::Error&) {
        }
    }
    return items;
}

Catalog buildCatalog(const LibraryFolderAccess& access, const QUuid& rootID, const CancellationCheck& isCancelled)
{
    checkCancellation(isCancelled);
    const struct stat rootStatus = lstatInfo(access.path());
    if (!S_ISDIR(rootStatus.st_mode) || rootStatus.st_dev != access.device()
        || access.probe().itemValues(access.path()).isDataless)
        return {};
    if (rootStatus.st_ino != access.inode())
        throw LibraryError(LibraryError::Case::unavailable);
    Kestrine::FileDescriptor root(
        ::open(QFile::encodeName(access.path()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root.isOpen())
        throw Kestrine::Error::posix(errno);
    struct stat opened {};
    if (::fstat(root.get(), &opened) != 0 || opened.st_dev != access.device() || opened.st_ino != access.inode())
        throw LibraryError(LibraryError::Case::unavailable);

    Catalog catalog;
    QSet<ino_t> visited {rootStatus.st_ino};
    std::vector<PendingFolder> pending;
    QList<ListedItem> rootItems = listFolder(root.get(), access.path(), rootID, access, isCancelled);
    pending.push_back(takeListing(std::move(root), std::move(rootItems), catalog));
    // Each pending folder keeps its descriptor, so a subfolder is opened relative to the folder it was
    // listed in; the last subfolder listed is read first, as from a stack of folders.
    while (!pending.empty()) {
        if (pending.back().subfolders.isEmpty()) {
            pending.pop_back();
            continue;
        }
        const ListedItem subfolder = pending.back().subfolders.takeLast();
        checkCancellation(isCancelled);
        if (visited.contains(subfolder.status.st_ino))
            continue;
        Kestrine::FileDescriptor folder =
            openSameFolder(pending.back().folder.get(), subfolder.name.constData(), subfolder.status);
        if (!folder.isOpen())
            continue;
        visited.insert(subfolder.status.st_ino);
        QList<ListedItem> items;
        try {
            items = listFolder(folder.get(), subfolder.entry.path, rootID, access, isCancelled);
        } catch (const Kestrine::Error&) {
            continue;
        }
        pending.push_back(takeListing(std::move(folder), std::move(items), catalog));
    }
    return catalog;
}

QString foldedForMatching(QStringView text)
{
    // Most names are ASCII and Chinese, which have no marks to lose and only ASCII letters to fold.
    const bool isPlain = std::all_of(text.begin(), text.end(), [](QChar character) {
        const char16_t unit = character.unicode();
        return unit < 0x80 || (unit >= 0x3000 && unit < 0x3040) || (unit >= 0x3400 && unit < 0xA000);
    });
    if (isPlain)
        return text.toString().toLower();
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar character : decomposed) {
        if (character.category() != QChar::Mark_NonSpacing)
            folded.append(character);
    }
    return folded.toCaseFolded();
}

QList<LibraryEntry> matchCatalogs(const QList<Catalog>& catalogs, const QString& query, const CancellationCheck& isCancelled)
{
    const QString foldedQuery = foldedForMatching(query);
    QList<LibraryEntry> matches;
    QSet<QString> takenPaths;
    for (const Catalog& catalog : catalogs) {
        for (const CatalogEntry& file : catalog) {
            checkCancellation(isCancelled);
            if (file.foldedName.contains(foldedQuery) && !takenPaths.contains(file.entry.path)) {
                takenPaths.insert(file.entry.path);
                matches.append(file.entry);
            }
        }
    }
    sortLibraryEntries(matches);
    return matches;
}

}
