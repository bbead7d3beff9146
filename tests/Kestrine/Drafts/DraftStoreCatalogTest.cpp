/*
 * Tests how DraftStore lists a folder of draft files: readable drafts come newest first, and the
 * others are counted but left alone. Some tests read a fixture folder with known good and broken
 * files, others build a scratch folder of their own. Drafts of equal time keep the order in which
 * the file system lists them, so listingOrder reads the folder directly to work out what to
 * expect. A missing folder is an empty catalog, whereas a path that cannot be listed raises an
 * Error.
 */
#include "Kestrine/Drafts/DraftStore.h"
#include "Kestrine/Drafts/UuidText.h"
#include "Kestrine/Foundation/Error.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <cerrno>
#include <dirent.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

QString fixtureFolder()
{
    return TestEnvironment::fixturePath(u"drafts/catalog"_s);
}

// The entries of a folder in the order the file system lists them, as the store reads them.
QStringList listingOrder(const QString& folder)
{
    // readdir gives names unsorted and includes the entries . and .., so callers pick out what
    // they need. Comparing with the store relies on an unchanged folder being listed the same way
    // twice.
    QStringList names;
    DIR* listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing)
        return names;
    while (const dirent* entry = ::readdir(listing))
        names.append(QFile::decodeName(entry->d_name));
    ::closedir(listing);
    return names;
}

QStringList idsOf(const QList<DraftRecord>& records)
{
    QStringList ids;
    for (const DraftRecord& record : records)
        ids.append(UuidText::upperCase(record.id()));
    return ids;
}

// Maps file names to bytes, so comparing two maps reveals a file that was added, removed, renamed
// or rewritten. Subfolders are not entered, and a file that cannot be opened is left out.
QMap<QString, QByteArray> contentsOf(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        QFile file(entries.next());
        if (file.open(QIODevice::ReadOnly))
            contents.insert(entries.fileName(), file.readAll());
    }
    return contents;
}

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    const QMap<QString, QByteArray> contents = contentsOf(from);
    for (auto entry = contents.cbegin(); entry != contents.cend(); ++entry) {
        QFile file(to + u'/' + entry.key());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(entry.value());
    }
}

TEST(DraftStoreCatalogTest, ListsReadableDraftsNewestFirstAndCountsTheUnreadable)
{
    const QString id4 = u"44444444-4444-4444-8444-444444444444"_s;
    const QString id5 = u"55555555-5555-4555-8555-555555555555"_s;
    // The two drafts of equal time keep the order in which the folder lists their files.
    const QStringList listed = listingOrder(fixtureFolder());
    // The listing order can differ from one file system to another, so the expected order of the
    // two is found at run time.
    const bool fourListedFirst = listed.indexOf(id4 + ".json") < listed.indexOf(id5 + ".json");

    const DraftCatalog catalog = DraftStore(fixtureFolder()).catalog();

    // Broken JSON, a missing "revision", an unknown encoding, and a file naming one id and holding another.
    EXPECT_EQ(catalog.unreadableCount, 4);
    EXPECT_THAT(idsOf(catalog.records),
        ElementsAre("11111111-1111-4111-8111-111111111111", "22222222-2222-4222-8222-222222222222",
            "33333333-3333-4333-8333-333333333333", fourListedFirst ? id4 : id5, fourListedFirst ? id5 : id4,
            "66666666-AAAA-4AAA-8AAA-AAAAAAAAAAAA"));

    const DraftRecord& second = catalog.records.at(1);
    EXPECT_EQ(second.name(), u"第二集.txt"_s);
    EXPECT_EQ(second.text(), u"## 第一场 客厅 日\n\n林晓：你来了。\n"_s);
    EXPECT_EQ(second.encoding(), DocumentFile::Encoding::utf16BigEndian);
    // The sum turns 600000000 seconds since 2001 into Unix time, as 978307200 is the Unix time of
    // the start of 2001.
    EXPECT_EQ(second.updatedAt(), QDateTime::fromSecsSinceEpoch(978307200 + 600000000, Qt::UTC));
    EXPECT_EQ(second.revision(), QUuid::fromString(u"F0000000-0000-4000-8000-222222222222"_s));

    EXPECT_EQ(idsOf(DraftStore(fixtureFolder()).records()), idsOf(catalog.records));
}

