#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Document/StorageStatus.h"

#include "DocumentTestSupport.h"

#include <gmock/gmock.h>

#include <QSignalSpy>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <utility>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

using namespace DocumentTestSupport;
using OutsideChoice = DocumentPrompter::OutsideChangeChoice;

namespace {

// A file changed by another program while it is open: a sync client or git replacing it, or a second
// editor rewriting it in place.
class ManuscriptDocumentOutsideChangeTest : public ControllerFixture {
protected:
    ManuscriptDocumentOutsideChangeTest()
    {
        QObject::connect(&controller, &DocumentController::windowsNeeded,
            [this](ManuscriptDocument& document) { document.addWindow(window); });
    }

    // Another program writes a new file beside it and renames it over the manuscript.
    void replaceFromOutside(const QString& path, const QByteArray& bytes)
    {
        const QString temporary = writeFile(u"别处.tmp"_s, bytes);
        ASSERT_EQ(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
    }

    // Another program rewrites the manuscript in place, keeping its inode.
    static void rewriteInPlace(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Waits until a file changed now gets another status-change time than the file has: the clock that
    // stamps files ticks coarsely.
    void waitForANewChangeTime(const QString& path)
    {
        const QString probe = writeFile(u"时钟.tmp"_s, {});
        const auto changeTime = [](const QString& file) {
            struct stat status {};
            ::stat(QFile::encodeName(file).constData(), &status);
            return std::pair(status.st_ctim.tv_sec, status.st_ctim.tv_nsec);
        };
        ASSERT_TRUE(waitUntil([&] {
            ::utimensat(AT_FDCWD, QFile::encodeName(probe).constData(), nullptr, 0);
            return changeTime(probe) != changeTime(path);
        }));
    }

    FakeWindow window;
};

TEST_F(ManuscriptDocumentOutsideChangeTest, AutosaveNeverOverwritesAReplacedFileAndKeepsTheTextInTheRecoveryCopy)
{
    const ScopedTimings shortAutosave(*services, 10ms, 10ms);
    const QString path = writeFile(u"第一集.md"_s, "甲");
    ManuscriptDocument& document = controller.openDocument(path, true);
    prompter->outsideChangeChoices = {OutsideChoice::decideLater};
    replaceFromOutside(path, "同步来的版本");

    document.updateText(u"甲乙"_s);

    ASSERT_TRUE(waitUntil([&] { return prompter->outsideChangeQuestions == 1; }));
    EXPECT_TRUE(document.hasOutsideChange());
    EXPECT_EQ(writer->started, 0);
    EXPECT_EQ(contents(path), QByteArray("同步来的版本"));
    EXPECT_TRUE(document.isEdited());
    ASSERT_TRUE(waitUntil([&] { return status(document) == "文件已被其他程序改动，未覆盖 · 恢复副本已存"; }));
    EXPECT_EQ(storedCopy(document.recoveryID())->text(), u"甲乙"_s);

    // Further typing is still copied; saving in place waits for the author.
    document.updateText(u"甲乙丙"_s);
    ASSERT_TRUE(waitUntil([&] { return storedCopy(document.recoveryID())->text() == u"甲乙丙"_s; }));
    EXPECT_EQ(contents(path), QByteArray("同步来的版本"));
    EXPECT_EQ(writer->started, 0);
}

// The recovery folder cannot take the copy (here a file stands in its place, as a full disk would refuse it):
// the question and the footer say so and why, and claim no copy.
TEST_F(ManuscriptDocumentOutsideChangeTest, WhenNoCopyCouldBeWrittenTheQuestionSaysSoAndWhy)
{
    QDir().mkpath(QFileInfo(recoveryFolder()).absolutePath());
    QFile standIn(recoveryFolder());
    ASSERT_TRUE(standIn.open(QIODevice::WriteOnly));
    standIn.close();
    const QString path = writeFile(u"第一集.md"_s, "甲");
    ManuscriptDocument& document = controller.openDocument(path, true);
    document.updateText(u"甲乙"_s);
    rewriteInPlace(path, "另一个编辑器写的");
    QString question;
    prompter->whenAskedAboutOutsideChange = [&] { question = outsideChangeQuestionDetail(document.storageState()); };
    prompter->outsideChangeChoices = {OutsideChoice::decideLater};

    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::changedOnDisk);
    ASSERT_TRUE(waitUntil([&] { return prompter->outsideChangeQuestions == 1; }));

    EXPECT_FALSE(question.contains(u"已存为恢复副本"_s)) << question.toStdString();
    EXPECT_TRUE(question.contains(u"没能存为恢复副本（"_s)) << question.toStdString();
    EXPECT_THAT(status(document), testing::StartsWith("文件已被其他程序改动，未覆盖 · 恢复副本写入失败 · "));
    QFile::remove(recoveryFolder());
}

TEST_F(ManuscriptDocumentOutsideChangeTest, KeepingTheAuthorsVersionSavesItOverTheFile)
{
    const QString path = writeFile(u"第一集.md"_s, "甲");
    ManuscriptDocument& document = controller.openDocument(path, true);
    document.updateText(u"甲乙"_s);
    rewriteInPlace(path, "另一个编辑器写的");
    prompter->outsideChangeChoices = {OutsideChoice::keepMine};
    QByteArray fileWhenAsked;
    prompter->whenAskedAboutOutsideChange = [&] { fileWhenAsked = contents(path); };

    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::changedOnDisk);

