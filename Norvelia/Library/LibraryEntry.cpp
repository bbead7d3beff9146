#include "Norvelia/Library/LibraryEntry.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <vector>

namespace Norvelia {

namespace {

// Collators are not safe to share between threads, and listings are sorted on the library's workers.
const QCollator& entryNameCollator()
{
    thread_local const QCollator collator = [] {
        QCollator made(QLocale(QLocale::Chinese, QLocale::China));
        made.setCaseSensitivity(Qt::CaseInsensitive);
        made.setNumericMode(true);
        return made;
    }();
    return collator;
}

}

QStringView libraryEntryName(const LibraryEntry& entry)
{
    return QStringView(entry.path).sliced(entry.path.lastIndexOf(u'/') + 1);
}

void sortLibraryEntries(QList<LibraryEntry>& entries)
{
    // One sort key per name instead of a collation per comparison: results of thousands of entries sort
    // in a few milliseconds.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(entries.size());
    for (const LibraryEntry& entry : std::as_const(entries))
        keys.push_back(entryNameCollator().sortKey(libraryEntryName(entry).toString()));
    std::vector<qsizetype> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype first, qsizetype second) {
        const LibraryEntry& a = entries.at(first);
        const LibraryEntry& b = entries.at(second);
        if (a.isDirectory != b.isDirectory)
            return a.isDirectory;
        if (const int names = keys[size_t(first)].compare(keys[size_t(second)]); names != 0)
            return names < 0;
        return a.path < b.path;
    });
    QList<LibraryEntry> sorted;
    sorted.reserve(entries.size());
    for (const qsizetype index : order)
        sorted.append(std::move(entries[index]));
    entries = std::move(sorted);
}

}
