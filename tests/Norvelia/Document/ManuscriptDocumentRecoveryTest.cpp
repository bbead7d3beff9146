/*
 * Checks the life of recovery copies against real files: when typing produces one, how a failed or
 * overtaken write is handled, when a copy is removed, and how a leftover copy is listed and
 * adopted by a new document. The tests edit documents opened through one controller and push a
 * shared clock past the copy delay, then compare the status text, the stored record and the
 * folder's contents. Tests that need a copy caught halfway take a folder lock before the edit,
 * wait for the temporary file to appear, act, and then release the lock. Tests that count writes
 * watch the folder through inotify, and the watcher has to exist before the first edit.
 */
#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/ManuscriptDocument.h"

#include "DocumentTestSupport.h"
#include "TestEnvironment.h"

#include <gmock/gmock.h>

#include <QTemporaryDir>

#include <sys/inotify.h>
#include <thread>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

using namespace DocumentTestSupport;

namespace {

// Every file created in and renamed into the recovery folder, in order, as the kernel reports them: a copy
// is one temporary file created and one rename onto the copy's name.
class RecoveryFolderEvents {
public:
    struct Event {
        // True for a rename onto the watched document's copy, false for the creation of a ".part-"
        // file.
        bool isCommit;
        std::chrono::milliseconds time;
    };

    // Takes the copy's file name from the store, so renames for other documents are not counted.
    // Events from before construction are lost.
    explicit RecoveryFolderEvents(const QUuid& id)
        : copyName(QFile::encodeName(QFileInfo(DraftStore::local().draftPath(id)).fileName()))
    {
        // A watch can only be added to a folder that exists, and SetUp has just removed this one.
        makeRecoveryFolder();
        // Non-blocking, because collect() reads until nothing is left; a blocking descriptor would
        // hang there once the queue is empty.
        descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(::inotify_add_watch(descriptor, QFile::encodeName(recoveryFolder()).constData(), IN_CREATE | IN_MOVED_TO), 0);
    }
    // Closing the inotify descriptor also drops its watch.
    ~RecoveryFolderEvents() { ::close(descriptor); }

    // Reads what arrived since the last call, noting it at the given time.
    void collect(std::chrono::milliseconds now = {})
    {
        // The buffer is read through inotify_event pointers, so it needs that type's alignment.
        // One read can return several events, each with a name of variable length.
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t length = ::read(descriptor, buffer, sizeof buffer);
            // An empty queue makes the read fail with EAGAIN, which is the normal way out of the
            // loop.
            if (length <= 0)
                return;
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                // The kernel pads the name with null bytes up to len; building from a C string
                // stops at the first one, so comparisons see the bare name. An event without a
                // name has len 0, and its name field must not be read.
                const QByteArray name(event->len ? event->name : "");
                // Commits are matched by the exact copy name, creations only by prefix, so a
                // temporary file for another document's copy would be counted too. Tests that
                // check the full event list therefore edit a single document.
                if ((event->mask & IN_MOVED_TO) && name == copyName)
                    events.push_back({true, now});
                else if ((event->mask & IN_CREATE) && name.startsWith(".part-"))
                    events.push_back({false, now});
                // Events are packed one after another: the next starts after the fixed header plus
                // this event's padded name.
                offset += qsizetype(sizeof(inotify_event)) + event->len;
            }
        }
    }

    int commits() const
    {
        return int(std::count_if(events.begin(), events.end(), [](const Event& event) { return event.isCommit; }));
    }

    std::vector<Event> events;

private:
    // Kept in the file system's encoding, since inotify reports names as raw bytes.
    QByteArray copyName;
    int descriptor = -1;
};

class ManuscriptDocumentRecoveryTest : public DocumentTimeFixture {
protected:
    void SetUp() override
    {
        // Clears both forms the path can take: a plain file, as the unlistable folder test
        // creates, which removeRecursively would not handle, or a folder with copies left by an
        // earlier test. Each call has no effect on the other form.
        QFile::remove(recoveryFolder());
        QDir(recoveryFolder()).removeRecursively();
    }