    ASSERT_TRUE(waitUntil([&] { return status(document) == "已存到文件"; }));
    EXPECT_EQ(prompter->outsideChangeQuestions, 1);
    EXPECT_EQ(fileWhenAsked, QByteArray("另一个编辑器写的"));
    EXPECT_EQ(contents(path), QByteArray("甲乙"));
    EXPECT_FALSE(document.isEdited());
    EXPECT_FALSE(document.hasOutsideChange());
    EXPECT_TRUE(waitUntil([&] { return !copyExists(document.recoveryID()); }));

    // The file as the document wrote it is the one it knows now: the next save asks nothing.
    document.updateText(u"甲乙丙"_s);
    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::saved);
    EXPECT_EQ(contents(path), u"甲乙丙"_s.toUtf8());
    EXPECT_EQ(prompter->outsideChangeQuestions, 1);
}

TEST_F(ManuscriptDocumentOutsideChangeTest, ReloadingTakesTheFileFromDisk)
{
    const QString path = writeFile(u"第一集.md"_s, "甲");
    ManuscriptDocument& document = controller.openDocument(path, true);
    document.updateText(u"甲乙"_s);
    replaceFromOutside(path, "\xEF\xBB\xBF别处改好的\r\n第二行");
    prompter->outsideChangeChoices = {OutsideChoice::reload};
    const int loadsBefore = window.loads;

    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::changedOnDisk);

    ASSERT_TRUE(waitUntil([&] { return !document.hasOutsideChange(); }));
    const DocumentBuffer::Snapshot snapshot = document.buffer().snapshot();
    EXPECT_EQ(snapshot.file.text(), u"别处改好的\r\n第二行"_s);
    EXPECT_EQ(snapshot.file.encoding(), DocumentFile::Encoding::utf8BOM);
    EXPECT_EQ(window.loads, loadsBefore + 1);
    EXPECT_FALSE(document.isEdited());
    EXPECT_EQ(status(document), "已存到文件");
    EXPECT_EQ(writer->started, 0);
}

// The watch's check of the file, begun while the author had edits, ends after the author reloaded the file:
// it looked at a file the document now holds, and changes nothing.
TEST_F(ManuscriptDocumentOutsideChangeTest, ACheckBegunBeforeAReloadChangesNothingAfterIt)
{
    const QString path = writeFile(u"第一集.md"_s, "甲");
    ManuscriptDocument& document = controller.openDocument(path, true);
    document.updateText(u"甲乙"_s);
    replaceFromOutside(path, "别处改好的");
    document.checkFile();
    document.waitForPendingWrites();

    controller.reloadDocument(document);
    QCoreApplication::processEvents();

    EXPECT_EQ(document.buffer().snapshot().file.text(), u"别处改好的"_s);
    EXPECT_FALSE(document.isEdited());
    EXPECT_EQ(status(document), "已存到文件");
}

