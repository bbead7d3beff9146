/*
 * These tests drive a single document directly, without a controller, and check its status text,
 * edited flag, mode, windows and closing. An edit goes into the buffer and changes the status at
 * once, while the recovery copy follows in the background after a delay. Reading sets the text
 * that later edits are compared with and reloads the windows. The recovery folder is shared by all
 * the tests here, so it is emptied before and after each one.
 */
#include "Norvelia/Document/DocumentModeStore.h"
#include "Norvelia/Document/ManuscriptDocument.h"

#include "DocumentTestSupport.h"
#include "TestEnvironment.h"

#include <gmock/gmock.h>

#include <QTemporaryDir>

#include <thread>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

using namespace DocumentTestSupport;
using testing::StartsWith;
using testing::StrEq;

namespace {

class ManuscriptDocumentTest : public DocumentTimeFixture {
protected:
    void SetUp() override { clearRecoveryFolder(); }
    void TearDown() override { clearRecoveryFolder(); }

    static void clearRecoveryFolder()
    {
        // A test may have left a plain file where the folder belongs, as the row with the failing
        // copy does. The first call removes such a file, the second a real folder, and whichever
        // does not apply does nothing.
        QFile::remove(recoveryFolder());
        QDir(recoveryFolder()).removeRecursively();
    }

    // A document read from a file of that name holding these bytes, as the controller opens one.
    std::unique_ptr<ManuscriptDocument> openFile(const QString& name, const QByteArray& bytes)
    {
        auto document = std::make_unique<ManuscriptDocument>(services);
        // The path is set before the bytes are read, because reading chooses the mode from what is
        // remembered for that path or from the file's name.
        document->setFilePath(writeFile(folder, name, bytes));
        document->read(bytes);
        return document;
    }

    std::unique_ptr<ManuscriptDocument> untitled() { return std::make_unique<ManuscriptDocument>(services); }

    bool savedSuccessfully(ManuscriptDocument& document, ManuscriptDocument::SaveOperation operation)
    {
        std::optional<SaveOutcome> outcome;
        document.save(document.filePath(), operation, [&](const SaveOutcome& result) { outcome = result; });
        // The order matters: outcome is looked into only after the wait has found a value in it.
        return waitUntil([&] { return outcome.has_value(); }) && outcome->kind == SaveOutcome::Kind::saved;
    }