    // Lets the recovery delay pass, then runs the event loop until the copy that it started (if any) is
    // written and its result has arrived.
    void passRecoveryDelay(ManuscriptDocument& document)
    {
        // The order matters: the advance starts the copy, the wait lets its write finish, and the
        // event loop then delivers the result to the document. Without the last step the status
        // would still be the old one.
        clock->advance(services->timings.recoveryCopyDelay);
        document.waitForPendingWrites();
        QCoreApplication::processEvents();
    }

    // Writes straight through the store, as if another session had left the copy behind. Passing
    // the id of an existing copy overwrites that copy.
    static DraftRecord saveCopy(const QString& name, const QString& text, const QDateTime& updatedAt,
        DocumentFile::Encoding encoding = DocumentFile::Encoding::utf8, const QUuid& id = QUuid::createUuid())
    {
        DraftRecord record(id, name, text, encoding, updatedAt, 1);
        DraftStore::local().save(record);
        return record;
    }

    // Keeps the controller's order, so callers can check the sorting as well as the contents.
    QList<QUuid> unopenedIds()
    {
        QList<QUuid> ids;
        for (const DraftRecord& record : controller.unopenedRecoveryCopies())
            ids.append(record.id());
        return ids;
    }

    QTemporaryDir folder {TestEnvironment::homePath() + u"/documents-XXXXXX"_s};
    // Members are built from here down and destroyed in reverse: the timings and the controller
    // both use the services, so the services must be declared first and outlive them.
    std::shared_ptr<ScriptedPrompter> prompter = std::make_shared<ScriptedPrompter>();
    std::shared_ptr<DocumentServices> services = testServices(std::make_shared<AtomicFileWriter>(), clock);
    ScopedTimings timings {*services, 20ms};
    DocumentController controller {prompter, services};
};

TEST_F(ManuscriptDocumentRecoveryTest, ContinuousTypingWritesACopyAboutEveryDelayOneAtATime)
{
    constexpr std::chrono::milliseconds delay = 40ms;
    const ScopedTimings throttle {*services, delay};
    ManuscriptDocument& document = controller.openUntitledDocument(false);
    RecoveryFolderEvents folderEvents(document.recoveryID());
    QString text;

    // A key every 3 ms; each copy takes as long as the disk needs, during which no time passes.
    std::optional<std::chrono::milliseconds> firstCommitAfter;
    // Counting from zero, 160 keys at 3 ms reach the limit of 12 * 40 = 480 ms.
    while (elapsed() < 12 * delay) {
        text += u"字"_s;
        document.updateText(text);
        clock->advance(3ms);
        // Finishing the write before the next key means the disk's speed cannot change how many
        // copies fit into the typing time.
        document.waitForPendingWrites();
        QCoreApplication::processEvents();
        folderEvents.collect(elapsed());
        if (!firstCommitAfter && folderEvents.commits() > 0)
            firstCommitAfter = elapsed();
    }
    const std::chrono::milliseconds typingTime = elapsed();
    const int commitsWhileTyping = folderEvents.commits();

    // Copies are written while the author types, not only once the typing stops ...
    ASSERT_TRUE(firstCommitAfter.has_value());
    // Time moves in steps of 3 ms, so a 40 ms delay is first seen to have passed at 42 ms.
    EXPECT_GE(*firstCommitAfter, delay);
    // With a copy every 42 ms, 480 ms leave room for 11; the bound of 9 allows some slack but
    // still fails if each key restarted the delay.
    EXPECT_GE(commitsWhileTyping, 9);
    // ... and never more often than the delay allows, each copy finished before the next begins.
    EXPECT_LE(commitsWhileTyping, typingTime / delay);
    // Creations must sit at even indexes and renames at odd ones. Two creations in a row would
    // mean that a second copy began before the first was in place.
    for (size_t index = 0; index < folderEvents.events.size(); ++index)
        EXPECT_EQ(folderEvents.events[index].isCommit, index % 2 == 1) << "event " << index;

    // The last keys may have come after the last copy, so the final text is checked only once the
    // status reports it as stored.
    ASSERT_TRUE(waitUntil([&] { return status(document) == "未命名 · 恢复副本已存"; }));
    EXPECT_EQ(storedCopy(document.recoveryID())->text(), text);
}