TEST_F(ManuscriptDocumentOutsideChangeTest, AReloadThatCannotReadTheFileKeepsTheAuthorsText)
{
    const QString path = writeFile(u"第一集.md"_s, "甲");
    ManuscriptDocument& document = controller.openDocument(path, true);
    document.updateText(u"甲乙"_s);
    replaceFromOutside(path, QByteArray("\x00\x01", 2) + "二进制");
    prompter->outsideChangeChoices = {OutsideChoice::reload};

    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::changedOnDisk);

    ASSERT_TRUE(waitUntil([&] { return !prompter->presentedErrors.isEmpty(); }));
    EXPECT_EQ(prompter->presentedErrors, QStringList {binaryDataDescription});
    EXPECT_EQ(document.buffer().snapshot().file.text(), u"甲乙"_s);
    EXPECT_TRUE(document.isEdited());
    EXPECT_TRUE(document.hasOutsideChange());
}

TEST_F(ManuscriptDocumentOutsideChangeTest, AFileThatWasRemovedIsWrittenAgainWithoutAQuestion)
{
    const QString path = writeFile(u"第一集.md"_s, "甲");
    ManuscriptDocument& document = controller.openDocument(path, true);
    document.updateText(u"甲乙"_s);
    ASSERT_TRUE(QFile::remove(path));

    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::saved);
    EXPECT_EQ(contents(path), u"甲乙"_s.toUtf8());
    EXPECT_EQ(prompter->outsideChangeQuestions, 0);
}

TEST_F(ManuscriptDocumentOutsideChangeTest, SavingAsOrToAnotherPlaceIsNotChecked)
{
    const QString path = writeFile(u"第一集.md"_s, "甲");
    const QString other = writeFile(u"第二集.md"_s, "旧的第二集");
    ManuscriptDocument& document = controller.openDocument(path, true);
    document.updateText(u"甲乙"_s);
    rewriteInPlace(path, "改过");
    prompter->locations = {other};

    std::optional<SaveOutcome> outcome;
    controller.saveDocumentAs(document, [&](const SaveOutcome& result) { outcome = result; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));

    EXPECT_EQ(outcome->kind, SaveOutcome::Kind::saved);
    EXPECT_EQ(contents(other), u"甲乙"_s.toUtf8());
    EXPECT_EQ(contents(path), QByteArray("改过"));
    EXPECT_EQ(prompter->outsideChangeQuestions, 0);
}

// Another editor that rewrites the file with text of the same byte length and puts the old modification time
// back changes neither inode, size nor modification time; only the status-change time tells.
TEST_F(ManuscriptDocumentOutsideChangeTest, ARewriteOfTheSameSizeWithTheOldTimeIsNoticed)
{
    const QString path = writeFile(u"第一集.md"_s, "你好");
    struct stat original {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &original), 0);
    ManuscriptDocument& document = controller.openDocument(path, true);
    document.updateText(u"你好，世界"_s);
    waitForANewChangeTime(path);
    rewriteInPlace(path, "再见");
    const struct timespec times[2] = {original.st_atim, original.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    prompter->outsideChangeChoices = {OutsideChoice::decideLater};

    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::changedOnDisk);
    EXPECT_EQ(contents(path), QByteArray("再见"));
}

// The rename that puts a save in place changes the saved file's status-change time: the stamp a save keeps
// is the one the file has after it, or every second save would take the first for another program's.
TEST_F(ManuscriptDocumentOutsideChangeTest, SavesInARowAreNotTakenForOutsideChanges)
{
    const QString path = writeFile(u"第一集.md"_s, "甲");
    ManuscriptDocument& document = controller.openDocument(path, true);
    for (const QString& text : {u"甲乙"_s, u"甲乙丙"_s, u"甲乙丙丁"_s}) {
        SCOPED_TRACE(text.toStdString());
        document.updateText(text);
        EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::saved);
        EXPECT_EQ(contents(path), text.toUtf8());
    }
    EXPECT_EQ(prompter->outsideChangeQuestions, 0);
}

