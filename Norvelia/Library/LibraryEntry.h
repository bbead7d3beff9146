#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

namespace Norvelia {

// One item found below a library root: a folder or a manuscript file, with the id of the root under which
// it was found. Its path is the listed folder's path with the item's name appended.
struct LibraryEntry {
    QUuid rootID;
    QString path;
    bool isDirectory = false;

    bool operator==(const LibraryEntry& other) const = default;
};

inline size_t qHash(const LibraryEntry& entry, size_t seed = 0) noexcept
{
    return qHashMulti(seed, entry.rootID, entry.path, entry.isDirectory);
}

// The item's name: the last component of its path, extension included.
QStringView libraryEntryName(const LibraryEntry& entry);

// Sorts in the one order of every listing and search result: folders first; then by name in Chinese
// (pinyin) collation, ignoring letter case and comparing runs of digits by value; names that compare the
// same by their full paths in plain string order. The sort is stable.
void sortLibraryEntries(QList<LibraryEntry>& entries);

}
