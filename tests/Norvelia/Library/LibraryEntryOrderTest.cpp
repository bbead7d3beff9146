/*
 * Checks the order in which library entries are listed and the folding of text before it is
 * matched. Folders come before files, then names decide, then full paths; entries equal in all of
 * these keep the order they came in.
 */
#include "Norvelia/Library/LibraryCatalog.h"
#include "Norvelia/Library/LibraryEntry.h"

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

// Every entry gets the same null root ID, so the order can only come from the path and the kind.
QStringList sortedPaths(const QList<std::pair<QString, bool>>& items)
{
    QList<LibraryEntry> entries;
    for (const auto& [path, isDirectory] : items)
        entries.append({QUuid(), path, isDirectory});
    sortLibraryEntries(entries);
    QStringList paths;
    for (const LibraryEntry& entry : entries)
        paths.append(entry.path);
    return paths;
}

TEST(LibraryEntryOrder, SortsFoldersFirstThenNamesThenPaths)
{
    // Digits compare as numbers: 第2集 comes before 第10集 because 2 is less than 10, though "1" sorts
    // before "2" as a character. In the row of equal names case is ignored, so the whole path
    // decides: /q before /r, then "Ab" before "ab".
    const struct {
        const char* name;
        QList<std::pair<QString, bool>> items;
        QStringList expected;
    } cases[] = {
        {"folders before files", {{u"/r/a.md"_s, false}, {u"/r/z"_s, true}}, {u"/r/z"_s, u"/r/a.md"_s}},
        {"digit runs by value", {{u"/r/第10集.md"_s, false}, {u"/r/第2集.md"_s, false}, {u"/r/a10.md"_s, false}, {u"/r/a2.md"_s, false}},
            {u"/r/第2集.md"_s, u"/r/第10集.md"_s, u"/r/a2.md"_s, u"/r/a10.md"_s}},
        {"letter case ignored", {{u"/r/beta.md"_s, false}, {u"/r/Alpha.md"_s, false}}, {u"/r/Alpha.md"_s, u"/r/beta.md"_s}},
        {"same name by path", {{u"/r/ab.md"_s, false}, {u"/r/Ab.md"_s, false}, {u"/q/ab.md"_s, false}},
            {u"/q/ab.md"_s, u"/r/Ab.md"_s, u"/r/ab.md"_s}},
        {"chinese in pinyin order, before latin",
            {{u"/r/天津.md"_s, false}, {u"/r/beta.md"_s, false}, {u"/r/上海.md"_s, false}, {u"/r/北京.md"_s, false}},
            {u"/r/北京.md"_s, u"/r/上海.md"_s, u"/r/天津.md"_s, u"/r/beta.md"_s}},
        {"names compare with their extension", {{u"/r/b.txt"_s, false}, {u"/r/b.md"_s, false}}, {u"/r/b.md"_s, u"/r/b.txt"_s}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sortedPaths(row.items), row.expected);
    }
}

TEST(LibraryEntryOrder, EqualEntriesKeepTheirOrder)
{
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    // The two entries differ in their root ID only, so the first place shows whether the sort is
    // stable.
    QList<LibraryEntry> entries {{second, u"/r/a.md"_s, false}, {first, u"/r/a.md"_s, false}};
    sortLibraryEntries(entries);
    EXPECT_EQ(entries[0].rootID, second);
}

TEST(LibraryMatching, FoldsCaseAndDiacritics)
{
    // An é written as one character and an e followed by U+0301 both fold to a plain e, so either
    // spelling matches the other.
    const struct {
        QString text;
        QString folded;
    } cases[] = {
        {u"SCENE.md"_s, u"scene.md"_s},
        {u"Café Crème.md"_s, u"cafe creme.md"_s},
        {u"Cafe\u0301.md"_s, u"cafe.md"_s},
        {u"第一场.md"_s, u"第一场.md"_s},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(foldedForMatching(row.text), row.folded);
    }
}

}