// Ctrl+S pressed twice by habit, or while an autosave writes: the second save waits behind the first and must
// compare the file with what the first wrote, not with the file as it was when it was asked for.
TEST_F(ManuscriptDocumentOutsideChangeTest, ASaveQueuedBehindAnotherTakesThatSaveForTheProgramsOwn)
{
    struct Row {
        const char* name;
        ManuscriptDocument::SaveOperation first;
    };
    for (const Row& row : {Row {"Ctrl+S twice", ManuscriptDocument::SaveOperation::save},
             Row {"Ctrl+S during an autosave", ManuscriptDocument::SaveOperation::autosaveInPlace}}) {
        SCOPED_TRACE(row.name);
        const QString path = writeFile(u"%1.md"_s.arg(QString::fromUtf8(row.name)), "甲");
        ManuscriptDocument& document = controller.openDocument(path, true);
        document.updateText(u"甲乙"_s);
        writer->closeGate();
        document.save(path, row.first);
        ASSERT_TRUE(waitUntil([&] { return writer->started == 1; }));
        std::optional<SaveOutcome> second;
        controller.saveDocument(document, [&](const SaveOutcome& outcome) { second = outcome; });
        writer->openGate();

        ASSERT_TRUE(waitUntil([&] { return second.has_value(); }));
        EXPECT_EQ(second->kind, SaveOutcome::Kind::saved);
        EXPECT_EQ(prompter->outsideChangeQuestions, 0);
        EXPECT_FALSE(document.hasOutsideChange());
        EXPECT_EQ(contents(path), u"甲乙"_s.toUtf8());
        EXPECT_EQ(status(document), "已存到文件");
        writer->started = 0;
        writer->finished = 0;
    }
}

// The footer tells what happened last: a failed save after the author chose their version shows the failure;
// an outside change found after a failed save shows the change.
TEST_F(ManuscriptDocumentOutsideChangeTest, TheStatusShowsWhicheverCameLastOfAFailureAndAnOutsideChange)
{
    const QString path = writeFile(u"第一集.md"_s, "甲");
    ManuscriptDocument& document = controller.openDocument(path, true);
    document.updateText(u"甲乙"_s);
    writer->failWith(Error::posix(ENOSPC, u"无法写入“第一集.md”"_s));
    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::failed);
    EXPECT_TRUE(waitUntil(
        [&] { return status(document) == "原稿保存失败，恢复副本已存 · 无法写入“第一集.md”：磁盘空间不足"; }));

    writer->failWith(std::nullopt);
    rewriteInPlace(path, "另一个编辑器写的");
    prompter->outsideChangeChoices = {OutsideChoice::decideLater};
    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::changedOnDisk);
    ASSERT_TRUE(waitUntil([&] { return prompter->outsideChangeQuestions == 1; }));
    EXPECT_EQ(status(document), "文件已被其他程序改动，未覆盖 · 恢复副本已存");

    // The author keeps their version, but a folder has taken the file's place meanwhile.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    std::optional<SaveOutcome> overwrite;
    document.overwriteOutsideChange([&](const SaveOutcome& outcome) { overwrite = outcome; });
    ASSERT_TRUE(waitUntil([&] { return overwrite.has_value(); }));
    EXPECT_EQ(overwrite->kind, SaveOutcome::Kind::failed);
    EXPECT_EQ(status(document), "原稿保存失败，恢复副本已存 · 无法写入“第一集.md”：同名的文件夹已存在");
}

// A checkout removes the file's folder and makes it again: the window follows the new file, and every later
// change of it, and meanwhile says that the file is gone. Opening the file again takes the change as well.
TEST_F(ManuscriptDocumentOutsideChangeTest, AWindowFollowsItsFileThroughItsFolderRemovedAndMadeAgain)
{
    struct Row {
        const char* name;
        // Whether only opening the file again, and no watch, can find the new file.
        bool isFoundByOpeningAgain;
    };
    for (const Row& row : {Row {"watched", false}, Row {"opened again", true}}) {
        SCOPED_TRACE(row.name);
        services->timings.fileCheckDelay = 10ms;
        const QString sub = QString::fromUtf8(row.name);
        const QString path = writeFile(sub + u"/f.md"_s, "甲");
        ManuscriptDocument& document = controller.openDocument(path, true);

        ASSERT_TRUE(QDir(folder.filePath(sub)).removeRecursively());
        ASSERT_TRUE(waitUntil([&] { return status(document) == "文件已被删除或移走"; }));
        EXPECT_FALSE(document.isTextInFile());
        if (row.isFoundByOpeningAgain)
            services->timings.fileCheckDelay = 1h;
        writeFile(sub + u"/f.md"_s, "乙");
        if (row.isFoundByOpeningAgain) {
            waitPast(20ms);
            document.waitForPendingWrites();
            QCoreApplication::processEvents();
            EXPECT_EQ(document.buffer().snapshot().file.text(), u"甲"_s) << "the watch waits for its delay";
            EXPECT_EQ(&controller.openDocument(path, true), &document);
        }
        ASSERT_TRUE(waitUntil([&] { return document.buffer().snapshot().file.text() == u"乙"_s; }));
        EXPECT_EQ(status(document), "已存到文件");

        services->timings.fileCheckDelay = 10ms;
        replaceFromOutside(path, "丙");
        ASSERT_TRUE(waitUntil([&] { return document.buffer().snapshot().file.text() == u"丙"_s; }));
        EXPECT_EQ(status(document), "已存到文件");
        document.close();
    }
}