TEST_F(ManuscriptDocumentRecoveryTest, TypingWhileACopyIsInFlightQueuesNoFurtherWrite)
{
    ManuscriptDocument& document = controller.openUntitledDocument(false);
    RecoveryFolderEvents folderEvents(document.recoveryID());
    RecoveryFolderLock folderLock;
    QString text = u"甲"_s;
    document.updateText(text);
    clock->advance(services->timings.recoveryCopyDelay);
    // The temporary file proves that the write has begun and is now held by the lock. Typing
    // before this point could still change the text of the first copy.
    ASSERT_TRUE(waitUntil([] { return !temporaryCopies().isEmpty(); }));

    // Several delays of typing while the first copy cannot finish.
    for (int key = 0; key < 40; ++key) {
        text += u"字"_s;
        document.updateText(text);
        clock->advance(3ms);
        QCoreApplication::processEvents();
    }
    // The 40 keys cover 120 ms, several times the delay, yet no timer may be pending on the clock:
    // the next copy is arranged only after the one in flight ends.
    EXPECT_EQ(clock->waiting(), 0);
    folderLock.release();

    ASSERT_TRUE(waitUntil([&] { return status(document) == "未命名 · 恢复副本已存"; }));
    // One more delay without typing gives a surplus third copy the chance to show up before the
    // events are read.
    passRecoveryDelay(document);
    folderEvents.collect();
    // The copy in flight, then one copy of the newest text.
    EXPECT_EQ(folderEvents.events.size(), 4u);
    EXPECT_EQ(folderEvents.commits(), 2);
    EXPECT_EQ(storedCopy(document.recoveryID())->text(), text);
}

TEST_F(ManuscriptDocumentRecoveryTest, OneKeyGivesOneCopyOfTheDocument)
{
    const QString path = folder.filePath(u"第一集.md"_s);
    {
        // The inner scope closes the file, so its bytes are on disk before the document opens it.
        // They begin with the big-endian UTF-16 byte order mark, and the copy has to carry that
        // encoding on.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xFE\xFF\x75\x32", 4);
    }
    ManuscriptDocument& document = controller.openDocument(path, false);
    RecoveryFolderEvents folderEvents(document.recoveryID());
    // Taken from the system clock, not the test clock, with a second of margin so that a stored
    // time rounded down still passes.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);

    document.updateText(u"田野"_s);
    EXPECT_EQ(status(document), "原稿待存");
    passRecoveryDelay(document);
    EXPECT_EQ(status(document), "原稿待存 · 恢复副本已存");
    // A second delay without an edit must not write again, which the commit count below confirms.
    passRecoveryDelay(document);
    folderEvents.collect();

    EXPECT_EQ(folderEvents.commits(), 1);
    const std::optional<DraftRecord> copy = storedCopy(document.recoveryID());
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->id(), document.recoveryID());
    EXPECT_EQ(copy->name(), u"第一集.md"_s);
    EXPECT_EQ(copy->text(), u"田野"_s);
    EXPECT_EQ(copy->encoding(), DocumentFile::Encoding::utf16BigEndian);
    EXPECT_GE(copy->updatedAt(), before);
}