TEST(DraftStoreCatalogTest, LeavesUnreadableAndForeignFilesWhereTheyAre)
{
    QTemporaryDir scratch;
    const QString folder = scratch.path() + u"/Recovery"_s;
    // Works on a copy, so that a store that did delete or rewrite files would not damage the
    // fixture for other tests.
    copyFolder(fixtureFolder(), folder);
    const QMap<QString, QByteArray> before = contentsOf(folder);

    EXPECT_EQ(DraftStore(folder).catalog().unreadableCount, 4);
    EXPECT_EQ(contentsOf(folder), before);
}

TEST(DraftStoreCatalogTest, AFolderNamedLikeADraftIsCountedAsUnreadable)
{
    QTemporaryDir scratch;
    const DraftStore store(scratch.path());
    ASSERT_TRUE(QDir(scratch.path()).mkdir(u"12345678-1234-4234-8234-123456789ABC.json"_s));

    const DraftCatalog catalog = store.catalog();
    EXPECT_TRUE(catalog.records.isEmpty());
    EXPECT_EQ(catalog.unreadableCount, 1);
}

TEST(DraftStoreCatalogTest, AFolderThatWasNeverMadeIsAnEmptyCatalog)
{
    QTemporaryDir scratch;
    const DraftStore store(scratch.path() + u"/Norvelia/Recovery"_s);

    const DraftCatalog catalog = store.catalog();
    EXPECT_TRUE(catalog.records.isEmpty());
    EXPECT_EQ(catalog.unreadableCount, 0);
    // Listing must not create the folder as a side effect.
    EXPECT_FALSE(QFileInfo::exists(store.directory()));
}

TEST(DraftStoreCatalogTest, AFolderThatCannotBeListedIsThrown)
{
    QTemporaryDir scratch;
    const QString notAFolder = scratch.filePath(u"Recovery"_s);
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    try {
        DraftStore(notAFolder).catalog();
        ADD_FAILURE() << "listed a file as a folder";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), u"POSIX"_s);
        EXPECT_EQ(error.code(), ENOTDIR);
    }
}

TEST(DraftStoreCatalogTest, DraftsOfEqualTimeKeepTheListingOrder)
{
    // Enough records that an unstable sort would reorder equal times.
    QTemporaryDir scratch;
    const DraftStore store(scratch.path() + u"/Recovery"_s);
    const QDateTime older = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const QDateTime newer = older.addSecs(60);
    // Indices 0, 3, up to 39 get the newer time, which makes 14 records, and the other 26 get the
    // older one. Saving them in turn mixes the two times, so the catalog has to sort them apart.
    for (int index = 0; index < 40; ++index) {
        store.save(DraftRecord(QUuid::createUuid(), QString::number(index), {}, DocumentFile::Encoding::utf8,
            index % 3 == 0 ? newer : older, 1));
    }

    QStringList expectedNewer;
    QStringList expectedOlder;
    const DraftCatalog catalog = store.catalog();
    // A file name gives an id but no time, so the times are looked up from the catalog. The order
    // within each time still comes from the folder alone.
    QMap<QString, QDateTime> timeOfId;
    for (const DraftRecord& record : catalog.records)
        timeOfId.insert(UuidText::upperCase(record.id()), record.updatedAt());
    for (const QString& name : listingOrder(store.directory())) {
        if (!name.endsWith(u".json"_s))
            continue;
        // Cutting the five characters of .json leaves the upper-case id. It joins the list for its
        // time, so both lists keep the listing order, and newer followed by older is the expected
        // catalog.
        const QString id = name.chopped(5);
        (timeOfId.value(id) == newer ? expectedNewer : expectedOlder).append(id);
    }

    ASSERT_EQ(catalog.records.size(), 40);
    EXPECT_EQ(expectedNewer.size(), 14);
    EXPECT_THAT(idsOf(catalog.records), ElementsAreArray(expectedNewer + expectedOlder));
}

}