// The file is deleted or renamed away while the window has no unsaved edits: the footer says so, and the
// author's next edit is kept in the recovery copy but not written to the old path until the author saves.
TEST_F(ManuscriptDocumentOutsideChangeTest, AFileThatWentAwayIsWrittenAgainOnlyByTheAuthorsSave)
{
    const ScopedTimings shortAutosave(*services, 10ms, 10ms);
    services->timings.fileCheckDelay = 10ms;
    struct Row {
        const char* name;
        std::function<bool(const QString&)> remove;
    };
    const Row rows[] = {
        {"deleted", [](const QString& path) { return QFile::remove(path); }},
        {"renamed away", [](const QString& path) { return QFile::rename(path, path + u".old"_s); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = writeFile(QString::fromUtf8(row.name) + u".md"_s, "甲");
        ManuscriptDocument& document = controller.openDocument(path, true);

        ASSERT_TRUE(row.remove(path));
        ASSERT_TRUE(waitUntil([&] { return status(document) == "文件已被删除或移走"; }));
        document.updateText(u"甲乙"_s);
        ASSERT_TRUE(waitUntil([&] { return status(document) == "文件已被删除或移走 · 恢复副本已存"; }));
        waitPast(1s);
        document.waitForPendingWrites();
        QCoreApplication::processEvents();
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(writer->started, 0);

        EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::saved);
        EXPECT_EQ(contents(path), u"甲乙"_s.toUtf8());
        EXPECT_EQ(status(document), "已存到文件");
        EXPECT_EQ(prompter->outsideChangeQuestions, 0);
        document.close();
        writer->started = 0;
    }
}

// A "don't save" close while an autosave is finishing: the save's late result must not touch the closed
// document's mode, status or recovery folder.
TEST_F(ManuscriptDocumentOutsideChangeTest, ASaveThatEndsAfterTheDocumentClosedChangesNothing)
{
    const QString path = writeFile(u"第一集.md"_s, "甲");
    ManuscriptDocument& document = controller.openDocument(path, false);
    document.updateText(u"甲乙"_s);
    ASSERT_TRUE(waitUntil([&] { return copyExists(document.recoveryID()); }));
    const QUuid id = document.recoveryID();
    QSignalSpy statusChanges(&document, &ManuscriptDocument::storageStatusChanged);

    bool isSaveDone = false;
    document.save(path, ManuscriptDocument::SaveOperation::autosaveInPlace,
        [&](const SaveOutcome&) { isSaveDone = true; });
    // The write ends on the worker; its result waits in the event queue, which nothing runs yet.
    while (writer->finished == 0)
        std::this_thread::yield();
    prompter->choices = {DocumentPrompter::ReviewChoice::dontSave};
    bool isClosed = false;
    controller.closeDocument(document, [&](bool closed) { isClosed = closed; });
    ASSERT_TRUE(isClosed);
    const int statusChangesAtClose = statusChanges.count();
    // Another program's copy of the same id (a second instance's, say) must survive the late result.
    services->drafts.save(DraftRecord(id, u"另一个实例.md"_s, u"另一个实例的文字"_s, DocumentFile::Encoding::utf8,
        QDateTime::currentDateTimeUtc(), 1));

    ASSERT_TRUE(waitUntil([&] { return isSaveDone; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(statusChanges.count(), statusChangesAtClose);
    EXPECT_EQ(services->modes->mode(path), std::nullopt);
    EXPECT_TRUE(copyExists(id));
    EXPECT_EQ(contents(path), u"甲乙"_s.toUtf8());
}

}
