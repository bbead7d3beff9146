#include "Document/DocumentModeStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <thread>
#include <vector>

namespace {

class DocumentModeStoreTest : public testing::Test {
protected:
    DocumentModeStore::SettingsProvider settingsProvider()
    {
        return [path = settingsPath()] { return std::make_unique<QSettings>(path, QSettings::IniFormat); };
    }

    QString settingsPath() const { return folder.filePath(QStringLiteral("settings.ini")); }

    QSettings settings() const { return {settingsPath(), QSettings::IniFormat}; }

    void writeSetting(const QString& key, const QVariant& value)
    {
        QSettings stored(settingsPath(), QSettings::IniFormat);
        stored.setValue(key, value);
    }

    QVariant storedDictionary() const { return settings().value(DocumentModeStore::key); }

    std::optional<DocumentMode> modeOf(DocumentModeStore& store, const QString& path)
    {
        std::lock_guard guard(store.lock);
        return store.mode(path);
    }

    void setModeOf(DocumentModeStore& store, DocumentMode mode, const QString& path)
    {
        std::lock_guard guard(store.lock);
        store.setMode(mode, path);
    }

    QTemporaryDir folder;
};

TEST(DocumentModeTest, RawValuesAreTheCaseNamesAndMatchExactly)
{
    EXPECT_THAT(allDocumentModes, testing::ElementsAre(DocumentMode::screenplay, DocumentMode::note));
    EXPECT_EQ(rawValue(DocumentMode::screenplay), QStringLiteral("screenplay"));
    EXPECT_EQ(rawValue(DocumentMode::note), QStringLiteral("note"));

    const std::vector<std::pair<QString, std::optional<DocumentMode>>> cases = {
        {QStringLiteral("screenplay"), DocumentMode::screenplay},
        {QStringLiteral("note"), DocumentMode::note},
        {QStringLiteral("Note"), std::nullopt},
        {QStringLiteral("SCREENPLAY"), std::nullopt},
        {QStringLiteral(" note"), std::nullopt},
        {QStringLiteral("note "), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(documentModeFromRawValue(text), expected);
    }
}

TEST_F(DocumentModeStoreTest, RemembersTheLatestModeOfEachFileAsOneDictionaryValue)
{
    DocumentModeStore store(settingsProvider());
    const QString script = folder.filePath(QStringLiteral("第一集.md"));
    const QString notes = folder.filePath(QStringLiteral("人物笔记.md"));

    EXPECT_EQ(modeOf(store, script), std::nullopt);
    setModeOf(store, DocumentMode::note, script);
    setModeOf(store, DocumentMode::note, notes);
    setModeOf(store, DocumentMode::screenplay, script);

    EXPECT_EQ(modeOf(store, script), DocumentMode::screenplay);
    EXPECT_EQ(modeOf(store, notes), DocumentMode::note);
    // The paths live inside the one value, never as settings keys or groups.
    EXPECT_EQ(settings().allKeys(), QStringList{DocumentModeStore::key});
    ASSERT_EQ(storedDictionary().typeId(), QMetaType::QVariantMap);
    const QVariantMap expected = {{script, QStringLiteral("screenplay")}, {notes, QStringLiteral("note")}};
    EXPECT_EQ(storedDictionary().toMap(), expected);
}

TEST_F(DocumentModeStoreTest, ARememberedModeSurvivesAFreshStoreOnTheSameSettingsFile)
{
    const QString path = folder.filePath(QStringLiteral("剧本.md"));
    {
        DocumentModeStore before(settingsProvider());
        setModeOf(before, DocumentMode::note, path);
    }
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Norvelia.DocumentModes.v1"));

    DocumentModeStore after(settingsProvider());
    EXPECT_EQ(modeOf(after, path), DocumentMode::note);
}

TEST_F(DocumentModeStoreTest, SpellingsOfOnePathShareOneEntry)
{
    DocumentModeStore store(settingsProvider());
    const QString canonical = QStringLiteral("/work/scripts/剧本.md");
    setModeOf(store, DocumentMode::note, QStringLiteral("/work/./drafts/../scripts//剧本.md"));

    const QStringList spellings = {
        canonical,
        QStringLiteral("/work/scripts/./剧本.md"),
        QStringLiteral("/work/other/../scripts/剧本.md"),
        QStringLiteral("/work//scripts/剧本.md"),
        QStringLiteral("/../work/scripts/剧本.md"),
        QStringLiteral("/work/../../../work/scripts/剧本.md"),
    };
    for (const QString& spelling : spellings) {
        SCOPED_TRACE(spelling.toStdString());
        EXPECT_EQ(modeOf(store, spelling), DocumentMode::note);
    }
    setModeOf(store, DocumentMode::screenplay, QStringLiteral("/work/scripts/../scripts/剧本.md"));
    EXPECT_EQ(storedDictionary().toMap(), (QVariantMap{{canonical, QStringLiteral("screenplay")}}));
}

TEST_F(DocumentModeStoreTest, SymbolicLinksAreNotResolved)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("real")));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("real")), folder.filePath(QStringLiteral("link"))));
    QFile file(folder.filePath(QStringLiteral("real/a.md")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    DocumentModeStore store(settingsProvider());

    setModeOf(store, DocumentMode::note, folder.filePath(QStringLiteral("link/a.md")));

    EXPECT_EQ(modeOf(store, folder.filePath(QStringLiteral("real/a.md"))), std::nullopt);
    EXPECT_EQ(modeOf(store, folder.filePath(QStringLiteral("link/a.md"))), DocumentMode::note);
}

TEST_F(DocumentModeStoreTest, UnreadableStoredSettingsFallBackToDefaultsWithoutLosingOtherEntries)
{
    struct Case {
        const char* name;
        QVariant stored;
    };
    const std::vector<Case> cases = {
        {"a dictionary with one non-string value",
         QVariantMap{{QStringLiteral("/a.md"), QStringLiteral("note")}, {QStringLiteral("/b.md"), 3}}},
        {"a dictionary with a byte-array value",
         QVariantMap{{QStringLiteral("/a.md"), QStringLiteral("note")}, {QStringLiteral("/b.md"), QByteArray("note")}}},
        {"a string", QStringLiteral("note")},
        {"a list", QStringList{QStringLiteral("/a.md"), QStringLiteral("note")}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QFile::remove(settingsPath());
        writeSetting(DocumentModeStore::key, testCase.stored);
        writeSetting(QStringLiteral("Norvelia.FontScale"), 1.2);
        writeSetting(QStringLiteral("LocalFolderLibrary/Bookmarks"), QStringLiteral("kept"));
        DocumentModeStore store(settingsProvider());

        EXPECT_EQ(modeOf(store, QStringLiteral("/a.md")), std::nullopt);
        EXPECT_EQ(modeOf(store, QStringLiteral("/b.md")), std::nullopt);

        // The next write starts from an empty dictionary, so only its own entry is left.
        setModeOf(store, DocumentMode::screenplay, QStringLiteral("/c.md"));
        EXPECT_EQ(storedDictionary().toMap(), (QVariantMap{{QStringLiteral("/c.md"), QStringLiteral("screenplay")}}));
        EXPECT_EQ(settings().value(QStringLiteral("Norvelia.FontScale")).toDouble(), 1.2);
        EXPECT_EQ(settings().value(QStringLiteral("LocalFolderLibrary/Bookmarks")).toString(), QStringLiteral("kept"));
    }
}

TEST_F(DocumentModeStoreTest, AnUnknownModeNameAnswersNoneForThatFileOnly)
{
    writeSetting(DocumentModeStore::key,
        QVariantMap{
            {QStringLiteral("/a.md"), QStringLiteral("Note")},
            {QStringLiteral("/b.md"), QStringLiteral("note")},
            {QStringLiteral("/c.md"), QStringLiteral("outline")},
        });
    DocumentModeStore store(settingsProvider());

    EXPECT_EQ(modeOf(store, QStringLiteral("/a.md")), std::nullopt);
    EXPECT_EQ(modeOf(store, QStringLiteral("/b.md")), DocumentMode::note);
    EXPECT_EQ(modeOf(store, QStringLiteral("/c.md")), std::nullopt);

    // The dictionary itself is readable, so a write keeps the other entries as they are.
    setModeOf(store, DocumentMode::screenplay, QStringLiteral("/d.md"));
    const QVariantMap expected = {
        {QStringLiteral("/a.md"), QStringLiteral("Note")},
        {QStringLiteral("/b.md"), QStringLiteral("note")},
        {QStringLiteral("/c.md"), QStringLiteral("outline")},
        {QStringLiteral("/d.md"), QStringLiteral("screenplay")},
    };
    EXPECT_EQ(storedDictionary().toMap(), expected);
}

TEST_F(DocumentModeStoreTest, CallersOnSeveralThreadsHoldingTheLockLoseNoEntry)
{
    DocumentModeStore store(settingsProvider());
    constexpr int threadCount = 4;
    constexpr int filesPerThread = 15;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread) {
        threads.emplace_back([&, thread] {
            for (int file = 0; file < filesPerThread; ++file)
                setModeOf(store, DocumentMode::note, QStringLiteral("/t%1/f%2.md").arg(thread).arg(file));
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(storedDictionary().toMap().size(), threadCount * filesPerThread);
    EXPECT_EQ(modeOf(store, QStringLiteral("/t3/f14.md")), DocumentMode::note);
}

TEST(DocumentModeStoreSharedTest, TheSharedStoreUsesTheStandardSettings)
{
    DocumentModeStore& store = DocumentModeStore::shared();
    EXPECT_EQ(&store, &DocumentModeStore::shared());
    const QString path = QDir(QDir::homePath()).filePath(QStringLiteral("剧本/共享.md"));
    {
        std::lock_guard guard(store.lock);
        store.setMode(DocumentMode::note, path);
    }

    const QSettings standard(QStringLiteral("Norvelia"), QStringLiteral("Norvelia"));
    EXPECT_EQ(standard.value(DocumentModeStore::key).toMap().value(path).toString(), QStringLiteral("note"));
}

}