TEST_F(ManuscriptDocumentRecoveryTest, ASaveThatEndsDuringACopyHasTheCopyRemovedAfterIt)
{
    const QString path = folder.filePath(u"第一集.md"_s);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("甲");
    }
    ManuscriptDocument& document = controller.openDocument(path, false);
    QStringList announced;
    QObject::connect(&document, &ManuscriptDocument::storageStatusChanged,
        [&] { announced.append(document.storageStatusText()); });
    RecoveryFolderLock folderLock;
    document.updateText(u"甲乙"_s);
    clock->advance(services->timings.recoveryCopyDelay);
    ASSERT_TRUE(waitUntil([] { return !temporaryCopies().isEmpty(); }));

    std::optional<SaveOutcome> outcome;
    // The lock holds up only the recovery copy, so the save to the document's own file completes
    // while that copy is still in flight.
    controller.saveDocument(document, [&](const SaveOutcome& result) { outcome = result; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(status(document), "已存到文件");
    folderLock.release();

    // Both conditions are needed. The copy is also absent while its write is still held, and the
    // temporary file is also gone just after the rename, before the removal.
    ASSERT_TRUE(waitUntil([&] { return temporaryCopies().isEmpty() && !copyExists(document.recoveryID()); }));
    passRecoveryDelay(document);
    EXPECT_FALSE(copyExists(document.recoveryID()));
    EXPECT_EQ(status(document), "已存到文件");
    // The late end of the copy must not be announced: after the save, "copy stored" would describe
    // a file that is about to go.
    EXPECT_EQ(announced, QStringList({u"原稿待存"_s, u"已存到文件"_s}));
}

TEST_F(ManuscriptDocumentRecoveryTest, ACopyThatFailsWhileTheAuthorTypesOnIsReplacedByTheNewerText)
{
    ManuscriptDocument& document = controller.openUntitledDocument(false);
    QStringList announced;
    QObject::connect(&document, &ManuscriptDocument::storageStatusChanged,
        [&] { announced.append(document.storageStatusText()); });
    RecoveryFolderLock folderLock;
    document.updateText(u"甲"_s);
    clock->advance(services->timings.recoveryCopyDelay);
    ASSERT_TRUE(waitUntil([] { return !temporaryCopies().isEmpty(); }));

    // The copy in flight loses its temporary file, so its rename fails.
    for (const QString& name : temporaryCopies())
        QFile::remove(recoveryFolder() + u'/' + name);
    // Edited before the lock is released, so the failure concerns text that is already out of
    // date. It must lead to a new copy and never appear as a status.
    document.updateText(u"甲乙"_s);
    folderLock.release();

    ASSERT_TRUE(waitUntil([&] { return status(document) == "未命名 · 恢复副本已存"; }));
    EXPECT_EQ(storedCopy(document.recoveryID())->text(), u"甲乙"_s);
    for (const QString& text : announced)
        EXPECT_FALSE(text.startsWith(u"恢复副本写入失败"_s)) << text.toStdString();
}

TEST_F(ManuscriptDocumentRecoveryTest, AFailedCopyOfTheCurrentTextIsShownUntilTheNextEditIsCopied)
{
    ManuscriptDocument& document = controller.openUntitledDocument(false);
    RecoveryFolderLock folderLock;
    document.updateText(u"甲"_s);
    clock->advance(services->timings.recoveryCopyDelay);
    // Written, so the writer holds its temporary: one removed before would be given up for another name.
    ASSERT_TRUE(waitUntil([] {
        const QStringList names = temporaryCopies();
        return !names.isEmpty() && QFileInfo(recoveryFolder() + u'/' + names.constFirst()).size() > 0;
    }));
    for (const QString& name : temporaryCopies())
        QFile::remove(recoveryFolder() + u'/' + name);
    folderLock.release();

    ASSERT_TRUE(waitUntil([&] { return status(document) != "未命名 · 已编辑"; }));
    // The rename finds no source file, hence ENOENT. No newer text is waiting here, so the error
    // is shown.
    EXPECT_EQ(document.storageStatusText(),
        u"恢复副本写入失败 · "_s + Error::posix(ENOENT).description());
    EXPECT_FALSE(copyExists(document.recoveryID()));

    document.updateText(u"甲乙"_s);
    // An edit alone does not clear the error, since the new text has no copy yet; only a copy that
    // succeeds replaces the message.
    EXPECT_THAT(status(document), testing::StartsWith("恢复副本写入失败"));
    EXPECT_TRUE(waitUntil([&] { return status(document) == "未命名 · 恢复副本已存"; }));
}

TEST_F(ManuscriptDocumentRecoveryTest, ClosingWaitsForTheCopyInFlightThenRemovesIt)
{
    ManuscriptDocument& document = controller.openUntitledDocument(false);
    // Read before closing, as the document may be gone afterwards.
    const QUuid id = document.recoveryID();
    RecoveryFolderLock folderLock;
    document.updateText(u"甲"_s);
    clock->advance(services->timings.recoveryCopyDelay);
    ASSERT_TRUE(waitUntil([] { return !temporaryCopies().isEmpty(); }));

    std::atomic<bool> released = false;
    // close() blocks this thread until the copy ends, so the lock has to be released from another
    // one.
    std::thread otherWriter([&] {
        std::this_thread::sleep_for(50ms);
        // Set before the release, so that a close() woken by the release is certain to find it
        // true.
        released = true;
        folderLock.release();
    });
    document.close();
    // Read before the join; after it the flag would be true even if close() had not waited.
    const bool closedAfterRelease = released;
    otherWriter.join();

    EXPECT_TRUE(closedAfterRelease);
    EXPECT_FALSE(copyExists(id));
    EXPECT_TRUE(temporaryCopies().isEmpty());
}

TEST_F(ManuscriptDocumentRecoveryTest, AnArmedCopyWritesNothingAfterClose)
{
    ManuscriptDocument& document = controller.openUntitledDocument(false);
    const QUuid id = document.recoveryID();
    document.updateText(u"甲"_s);
    document.close();

    clock->advance(services->timings.recoveryCopyDelay);
    QCoreApplication::processEvents();
    // processEvents() leaves deferred deletions pending when no event loop is running, so they are
    // sent explicitly. The checks then also cover the document's destruction.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(copyExists(id));
    EXPECT_TRUE(temporaryCopies().isEmpty());
}

TEST_F(ManuscriptDocumentRecoveryTest, AdoptingACopyFillsAnUntitledDocumentWithIt)
{
    const DraftRecord draft = saveCopy(u"第一集.md"_s, u"!内景 客厅 夜\r\n@林默"_s,
        QDateTime::currentDateTimeUtc(), DocumentFile::Encoding::utf16BigEndian);
    ManuscriptDocument& document = controller.openUntitledDocument(false);
    FakeWindow window;
    document.addWindow(window);

    document.adoptRecoveredDraft(draft);

    // The copy's name loses its extension and gains the recovery suffix, and the document stays
    // untitled, so saving cannot silently overwrite the original file.
    EXPECT_EQ(document.displayName(), u"第一集（恢复）"_s);
    EXPECT_TRUE(document.isEdited());
    EXPECT_EQ(window.loads, 1);
    EXPECT_EQ(document.recoveredOriginal(), draft);
    const DocumentFile file = document.buffer().snapshot().file;
    EXPECT_EQ(file.text(), draft.text());
    EXPECT_EQ(file.encoding(), DocumentFile::Encoding::utf16BigEndian);
    EXPECT_EQ(file.preferredNewline(), u"\r\n"_s);
    ASSERT_TRUE(waitUntil([&] { return status(document) == "未命名 · 恢复副本已存"; }));
    const std::optional<DraftRecord> ownCopy = storedCopy(document.recoveryID());
    // The document writes its own copy under its own id. The adopted one stays on disk as well, so
    // the text is still there if this document is closed unsaved.
    EXPECT_NE(document.recoveryID(), draft.id());
    EXPECT_EQ(ownCopy->name(), u"第一集（恢复）"_s);
    EXPECT_EQ(ownCopy->encoding(), DocumentFile::Encoding::utf16BigEndian);
    EXPECT_TRUE(copyExists(draft.id()));
}

TEST_F(ManuscriptDocumentRecoveryTest, AdoptingActsOnlyOnAnUntitledEmptyUneditedDocument)
{
    const DraftRecord draft = saveCopy(u"第一集.md"_s, u"恢复的正文"_s, QDateTime::currentDateTimeUtc());
    ManuscriptDocument& withText = controller.openUntitledDocument(false);
    withText.updateText(u"已有正文"_s);
    ManuscriptDocument& edited = controller.openUntitledDocument(false);
    // Marks the document as edited while its text stays empty, so that each of the three documents
    // breaks exactly one of the conditions.
    edited.updateChangeCount(ManuscriptDocument::Change::done);
    const QString path = folder.filePath(u"空白.md"_s);
    QFile(path).open(QIODevice::WriteOnly);
    ManuscriptDocument& withFile = controller.openDocument(path, false);

    for (ManuscriptDocument* document : {&withText, &edited, &withFile}) {
        SCOPED_TRACE(document->displayName().toStdString());
        const QString text = document->buffer().snapshot().file.text();
        document->adoptRecoveredDraft(draft);
        EXPECT_FALSE(document->recoveredOriginal().has_value());
        EXPECT_EQ(document->buffer().snapshot().file.text(), text);
        EXPECT_FALSE(document->displayName().endsWith(u"（恢复）"_s));
    }
}

TEST_F(ManuscriptDocumentRecoveryTest, AnAdoptedCopyIsHiddenWhileItsDocumentIsOpen)
{
    const DraftRecord draft = saveCopy(u"第一集.md"_s, u"正文"_s, QDateTime::currentDateTimeUtc());
    ManuscriptDocument& document = controller.openUntitledDocument(false);
    document.adoptRecoveredDraft(draft);
    // The document's own copy must exist before the listing, or the empty result would not show
    // that it is left out along with the adopted one.
    ASSERT_TRUE(waitUntil([&] { return copyExists(document.recoveryID()); }));
    const QUuid ownId = document.recoveryID();

    EXPECT_TRUE(unopenedIds().isEmpty());

    // Closed without saving: its own copy goes, the adopted one is offered again.
    document.close();
    EXPECT_FALSE(copyExists(ownId));
    // The controller can drop the document some time after close() returns, and until then the
    // adopted copy stays hidden.
    EXPECT_TRUE(waitUntil([&] { return controller.documents().isEmpty(); }));
    EXPECT_EQ(unopenedIds(), QList<QUuid>({draft.id()}));
}

TEST_F(ManuscriptDocumentRecoveryTest, TheFirstCleanSaveRemovesTheAdoptedCopyUnlessItChanged)
{
    for (const bool changedMeanwhile : {false, true}) {
        SCOPED_TRACE(changedMeanwhile ? "changed meanwhile" : "unchanged");
        const DraftRecord draft = saveCopy(u"第一集.md"_s, u"正文"_s, QDateTime::currentDateTimeUtc());
        ManuscriptDocument& document = controller.openUntitledDocument(false);
        document.adoptRecoveredDraft(draft);
        // Same id, different text: the copy on disk no longer equals the record that was adopted,
        // so removing it would lose text this document never held.
        if (changedMeanwhile)
            saveCopy(draft.name(), u"另一处写的新正文"_s, QDateTime::currentDateTimeUtc(), draft.encoding(), draft.id());

        std::optional<SaveOutcome> outcome;
        document.save(folder.filePath(u"第一集-%1.md"_s.arg(changedMeanwhile)),
            ManuscriptDocument::SaveOperation::saveAs, [&](const SaveOutcome& result) { outcome = result; });
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(outcome->kind, SaveOutcome::Kind::saved);

        EXPECT_FALSE(document.recoveredOriginal().has_value());
        if (changedMeanwhile) {
            // Any removal must have had its chance to run before the copy is found intact.
            document.waitForPendingWrites();
            EXPECT_EQ(storedCopy(draft.id())->text(), u"另一处写的新正文"_s);
        } else {
            EXPECT_TRUE(waitUntil([&] { return !copyExists(draft.id()); }));
        }
        document.close();
    }
}

TEST_F(ManuscriptDocumentRecoveryTest, AFailedRemovalIsShownUntilTheNextDiscardSucceeds)
{
    for (const bool isOwnCopyStuck : {true, false}) {
        SCOPED_TRACE(isOwnCopyStuck ? "own copy" : "adopted copy");
        const DraftRecord draft = saveCopy(u"第一集.md"_s, u"正文"_s, QDateTime::currentDateTimeUtc());
        ManuscriptDocument& document = controller.openUntitledDocument(false);
        document.adoptRecoveredDraft(draft);
        passRecoveryDelay(document);
        ASSERT_TRUE(copyExists(document.recoveryID()));
        // A folder where the copy's file was cannot be removed as a file.
        const QString stuckPath = DraftStore::local().draftPath(isOwnCopyStuck ? document.recoveryID() : draft.id());
        QFile::remove(stuckPath);
        // The subfolder keeps the folder from being empty, so removing it as an empty folder fails
        // too.
        ASSERT_TRUE(QDir().mkpath(stuckPath + u"/占位"_s));

        QStringList announced;
        QObject::connect(&document, &ManuscriptDocument::storageStatusChanged,
            [&] { announced.append(document.storageStatusText()); });
        std::optional<SaveOutcome> outcome;
        document.save(folder.filePath(u"第一集-%1.md"_s.arg(isOwnCopyStuck)), ManuscriptDocument::SaveOperation::saveAs,
            [&](const SaveOutcome& result) { outcome = result; });
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(outcome->kind, SaveOutcome::Kind::saved);
        document.waitForPendingWrites();
        QCoreApplication::processEvents();
        // The save is announced first and the failed removal adds its note afterwards; the save's
        // outcome stays "saved".
        EXPECT_EQ(announced, QStringList({u"已存到文件"_s, u"已存到文件 · 旧恢复副本待清理"_s}));

        // Typing away from the saved text and back discards again, and this time the removal succeeds.
        ASSERT_TRUE(QDir(stuckPath).removeRecursively());
        // The first edit departs from the saved text and the second returns to it. The document
        // then needs no copy, which triggers the discard again.
        document.updateText(u"正文改"_s);
        document.updateText(u"正文"_s);
        EXPECT_EQ(status(document), "已存到文件");
        passRecoveryDelay(document);
        EXPECT_EQ(status(document), "已存到文件");
        EXPECT_FALSE(copyExists(document.recoveryID()));
        document.close();
    }
}

TEST_F(ManuscriptDocumentRecoveryTest, ListingIsNewestFirstAndCountsUnreadableCopies)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const DraftRecord older = saveCopy(u"旧.md"_s, u"旧"_s, now.addSecs(-60));
    const DraftRecord newer = saveCopy(u"新.md"_s, u"新"_s, now);
    ManuscriptDocument& open = controller.openUntitledDocument(false);
    open.updateText(u"打开着的"_s);
    // This copy is on disk too, but it belongs to an open document and must not appear in the
    // list.
    ASSERT_TRUE(waitUntil([&] { return copyExists(open.recoveryID()); }));
    // Named like a real copy under a fresh id, so the listing tries to read it.
    const QString broken = DraftStore::local().draftPath(QUuid::createUuid());
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{");
    }

    EXPECT_EQ(unopenedIds(), QList<QUuid>({newer.id(), older.id()}));
    EXPECT_EQ(controller.recoveryReadWarning(), u"有 1 份恢复副本读取失败，原文件仍在恢复目录。"_s);
    EXPECT_TRUE(QFile::exists(broken));

    QFile::remove(broken);
    // Listed again before the warning is checked: with the broken file gone, a new listing leaves
    // no warning.
    EXPECT_EQ(unopenedIds().size(), 2);
    EXPECT_EQ(controller.recoveryReadWarning(), std::nullopt);
}

TEST_F(ManuscriptDocumentRecoveryTest, AnUnlistableFolderIsAnError)
{
    QDir().mkpath(QFileInfo(recoveryFolder()).absolutePath());
    // Opening for writing creates a plain file where the folder belongs. This must be reported as
    // an error, not as an empty list, which would look as if there were nothing to recover.
    QFile(recoveryFolder()).open(QIODevice::WriteOnly);

    EXPECT_THROW(controller.unopenedRecoveryCopies(), Error);

    QFile::remove(recoveryFolder());
}

}