    QTemporaryDir folder {TestEnvironment::homePath() + u"/documents-XXXXXX"_s};
    std::shared_ptr<TestWriter> writer = std::make_shared<TestWriter>();
    // Built from writer, so it has to be declared after it. Members are initialised in the order
    // they are declared.
    std::shared_ptr<DocumentServices> services = testServices(writer, clock);
};

TEST_F(ManuscriptDocumentTest, StatusTableRows)
{
    const Error diskFull(u"Test"_s, 28, u"磁盘已满"_s);
    // steps takes a new document to the state in question. expected is a matcher rather than a
    // string, because one row can tell only how its status begins.
    struct Row {
        const char* name;
        bool hasFile;
        std::function<void(ManuscriptDocument&)> steps;
        testing::Matcher<std::string> expected;
    };
    const std::vector<Row> rows {
        {"new untitled document", false, [](ManuscriptDocument&) {}, StrEq("未命名")},
        {"untitled, typed", false,
            [&](ManuscriptDocument& document) {
                // The long delay ends with this step, so it has to be in force when the edit sets
                // the copy's time. No copy then turns up while the status is compared.
                const ScopedTimings noCopy(*services, 1h);
                document.updateText(u"甲"_s);
            },
            StrEq("未命名 · 已编辑")},
        {"untitled, copy written", false,
            [&](ManuscriptDocument& document) {
                document.updateText(u"甲"_s);
                waitUntil([&] { return copyExists(document.recoveryID()); });
            },
            StrEq("未命名 · 恢复副本已存")},
        {"file as read", true, [](ManuscriptDocument&) {}, StrEq("已存到文件")},
        {"file, typed", true,
            [&](ManuscriptDocument& document) {
                const ScopedTimings noCopy(*services, 1h);
                document.updateText(u"乙"_s);
            },
            StrEq("原稿待存")},
        {"file, copy written", true,
            [&](ManuscriptDocument& document) {
                document.updateText(u"乙"_s);
                waitUntil([&] { return copyExists(document.recoveryID()); });
            },
            StrEq("原稿待存 · 恢复副本已存")},
        {"save failed, no current copy", true,
            [&](ManuscriptDocument& document) {
                const ScopedTimings noCopy(*services, 1h);
                // Set before the save, whose result is ignored because the failure is what the row
                // wants. With the copy held back, the status names the failure and the reason but
                // no copy.
                writer->failWith(diskFull);
                document.updateText(u"乙"_s);
                savedSuccessfully(document, ManuscriptDocument::SaveOperation::save);
            },
            StrEq("原稿保存失败 · 磁盘已满")},
        {"save failed, copy current", true,
            [&](ManuscriptDocument& document) {
                writer->failWith(diskFull);
                document.updateText(u"乙"_s);
                savedSuccessfully(document, ManuscriptDocument::SaveOperation::save);
                // With the usual delay the copy does get written after the failed save, and the
                // status must then report both.
                waitUntil([&] { return copyExists(document.recoveryID()); });
            },
            StrEq("原稿保存失败，恢复副本已存 · 磁盘已满")},
        {"copy failed", false,
            [&](ManuscriptDocument& document) {
                // A file where the recovery folder should be: every copy fails.
                QDir().mkpath(QFileInfo(recoveryFolder()).absolutePath());
                QFile(recoveryFolder()).open(QIODevice::WriteOnly);
                document.updateText(u"甲"_s);
                // The reason given depends on the system, so this waits for the status to move on
                // from the typed state, and the row compares only its beginning.
                waitUntil([&] { return document.storageStatusText() != u"未命名 · 已编辑"_s; });
            },
            StartsWith("恢复副本写入失败 · ")},
        {"saved, old copy not removed", true,
            [&](ManuscriptDocument& document) {
                document.updateText(u"乙"_s);
                waitUntil([&] { return copyExists(document.recoveryID()); });
                // A folder in the copy's place cannot be unlinked.
                const QString copyPath = DraftStore::local().draftPath(document.recoveryID());
                QFile::remove(copyPath);
                // The copy's place now holds a folder that is itself not empty, so removing it as
                // an empty folder would fail too.
                QDir().mkpath(copyPath + u"/inside"_s);
                // 甲 is what the file holds, so typing it again makes the document saved and its
                // copy due for removal. The status goes through 已存到文件 first, which is why the next
                // line waits for it to change once more.
                document.updateText(u"甲"_s);
                waitUntil([&] { return document.storageStatusText() != u"已存到文件"_s; });
            },
            StrEq("已存到文件 · 旧恢复副本待清理")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clearRecoveryFolder();
        // Lifts a failure left by an earlier row. Otherwise the diskFull of one row would spoil
        // the saves of the next.
        writer->failWith(std::nullopt);
        const std::unique_ptr<ManuscriptDocument> document
            = row.hasFile ? openFile(u"第一集.md"_s, "甲") : untitled();
        row.steps(*document);
        // Some states arrive in the background, so the matcher is tried for up to five seconds.
        // The check after it repeats the comparison for the sake of its message, which shows the
        // real status.
        waitUntil([&] { return testing::Value(status(*document), row.expected); }, 5s);
        EXPECT_THAT(status(*document), row.expected);
    }
}

TEST_F(ManuscriptDocumentTest, AnnouncesEachNewStatusOnce)
{
    const std::unique_ptr<ManuscriptDocument> document = untitled();
    QStringList announced;
    QObject::connect(document.get(), &ManuscriptDocument::storageStatusChanged,
        [&] { announced.append(document->storageStatusText()); });

    document->updateText(u"甲"_s);
    document->updateText(u"甲乙"_s);
    document->updateText(u"甲乙"_s);
    ASSERT_TRUE(waitUntil([&] { return status(*document) == "未命名 · 恢复副本已存"; }));
    document->updateText(QString());

    // Four edits and one written copy give three announcements. The second edit changes the text
    // but not the status, the third changes neither, and the last returns to the empty text an
    // untitled document starts from.
    EXPECT_EQ(announced,
        QStringList({u"未命名 · 已编辑"_s, u"未命名 · 恢复副本已存"_s, u"未命名"_s}));
}

TEST_F(ManuscriptDocumentTest, TheSameTextChangesNothing)
{
    const std::unique_ptr<ManuscriptDocument> document = openFile(u"第一集.md"_s, "甲");
    int announcements = 0;
    QObject::connect(document.get(), &ManuscriptDocument::storageStatusChanged, [&] { ++announcements; });
    const quint64 revision = document->buffer().currentRevision();

    document->updateText(u"甲"_s);
    // Gives a copy or an announcement made by mistake the time to appear. Without the waiting and
    // the processing of events, the checks below would pass simply by being too early.
    waitPast(services->timings.recoveryCopyDelay);
    document->waitForPendingWrites();
    QCoreApplication::processEvents();

    EXPECT_EQ(document->buffer().currentRevision(), revision);
    EXPECT_FALSE(document->isEdited());
    EXPECT_EQ(announcements, 0);
    EXPECT_FALSE(copyExists(document->recoveryID()));
}

TEST_F(ManuscriptDocumentTest, TypingBackToTheSavedTextClearsTheChangeAndTheCopy)
{
    const std::unique_ptr<ManuscriptDocument> document = untitled();
    document->updateText(u"甲"_s);
    EXPECT_TRUE(document->isEdited());
    // The copy has to be there first, or its absence at the end would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return copyExists(document->recoveryID()); }));

    // An untitled document counts the empty text as its saved text, so emptying it undoes the
    // change, and the copy has nothing left to protect.
    document->updateText(QString());

    EXPECT_FALSE(document->isEdited());
    EXPECT_EQ(status(*document), "未命名");
    EXPECT_TRUE(waitUntil([&] { return !copyExists(document->recoveryID()); }));
}

TEST_F(ManuscriptDocumentTest, AnotherNormalisationIsNotTheSavedText)
{
    const ScopedTimings noCopy(*services, 1h);
    const std::unique_ptr<ManuscriptDocument> document
        = openFile(u"第一集.md"_s, u"caf\u00e9"_s.toUtf8());

    // The file has é as the single character U+00E9, and this text has e followed by the accent
    // U+0301. Both look alike on screen, but one is four units long and the other five, and their
    // UTF-8 bytes differ, so the document has to count as edited.
    document->updateText(u"cafe\u0301"_s);

    EXPECT_TRUE(document->isEdited());
    EXPECT_EQ(status(*document), "原稿待存");
}

TEST_F(ManuscriptDocumentTest, ChangeCountIsLeftToTheUndoSystemWhileItWorks)
{
    const ScopedTimings noCopy(*services, 1h);
    const std::unique_ptr<ManuscriptDocument> document = untitled();
    bool undoRunning = true;
    // The document asks this function, and the lambda refers to undoRunning, so changing the
    // variable further down switches the answer.
    document->undoInProgressProvider = [&] { return undoRunning; };

    document->updateText(u"甲"_s);
    // The flag and the status part ways here. While undo is at work, the edit changes the text and
    // therefore the status, but the count behind the flag is left for the undo system to report.
    EXPECT_FALSE(document->isEdited());
    EXPECT_EQ(status(*document), "未命名 · 已编辑");

    document->updateChangeCount(ManuscriptDocument::Change::done);
    EXPECT_TRUE(document->isEdited());
    // The text is the saved one again, so the status returns to 未命名. The reported change has not
    // been undone, so the flag stays set.
    document->updateText(QString());
    EXPECT_TRUE(document->isEdited());
    EXPECT_EQ(status(*document), "未命名");

    undoRunning = false;
    // With undo out of the way, the document keeps the flag itself: 乙 is a change, and going back
    // to the empty text clears it, even though the change reported earlier was never reported as
    // undone.
    document->updateText(u"乙"_s);
    document->updateText(QString());
    EXPECT_FALSE(document->isEdited());
}

TEST_F(ManuscriptDocumentTest, ChangeCountFollowsUndoAndRedo)
{
    const std::unique_ptr<ManuscriptDocument> document = untitled();
    QList<bool> editedStates;
    QObject::connect(document.get(), &ManuscriptDocument::editedChanged, [&](bool edited) { editedStates.append(edited); });
    using Change = ManuscriptDocument::Change;

    // The calls act like a signed count of steps from the saved state: 1, 2, 1, 0, -1, 0, 1, and
    // then cleared to 0. The document is edited whenever the count is not zero, on either side.
    document->updateChangeCount(Change::done);
    document->updateChangeCount(Change::done);
    document->updateChangeCount(Change::undone);
    EXPECT_TRUE(document->isEdited());
    document->updateChangeCount(Change::undone);
    EXPECT_FALSE(document->isEdited());
    // Undoing past the saved state is an edit as well.
    document->updateChangeCount(Change::undone);
    EXPECT_TRUE(document->isEdited());
    document->updateChangeCount(Change::redone);
    EXPECT_FALSE(document->isEdited());
    document->updateChangeCount(Change::redone);
    document->updateChangeCount(Change::cleared);
    EXPECT_FALSE(document->isEdited());

    // The signal comes when the flag turns, not on each call. Eight calls turn it six times, since
    // the steps from 1 to 2 and back to 1 leave it set.
    EXPECT_EQ(editedStates, QList<bool>({true, false, true, false, true, false}));
}

TEST_F(ManuscriptDocumentTest, ReplaceTextActsOnlyOnAnUntitledEmptyUneditedDocument)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ManuscriptDocument>()> make;
    };
    // The first row is an empty, unedited file, so having a file is its only obstacle. The last is
    // empty and untitled, with nothing but a reported change against it. Each must be enough to
    // stop the replacement.
    const std::vector<Case> cases {
        {"has a file", [&] { return openFile(u"空白.md"_s, {}); }},
        {"has text",
            [&] {
                auto document = untitled();
                document->updateText(u"甲"_s);
                return document;
            }},
        {"is edited",
            [&] {
                auto document = untitled();
                document->updateChangeCount(ManuscriptDocument::Change::done);
                return document;
            }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::unique_ptr<ManuscriptDocument> document = testCase.make();
        // The revision is kept along with the text, so even a replacement that left the same text
        // behind would be noticed.
        const DocumentBuffer::Snapshot before = document->buffer().snapshot();
        const QString name = document->displayName();

        document->replaceText(DocumentFile(u"模板正文"_s, DocumentFile::Encoding::utf8), u"使用说明"_s);

        EXPECT_EQ(document->buffer().snapshot().file.text(), before.file.text());
        EXPECT_EQ(document->buffer().currentRevision(), before.revision);
        EXPECT_EQ(document->displayName(), name);
    }
}

TEST_F(ManuscriptDocumentTest, ReplaceTextFillsAnUntitledDocumentAsUnsavedText)
{
    const std::unique_ptr<ManuscriptDocument> document = untitled();
    FakeWindow window;
    document->addWindow(window);

    // The text brings its own encoding and line break. The name is given with a folder, and only
    // its last part, 使用说明, becomes the display name.
    document->replaceText(DocumentFile(u"甲\r\n乙"_s, DocumentFile::Encoding::utf16LittleEndian),
        u"模板/使用说明"_s);

    EXPECT_EQ(document->displayName(), u"使用说明"_s);
    // The text has come from a template and is in no file of the author's, so it counts as unsaved
    // from the start and gets a recovery copy without any typing.
    EXPECT_TRUE(document->isEdited());
    EXPECT_EQ(window.loads, 1);
    EXPECT_EQ(document->buffer().snapshot().file.preferredNewline(), u"\r\n"_s);
    EXPECT_EQ(status(*document), "未命名 · 已编辑");
    ASSERT_TRUE(waitUntil([&] { return copyExists(document->recoveryID()); }));
    // The copy must keep the encoding as well, so that recovered text is still UTF-16 little
    // endian.
    EXPECT_EQ(storedCopy(document->recoveryID())->encoding(), DocumentFile::Encoding::utf16LittleEndian);

    // The empty text is no longer the saved text.
    document->updateText(QString());
    EXPECT_TRUE(document->isEdited());
    EXPECT_EQ(status(*document), "未命名 · 已编辑");
}

TEST_F(ManuscriptDocumentTest, ModeSwitchNamesAnEmptyUntitledDocumentOrRemembersTheFile)
{
    const std::unique_ptr<ManuscriptDocument> empty = untitled();
    // While an untitled document is empty, its name follows the mode. Once it has text, as in the
    // second part, the mode still changes but the name stays 未命名.
    empty->setDocumentMode(DocumentMode::note);
    EXPECT_EQ(empty->documentMode(), DocumentMode::note);
    EXPECT_EQ(empty->displayName(), u"未命名笔记"_s);
    empty->setDocumentMode(DocumentMode::screenplay);
    EXPECT_EQ(empty->displayName(), u"未命名剧本"_s);

    const std::unique_ptr<ManuscriptDocument> withText = untitled();
    withText->updateText(u"甲"_s);
    withText->setDocumentMode(DocumentMode::note);
    EXPECT_EQ(withText->documentMode(), DocumentMode::note);
    EXPECT_EQ(withText->displayName(), u"未命名"_s);

    const std::unique_ptr<ManuscriptDocument> file = openFile(u"第二集.md"_s, "甲");
    int announcements = 0;
    QObject::connect(file.get(), &ManuscriptDocument::storageStatusChanged, [&] { ++announcements; });
    file->setDocumentMode(DocumentMode::note);
    DocumentModeStore& store = *services->modes;
    // For a document with a file, the mode is remembered under its path. It is not part of the
    // manuscript's text, so neither the edited flag nor the status reacts to it.
    EXPECT_EQ(store.mode(file->filePath()), DocumentMode::note);
    EXPECT_EQ(file->displayName(), u"第二集.md"_s);
    EXPECT_FALSE(file->isEdited());
    EXPECT_EQ(announcements, 0);
}

TEST_F(ManuscriptDocumentTest, ReadingTakesTheRememberedModeOrTheNoteName)
{
    struct Case {
        const char* name;
        QString fileName;
        std::optional<DocumentMode> remembered;
        DocumentMode expected;
    };
    // 笔记 in the name before the extension makes a file a note. In the folder's name, as in
    // 笔记本/第四集.md, or in the extension, as in 第五集.笔记, it does not count. A remembered mode goes
    // before the name, so 场景笔记.txt opens as a screenplay.
    const std::vector<Case> cases {
        {"plain name", u"第一集.md"_s, std::nullopt, DocumentMode::screenplay},
        {"note name", u"人物笔记.md"_s, std::nullopt, DocumentMode::note},
        {"remembered screenplay wins", u"场景笔记.txt"_s, DocumentMode::screenplay, DocumentMode::screenplay},
        {"remembered note", u"第三集.md"_s, DocumentMode::note, DocumentMode::note},
        {"note only in the folder", u"笔记本/第四集.md"_s, std::nullopt, DocumentMode::screenplay},
        {"note only in the extension", u"第五集.笔记"_s, std::nullopt, DocumentMode::screenplay},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString path = writeFile(folder, testCase.fileName, "甲");
        // Stored before the document reads, since that is when the mode is chosen. The store is
        // shared by all rows, so each row uses a file name of its own.
        if (testCase.remembered) {
            DocumentModeStore& store = *services->modes;
            store.setMode(*testCase.remembered, path);
        }
        ManuscriptDocument document(services);
        document.setFilePath(path);
        document.read("甲");
        EXPECT_EQ(document.documentMode(), testCase.expected);
    }
}

TEST_F(ManuscriptDocumentTest, ReadingSetsTheSavedTextReloadsWindowsAndClearsFailures)
{
    const std::unique_ptr<ManuscriptDocument> document = openFile(u"第一集.md"_s, "甲");
    FakeWindow window;
    document->addWindow(window);
    // Brings the document into the worst state first, with a failed save and a recovery copy, so
    // that the read has both to clear away.
    writer->failWith(Error(u"Test"_s, 1, u"写不进去"_s));
    document->updateText(u"乙"_s);
    EXPECT_FALSE(savedSuccessfully(*document, ManuscriptDocument::SaveOperation::save));
    ASSERT_THAT(status(*document), StartsWith("原稿保存失败"));
    ASSERT_TRUE(waitUntil([&] { return copyExists(document->recoveryID()); }));

    // The three bytes in front are the UTF-8 mark. The read must therefore change the document's
    // encoding as well as its text.
    document->read(QByteArray("\xEF\xBB\xBF丙\r\n丁"));

    // The window was added after the first read, so this counts the second one alone.
    EXPECT_EQ(window.loads, 1);
    EXPECT_EQ(status(*document), "已存到文件");
    EXPECT_EQ(document->buffer().snapshot().file.encoding(), DocumentFile::Encoding::utf8BOM);
    EXPECT_TRUE(document->isTextInFile());
    EXPECT_TRUE(waitUntil([&] { return !copyExists(document->recoveryID()); }));
}

TEST_F(ManuscriptDocumentTest, AFileThatIsNoManuscriptLeavesTheDocumentAsItWas)
{
    const std::unique_ptr<ManuscriptDocument> document = openFile(u"第一集.md"_s, "甲");
    document->updateText(u"乙"_s);
    const DocumentBuffer::Snapshot before = document->buffer().snapshot();
    const std::string statusBefore = status(*document);

    // The first bytes are control characters and the second is a byte that UTF-8 does not allow.
    // Both reads have to fail before anything is replaced, so that the unsaved 乙 survives, with
    // its revision and status.
    EXPECT_THROW(document->read(QByteArray("\x01\x02", 2)), DocumentFile::ReadError);
    EXPECT_THROW(document->read(QByteArray("\xFF")), DocumentFile::ReadError);

    EXPECT_EQ(document->buffer().snapshot().file.text(), before.file.text());
    EXPECT_EQ(document->buffer().currentRevision(), before.revision);
    EXPECT_EQ(status(*document), statusBefore);
}

TEST_F(ManuscriptDocumentTest, AReadOffTheMainThreadIsNotedOnTheMainThread)
{
    const std::unique_ptr<ManuscriptDocument> document = untitled();
    FakeWindow window;
    document->addWindow(window);

    std::thread reader([&] { document->read("后台读入"); });
    // Once the thread is joined the text is in the buffer, but the rest of the read still waits
    // for the main thread's events, which have not run yet. That is why the document does not
    // count as saved and the window has not been reloaded.
    reader.join();

    EXPECT_EQ(document->buffer().snapshot().file.text(), u"后台读入"_s);
    EXPECT_FALSE(document->isTextInFile());
    EXPECT_EQ(window.loads, 0);
    // Waiting lets those events run. The saved state is then noted on the main thread and the
    // window is loaded once.
    ASSERT_TRUE(waitUntil([&] { return document->isTextInFile(); }));
    EXPECT_EQ(window.loads, 1);
}

TEST_F(ManuscriptDocumentTest, AReadNotedAfterAnEditIsDropped)
{
    const std::unique_ptr<ManuscriptDocument> document = untitled();
    std::thread reader([&] { document->read("后台读入"); });
    reader.join();

    // This edit gets in before the main thread has noted the read. The note then belongs to text
    // that has been replaced, and taking it up would pass the author's edit off as saved.
    document->updateText(u"后台读入，又改了"_s);

    // Waiting for the copy also gives the late note its turn, so the check after it tests that the
    // note was dropped and not merely that it had yet to arrive.
    EXPECT_TRUE(waitUntil([&] { return status(*document) == "未命名 · 恢复副本已存"; }));
    EXPECT_FALSE(document->isTextInFile());
}

TEST_F(ManuscriptDocumentTest, ClosingClosesWindowsAndReleasesTheFolderAccess)
{
    const std::unique_ptr<ManuscriptDocument> document = openFile(u"第一集.md"_s, "甲");
    FakeWindow window;
    document->addWindow(window);
    // Only the moment the document lets go of the access matters here, so the access holds nothing.
    bool accessReleased = false;
    int closedSignals = 0;
    std::optional<int> closedSignalsWhenReleased;
    // A shared pointer runs its deleter when the last owner lets go, even if it points to nothing.
    // The document is the sole owner here, so the deleter marks the exact moment of release and
    // notes how many closed signals had been sent by then.
    document->setLibraryFolderAccess(std::shared_ptr<DocumentFolderAccess>(nullptr, [&](DocumentFolderAccess*) {
        accessReleased = true;
        closedSignalsWhenReleased = closedSignals;
    }));
    QObject::connect(document.get(), &ManuscriptDocument::closed, [&] { ++closedSignals; });

    document->close();
    // Closing a second time must do nothing: the window is closed once and the signal is sent
    // once.
    document->close();

    EXPECT_TRUE(document->isClosed());
    EXPECT_EQ(window.closes, 1);
    EXPECT_TRUE(document->windows().isEmpty());
    EXPECT_TRUE(accessReleased);
    EXPECT_EQ(document->libraryFolderAccess(), nullptr);
    // Released last, once the document has left its controller.
    EXPECT_EQ(closedSignalsWhenReleased, 1);
    EXPECT_EQ(closedSignals, 1);
    // An edit that arrives after closing is ignored, so the buffer keeps the text it had.
    document->updateText(u"关闭后"_s);
    EXPECT_EQ(document->buffer().snapshot().file.text(), u"甲"_s);
}

}
