/*
 * Checks how the mode chosen for a file is remembered under its path, with all files sharing one
 * dictionary value in a settings file. The store under test and the fixture's own QSettings work
 * on the same INI file, so a test can plant a stored value before building the store, or look at
 * the raw result after setMode without relying on mode(). The cases cover the spelling of paths,
 * values that cannot be used, neighbouring settings and calls from several threads.
 */
#include "Norvelia/Document/DocumentModeStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

// The temporary folder is new for each test, so no test finds modes that another one stored.
class DocumentModeStoreTest : public testing::Test {
protected:
    Settings settingsFile() const { return Settings::inFile(settingsPath()); }

    QString settingsPath() const { return folder.filePath(u"settings.ini"_s); }

    // QSettings can be neither copied nor moved; the braced return builds it directly in the
    // caller's place.
    QSettings settings() const { return {settingsPath(), QSettings::IniFormat}; }

    void writeSetting(const QString& key, const QVariant& value)
    {
        // A short-lived object: its destructor writes the value out before the test goes on.
        QSettings stored(settingsPath(), QSettings::IniFormat);
        stored.setValue(key, value);
    }

    QVariant storedDictionary() const { return settings().value(Settings::documentModesKey); }

    QTemporaryDir folder;
};

TEST(DocumentModeTest, RawValuesAreTheCaseNamesAndMatchExactly)
{
    EXPECT_THAT(allDocumentModes, testing::ElementsAre(DocumentMode::screenplay, DocumentMode::note));
    EXPECT_EQ(documentModeRawValue(DocumentMode::screenplay), u"screenplay"_s);
    EXPECT_EQ(documentModeRawValue(DocumentMode::note), u"note"_s);

    // Matching is exact: a different case, a space on either side or a null string gives no mode.
    const std::vector<std::pair<QString, std::optional<DocumentMode>>> cases = {
        {u"screenplay"_s, DocumentMode::screenplay},
        {u"note"_s, DocumentMode::note},
        {u"Note"_s, std::nullopt},
        {u"SCREENPLAY"_s, std::nullopt},
        {u" note"_s, std::nullopt},
        {u"note "_s, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(documentModeFromRawValue(text), expected);
    }
}

TEST_F(DocumentModeStoreTest, RemembersTheLatestModeOfEachFileAsOneDictionaryValue)
{
    DocumentModeStore store(settingsFile());
    const QString script = folder.filePath(u"第一集.md"_s);
    const QString notes = folder.filePath(u"人物笔记.md"_s);

    EXPECT_EQ(store.mode(script), std::nullopt);
    store.setMode(DocumentMode::note, script);
    store.setMode(DocumentMode::note, notes);
    // The second mode for the same path replaces the first, so three writes leave two entries.
    store.setMode(DocumentMode::screenplay, script);

    EXPECT_EQ(store.mode(script), DocumentMode::screenplay);
    EXPECT_EQ(store.mode(notes), DocumentMode::note);
    // The paths live inside the one value, never as settings keys or groups.
    EXPECT_EQ(settings().allKeys(), QStringList{Settings::documentModesKey});
    // Checked before the content, since toMap() gives an empty map for a value of another type,
    // which would hide the real cause of a failure.
    ASSERT_EQ(storedDictionary().typeId(), QMetaType::QVariantMap);
    const QVariantMap expected = {{script, u"screenplay"_s}, {notes, u"note"_s}};
    EXPECT_EQ(storedDictionary().toMap(), expected);
}

TEST_F(DocumentModeStoreTest, ARememberedModeSurvivesAFreshStoreOnTheSameSettingsFile)
{
    const QString path = folder.filePath(u"剧本.md"_s);
    {
        // The first store is destroyed before the second is built, so nothing kept in that object
        // can supply the answer.
        DocumentModeStore before(settingsFile());
        before.setMode(DocumentMode::note, path);
    }
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Norvelia.DocumentModes.v1"));

    DocumentModeStore after(settingsFile());
    EXPECT_EQ(after.mode(path), DocumentMode::note);
}

TEST_F(DocumentModeStoreTest, SpellingsOfOnePathShareOneEntry)
{
    DocumentModeStore store(settingsFile());
    const QString canonical = u"/work/scripts/剧本.md"_s;
    // Cleaning works on the text alone: "." goes, "drafts/.." cancels out and "//" becomes "/",
    // which leaves the canonical path. The test creates none of these files.
    store.setMode(DocumentMode::note, u"/work/./drafts/../scripts//剧本.md"_s);

    // In the last two spellings ".." climbs past the root and stays there, so
    // "/work/../../../work" is "/work" again.
    const QStringList spellings = {
        canonical,
        u"/work/scripts/./剧本.md"_s,
        u"/work/other/../scripts/剧本.md"_s,
        u"/work//scripts/剧本.md"_s,
        u"/../work/scripts/剧本.md"_s,
        u"/work/../../../work/scripts/剧本.md"_s,
    };
    for (const QString& spelling : spellings) {
        SCOPED_TRACE(spelling.toStdString());
        EXPECT_EQ(store.mode(spelling), DocumentMode::note);
    }
    store.setMode(DocumentMode::screenplay, u"/work/scripts/../scripts/剧本.md"_s);
    // A write under yet another spelling changes the existing entry, whose key is the cleaned
    // path, and adds no second one.
    EXPECT_EQ(storedDictionary().toMap(), (QVariantMap{{canonical, u"screenplay"_s}}));
}

TEST_F(DocumentModeStoreTest, SymbolicLinksAreNotResolved)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"real"_s));
    ASSERT_TRUE(QFile::link(folder.filePath(u"real"_s), folder.filePath(u"link"_s)));
    // The file has to exist: only then could a store that resolves links map both names to one
    // path, which this test rules out.
    QFile file(folder.filePath(u"real/a.md"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    DocumentModeStore store(settingsFile());

    store.setMode(DocumentMode::note, folder.filePath(u"link/a.md"_s));

    EXPECT_EQ(store.mode(folder.filePath(u"real/a.md"_s)), std::nullopt);
    EXPECT_EQ(store.mode(folder.filePath(u"link/a.md"_s)), DocumentMode::note);
}

TEST_F(DocumentModeStoreTest, UnreadableStoredSettingsFallBackToDefaultsWithoutLosingOtherEntries)
{
    struct Case {
        const char* name;
        QVariant stored;
    };
    // One unusable value spoils the whole dictionary: "/a.md" holds a valid "note" and still
    // answers none. The byte array shows that a value which merely converts to a string is refused
    // too.
    const std::vector<Case> cases = {
        {"a dictionary with one non-string value",
         QVariantMap{{u"/a.md"_s, u"note"_s}, {u"/b.md"_s, 3}}},
        {"a dictionary with a byte-array value",
         QVariantMap{{u"/a.md"_s, u"note"_s}, {u"/b.md"_s, QByteArray("note")}}},
        {"a string", u"note"_s},
        {"a list", QStringList{u"/a.md"_s, u"note"_s}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case starts without a settings file, so nothing written by the previous case
        // remains.
        QFile::remove(settingsPath());
        writeSetting(Settings::documentModesKey, testCase.stored);
        // These neighbours, one of them inside a group, must outlive the write that replaces the
        // dictionary.
        writeSetting(u"Norvelia.FontScale"_s, 1.2);
        writeSetting(u"LocalFolderLibrary/Bookmarks"_s, u"kept"_s);
        DocumentModeStore store(settingsFile());

        EXPECT_EQ(store.mode(u"/a.md"_s), std::nullopt);
        EXPECT_EQ(store.mode(u"/b.md"_s), std::nullopt);

        // The next write starts from an empty dictionary, so only its own entry is left.
        store.setMode(DocumentMode::screenplay, u"/c.md"_s);
        EXPECT_EQ(storedDictionary().toMap(), (QVariantMap{{u"/c.md"_s, u"screenplay"_s}}));
        EXPECT_EQ(settings().value(u"Norvelia.FontScale"_s).toDouble(), 1.2);
        EXPECT_EQ(settings().value(u"LocalFolderLibrary/Bookmarks"_s).toString(), u"kept"_s);
    }
}

TEST_F(DocumentModeStoreTest, AnUnknownModeNameAnswersNoneForThatFileOnly)
{
    // All values here are strings, so the dictionary counts as readable although two of its names
    // match no mode. "Note" fails by its capital letter alone.
    writeSetting(Settings::documentModesKey,
        QVariantMap{
            {u"/a.md"_s, u"Note"_s},
            {u"/b.md"_s, u"note"_s},
            {u"/c.md"_s, u"outline"_s},
        });
    DocumentModeStore store(settingsFile());

    EXPECT_EQ(store.mode(u"/a.md"_s), std::nullopt);
    EXPECT_EQ(store.mode(u"/b.md"_s), DocumentMode::note);
    EXPECT_EQ(store.mode(u"/c.md"_s), std::nullopt);

    // The dictionary itself is readable, so a write keeps the other entries as they are.
    store.setMode(DocumentMode::screenplay, u"/d.md"_s);
    // "/a.md" and "/c.md" answered none above, yet their text is written back unchanged.
    const QVariantMap expected = {
        {u"/a.md"_s, u"Note"_s},
        {u"/b.md"_s, u"note"_s},
        {u"/c.md"_s, u"outline"_s},
        {u"/d.md"_s, u"screenplay"_s},
    };
    EXPECT_EQ(storedDictionary().toMap(), expected);
}

TEST_F(DocumentModeStoreTest, CallersOnSeveralThreadsLoseNoEntry)
{
    // All threads share this one store. Since the entries live in a single value, two unguarded
    // writes could each start from the same dictionary, and the later one would drop the other's
    // entry.
    DocumentModeStore store(settingsFile());
    constexpr int threadCount = 4;
    constexpr int filesPerThread = 15;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread) {
        // `thread` is captured by value because the loop changes it while the threads run. The
        // references stay valid, as the threads are joined before the test ends.
        threads.emplace_back([&, thread] {
            for (int file = 0; file < filesPerThread; ++file)
                store.setMode(DocumentMode::note, u"/t%1/f%2.md"_s.arg(thread).arg(file));
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // 4 threads with 15 files each make 60 different paths, so a smaller count means a lost entry.
    EXPECT_EQ(storedDictionary().toMap().size(), threadCount * filesPerThread);
    EXPECT_EQ(store.mode(u"/t3/f14.md"_s), DocumentMode::note);
}

}
