/*
 * Checks what the draft store leaves on disk and reports back when its operations succeed, meet a
 * newer or damaged copy, or run at the same time. The fixture gives each test a store whose folder
 * does not exist yet. Tests save and remove records through the store, then look at the folder
 * themselves through the helpers for bytes, modes and entry names, so the store's own listing is
 * not the only witness. Some tests overwrite a draft file directly between two store calls to
 * stage a copy that the store would not have written. Text revisions decide whether a save
 * replaces a copy, while a record's own revision decides whether a conditional removal deletes it.
 */
#include "Kestrine/Drafts/DraftDecodingError.h"
#include "Kestrine/Drafts/DraftStore.h"
#include "Kestrine/Drafts/UuidText.h"

#include "DraftTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <thread>

using namespace Qt::StringLiterals;
using namespace Kestrine;

using DraftTestSupport::storedRecord;

namespace {

// A copy made `step` seconds after the start of 2020, of the document's text revision `step`.
DraftRecord makeRecord(const QUuid& id, const QString& text, int step = 0)
{
    // One step sets both the time and the text revision, so a higher step is newer in both. Step 3
    // gives 1577836803 seconds and text revision 3, with no dependence on the clock.
    return DraftRecord(id, u"第一集.md"_s, text, DocumentFile::Encoding::utf8,
        QDateTime::fromSecsSinceEpoch(1577836800 + step, Qt::UTC), quint64(step));
}

QByteArray bytesOf(const QString& path)
{
    // A file that cannot be opened reads as empty, which no expected copy here is, so a missing
    // draft fails the comparison.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t modeOf(const QString& path)
{
    // lstat describes a link itself instead of its target. A missing path gives 0, which matches
    // none of the expected modes. The mask keeps the set-id and sticky bits too, so an expected
    // 0700 also demands that those are clear.
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Every entry of the folder, hidden ones included.
QStringList entriesOf(const QString& folder)
{
    // Sorting by name gives the fixed order that the ElementsAre checks rely on.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name);
}

QStringList temporariesIn(const QString& folder)
{
    QStringList temporaries;
    for (const QString& name : entriesOf(folder)) {
        if (name.startsWith(u".part-"_s))
            temporaries.append(name);
    }
    return temporaries;
}

class DraftStoreTest : public testing::Test {
protected:
    // Must stay declared before the store, whose initialiser reads this folder's path. Members are
    // built in declaration order.
    QTemporaryDir scratch;
    // Two missing levels, as in the data folder of a fresh account.
    DraftStore store {scratch.path() + u"/Norvelia/Recovery"_s};
};

TEST_F(DraftStoreTest, TheLocalStoreLivesInTheDataFolderAndCreatesNothing)
{
    const QString expected
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Norvelia/Recovery"_s;
    EXPECT_EQ(DraftStore::local().directory(), expected);
    EXPECT_FALSE(QFileInfo::exists(expected));
    EXPECT_TRUE(DraftStore::local().catalog().records.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(expected));
}

TEST_F(DraftStoreTest, SaveWritesOneUpperCaseNamedFileAndLeavesNoTemporary)
{
    // The id is given in lower case so that the upper-case file name below shows a conversion.
    const QUuid id = QUuid::fromString(u"abcdef01-2345-4678-89ab-cdef01234567"_s);
    const DraftRecord record = makeRecord(id, u"## 第一场\n"_s);

    store.save(record);

    // The lock file stays after the save, so it belongs in the listing of a folder at rest.
    EXPECT_THAT(entriesOf(store.directory()),
        testing::ElementsAre(".access.lock", "ABCDEF01-2345-4678-89AB-CDEF01234567.json"));
    EXPECT_EQ(store.draftPath(id), store.directory() + u"/ABCDEF01-2345-4678-89AB-CDEF01234567.json"_s);
    EXPECT_EQ(storedRecord(store, id), record);
    EXPECT_EQ(store.records(), QList<DraftRecord> {record});
}

TEST_F(DraftStoreTest, TheFolderIsOwnerOnlyAndSoAreItsFilesWhateverTheUmask)
{
    // With umask 0 nothing is masked out of the modes the store asks for, so extra permissions
    // would show. With 077 only owner bits can survive, and 022 is in between.
    for (const mode_t umask : {mode_t(0), mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(umask);
        QTemporaryDir folder;
        const DraftStore privateStore(folder.path() + u"/Norvelia/Recovery"_s);
        // The umask belongs to the whole process, so it is put back before the checks, and later
        // tests do not inherit it.
        const mode_t previousUmask = ::umask(umask);
        const QUuid id = QUuid::createUuid();
        privateStore.save(makeRecord(id, u"正文"_s));
        // The second save replaces the file, so the mode checked below is that of a replacement
        // and not just of a first copy.
        privateStore.save(makeRecord(id, u"正文二"_s));
        ::umask(previousUmask);

        EXPECT_EQ(modeOf(privateStore.directory()), 0700u);
        EXPECT_EQ(modeOf(folder.path() + u"/Norvelia"_s), 0700u);
        EXPECT_EQ(modeOf(privateStore.draftPath(id)), 0600u);
        EXPECT_EQ(modeOf(privateStore.directory() + u"/.access.lock"_s), 0600u);
    }
}

TEST_F(DraftStoreTest, AnExistingFolderIsMadeOwnerOnly)
{
    ASSERT_TRUE(QDir().mkpath(store.directory()));
    // Group access is granted on purpose: 0750 has to become 0700, which shows that the store
    // tightens a folder it did not make.
    ASSERT_EQ(::chmod(QFile::encodeName(store.directory()).constData(), 0750), 0);

    store.save(makeRecord(QUuid::createUuid(), u"正文"_s));

    EXPECT_EQ(modeOf(store.directory()), 0700u);
}

TEST_F(DraftStoreTest, ASecondSaveOfAnIdReplacesTheFirst)
{
    const QUuid id = QUuid::createUuid();
    // The first text is the longer one, so bytes left over from it would spoil the decoding of the
    // second.
    const DraftRecord first = makeRecord(id, u"第一稿，较长的一段正文。"_s, 1);
    const DraftRecord second = makeRecord(id, u"二稿"_s, 2);

    // save returns the text revision that the file holds afterwards, here that of the record just
    // written.
    EXPECT_EQ(store.save(first), 1u);
    EXPECT_EQ(store.save(second), 2u);

    EXPECT_THAT(entriesOf(store.directory()), testing::ElementsAre(".access.lock", UuidText::upperCase(id) + ".json"));
    EXPECT_EQ(storedRecord(store, id), second);
}

// A document's copies can land out of order (its timed copy and the copy of a save in place are written by
// different workers): a copy never replaces one of a newer text of its document.
TEST_F(DraftStoreTest, ASaveNeverReplacesACopyOfANewerTextOfItsDocument)
{
    const auto storedJson = [](const DraftRecord& record) { return record.toJson(); };
    // Builds an otherwise complete copy without the field, so the row tests its absence and not
    // damaged JSON.
    const auto withoutTextRevision = [](const DraftRecord& record) {
        QJsonObject object = QJsonDocument::fromJson(record.toJson()).object();
        object.remove(u"textRevision"_s);
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    };
    struct Row {
        const char* label;
        // The copy in the file of the saved record's id, of text revision 3.
        std::function<QByteArray(const DraftRecord&)> stored;
        // Compared with the stored revision 3: 4 and 3 replace the copy, while 2 does so only when
        // the file holds no usable revision for this id.
        quint64 savedTextRevision;
        bool isReplaced;
    };
    const std::vector<Row> rows {
        {"an older text", storedJson, 4, true},
        {"the same text", storedJson, 3, true},
        {"a newer text", storedJson, 2, false},
        {"a copy that has no text revision", withoutTextRevision, 2, true},
        {"a copy that cannot be decoded", [](const DraftRecord&) { return QByteArray("{\"id\":"); }, 2, true},
        {"a copy of another id",
            [&](const DraftRecord&) { return storedJson(makeRecord(QUuid::createUuid(), u"别的文稿"_s, 3)); }, 2,
            true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const QUuid id = QUuid::createUuid();
        const DraftRecord previous = makeRecord(id, u"第三版"_s, 3);
        // This save makes the folder and the file, which the row's bytes then overwrite behind the
        // store's back.
        store.save(previous);
        const QByteArray storedBytes = row.stored(previous);
        QFile file(store.draftPath(id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(storedBytes), storedBytes.size());
        // Closing flushes the bytes, so the store reads the whole staged copy.
        file.close();
        const DraftRecord saved = makeRecord(id, u"另一版"_s, int(row.savedTextRevision));

        const quint64 held = store.save(saved);

        // A refused save does not throw; its result tells the caller. In the row with a newer
        // text, saving revision 2 over 3 returns 3, whereas saving 4 over 3 returns 4.
        EXPECT_EQ(held, row.isReplaced ? row.savedTextRevision : 3u);
        // Comparing bytes also works for the rows whose copy cannot be decoded, and shows that a
        // kept copy was left exactly as it was.
        EXPECT_EQ(bytesOf(store.draftPath(id)), row.isReplaced ? saved.toJson() : storedBytes);
        EXPECT_THAT(temporariesIn(store.directory()), testing::IsEmpty());
    }
}

TEST_F(DraftStoreTest, RemoveDeletesOnlyTheDraftOfItsId)
{
    const QUuid kept = QUuid::createUuid();
    const QUuid removed = QUuid::createUuid();
    store.save(makeRecord(kept, u"留下"_s));
    store.save(makeRecord(removed, u"删除"_s));

    store.remove(removed);
    EXPECT_FALSE(QFileInfo::exists(store.draftPath(removed)));
    EXPECT_TRUE(QFileInfo::exists(store.draftPath(kept)));

    // Removing again, or an id that never had a copy, is no error and changes nothing.
    const QStringList before = entriesOf(store.directory());
    store.remove(removed);
    store.remove(QUuid::createUuid());
    EXPECT_EQ(entriesOf(store.directory()), before);
}

TEST_F(DraftStoreTest, RemovingFromAFolderThatWasNeverMadeCreatesNothing)
{
    const DraftRecord record = makeRecord(QUuid::createUuid(), u"正文"_s);

    store.remove(record.id());
    store.removeIfUnchanged(record);

    // Checks the upper of the two missing levels, so a removal that made only the parent folder
    // would fail as well.
    EXPECT_FALSE(QFileInfo::exists(scratch.path() + u"/Norvelia"_s));
}

TEST_F(DraftStoreTest, RemovalsMakeTheLockFileInAFolderThatHasNone)
{
    ASSERT_TRUE(QDir().mkpath(store.directory()));

    // No draft has this id, yet the removal still takes the folder's lock and so creates the lock
    // file.
    store.remove(QUuid::createUuid());

    EXPECT_THAT(entriesOf(store.directory()), testing::ElementsAre(".access.lock"));
    EXPECT_EQ(modeOf(store.directory() + u"/.access.lock"_s), 0600u);
}

TEST_F(DraftStoreTest, RemoveIfUnchangedDeletesOnlyTheCopyOfTheSameRevision)
{
    const QUuid id = QUuid::createUuid();
    const DraftRecord older = makeRecord(id, u"旧"_s, 1);
    const DraftRecord newer = makeRecord(id, u"新"_s, 2);
    store.save(older);
    store.save(newer);

    // A newer copy was saved after the caller's: it stays, and that is no error.
    store.removeIfUnchanged(older);
    // The file at this id's path now holds revision 2 of the text, so the caller's older record no
    // longer matches it.
    EXPECT_EQ(storedRecord(store, id), newer);

    // Same text and time but another write: the revision alone decides.
    store.removeIfUnchanged(makeRecord(id, u"新"_s, 2));
    EXPECT_EQ(storedRecord(store, id), newer);

    store.removeIfUnchanged(newer);
    EXPECT_FALSE(QFileInfo::exists(store.draftPath(id)));

    // Nothing left to compare with.
    store.removeIfUnchanged(newer);
}

TEST_F(DraftStoreTest, RemoveIfUnchangedThrowsForACopyItCannotDecodeAndKeepsIt)
{
    const QUuid id = QUuid::createUuid();
    const DraftRecord record = makeRecord(id, u"正文"_s);
    store.save(record);
    QFile file(store.draftPath(id));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A JSON object cut off after its first key, which cannot be decoded.
    file.write("{\"id\":");
    file.close();

    // Without a readable revision the store cannot tell whether this is the caller's copy, so it
    // throws and deletes nothing.
    EXPECT_THROW(store.removeIfUnchanged(record), DraftDecodingError);
    EXPECT_TRUE(QFileInfo::exists(store.draftPath(id)));
}

TEST_F(DraftStoreTest, ConcurrentWritersAndAReaderNeverSeeAPartialCopy)
{
    // Several documents' writers share the folder while the recover command lists it. Each writer also
    // withdraws its previous copy conditionally, which must never take the newer copy with it.
    constexpr int writerCount = 6;
    constexpr int savesPerWriter = 12;
    std::vector<QUuid> ids(writerCount);
    for (QUuid& id : ids)
        id = QUuid::createUuid();
    // Each writer touches only its own slot, and the main thread reads them after joining, so the
    // slots need no lock. An empty slot means there is no previous copy to withdraw yet.
    std::vector<std::optional<DraftRecord>> lastSaved(writerCount);
    // Makes the folder before the threads start and adds one draft that no writer touches.
    store.save(makeRecord(QUuid::createUuid(), u"起点"_s));

    // Keeps the reader listing for as long as a writer is running, and ends its loop when the last
    // one is done.
    std::atomic<int> writersLeft = writerCount;
    std::atomic<qsizetype> unreadableSeen = 0;
    std::atomic<int> failures = 0;
    std::thread reader([&] {
        while (writersLeft > 0) {
            try {
                unreadableSeen += store.catalog().unreadableCount;
            } catch (...) {
                ++failures;
            }
        }
    });
    std::vector<std::thread> writers;
    for (int writer = 0; writer < writerCount; ++writer) {
        writers.emplace_back([&, writer] {
            for (int save = 0; save < savesPerWriter; ++save) {
                // Texts grow from 200 to 2400 characters and the text revision rises from 0 to 11,
                // so no save is refused as older than the copy in the file.
                const DraftRecord record = makeRecord(ids[writer], QString(200 * (save + 1), u'字'), save);
                try {
                    store.save(record);
                    // Runs after the newer save on purpose: the file now holds another revision,
                    // so this must delete nothing.
                    if (lastSaved[writer])
                        store.removeIfUnchanged(*lastSaved[writer]);
                    lastSaved[writer] = record;
                } catch (...) {
                    // An exception that left the thread function would end the whole program.
                    // Caught here, it is counted and the writer still reaches the decrement that
                    // lets the reader stop.
                    ++failures;
                }
            }
            --writersLeft;
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    // Joined last, because the reader stops only once all writers have counted themselves out.
    reader.join();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(unreadableSeen, 0);
    EXPECT_THAT(temporariesIn(store.directory()), testing::IsEmpty());
    const DraftCatalog catalog = store.catalog();
    EXPECT_EQ(catalog.unreadableCount, 0);
    // Six writers with one id each plus the starting draft make seven records, however many saves
    // each writer did.
    ASSERT_EQ(catalog.records.size(), writerCount + 1);
    for (const std::optional<DraftRecord>& record : lastSaved)
        EXPECT_EQ(storedRecord(store, record->id()), *record);
}

}
