/*
 * Drives the document controller through opening, naming, saving, closing and quitting, with
 * scripted answers in place of dialogs and fake windows that count how often they are shown and
 * closed. Files lie in the fixture's folder, and the tests compare their bytes and the recovery
 * copies with what the author chose. Answers to a close or save come through callbacks, so most
 * tests wait for them, and a test that needs a save in progress holds the writer at a gate. A
 * document is deleted some time after it closes, so paths and ids needed later are read
 * beforehand.
 */
#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/ManuscriptDocument.h"

#include "DocumentTestSupport.h"

#include <gmock/gmock.h>

#include <QPointer>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

using namespace DocumentTestSupport;
using Choice = DocumentPrompter::ReviewChoice;

namespace {

class DocumentControllerTest : public ControllerFixture {
protected:
    DocumentControllerTest()
    {
        // Stands in for the application, which supplies a window when the controller asks for one.
        // Documents opened with false as the last argument add nothing to `windows`.
        QObject::connect(&controller, &DocumentController::windowsNeeded, [this](ManuscriptDocument& document) {
            windows.push_back(std::make_unique<FakeWindow>());
            document.addWindow(*windows.back());
        });
    }

    // Asks the controller to close the document and answers a place that the answer arrives in.
    std::shared_ptr<std::optional<bool>> startClosing(ManuscriptDocument& document)
    {
        // Shared with the callback, because the answer may arrive after this function has
        // returned. It stays empty until then, which lets a test tell "not answered yet" from
        // "refused".
        auto closed = std::make_shared<std::optional<bool>>();
        controller.closeDocument(document, [closed](bool result) { *closed = result; });
        return closed;
    }

    // Answers an empty optional if the wait ends without an answer, so a comparison with either
    // true or false then fails.
    std::optional<bool> close(ManuscriptDocument& document)
    {
        const auto closed = startClosing(document);
        waitUntil([&] { return closed->has_value(); });
        return *closed;
    }

    std::optional<bool> closeAll()
    {
        std::optional<bool> closed;
        controller.closeAllDocuments([&](bool result) { closed = result; });
        waitUntil([&] { return closed.has_value(); });
        return closed;
    }

    // An edited file-backed document whose recovery copy has been written.
    ManuscriptDocument& editedFile(const QString& name)
    {
        // Opened without a window. The wait below matters to tests that check whether the copy
        // survives: without it, a missing copy could merely mean that none had been written yet.
        ManuscriptDocument& document = controller.openDocument(writeFile(name, "甲"), false);
        document.updateText(u"甲乙"_s);
        EXPECT_TRUE(waitUntil([&] { return copyExists(document.recoveryID()); }));
        return document;
    }

    // Owned by the fixture rather than by the documents, so the counts can still be read after a
    // document has closed.
    std::vector<std::unique_ptr<FakeWindow>> windows;
};

TEST_F(DocumentControllerTest, AFileIsOpenedOnceUnderAnyPath)
{
    const QString path = writeFile(u"第一集.md"_s, "甲");
    // The folder has to exist, or the path through "子目录/.." below would not resolve.
    QDir(folder.path()).mkdir(u"子目录"_s);
    const QString link = folder.filePath(u"链接.md"_s);
    ASSERT_TRUE(QFile::link(path, link));
    const QString hardLink = folder.filePath(u"硬链接.md"_s);
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(hardLink).constData()), 0);

    ManuscriptDocument& document = controller.openDocument(path, true);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->shows, 1);

    // The hard link is the hard case: it has no target to resolve and its path differs in earnest,
    // so only the identity of the file itself can match it.
    for (const QString& samePath : {path, folder.filePath(u"子目录/../第一集.md"_s), link, hardLink}) {
        SCOPED_TRACE(samePath.toStdString());
        EXPECT_EQ(&controller.openDocument(samePath, true), &document);
    }
    EXPECT_EQ(&controller.openDocument(path, false), &document);

    EXPECT_EQ(controller.documents().size(), 1);
    EXPECT_EQ(windows.size(), 1u);
    // One show from the first opening and one for each of the four paths; the call with false adds
    // none.
    EXPECT_EQ(windows[0]->shows, 5);
    EXPECT_EQ(controller.documentForFile(link), &document);
    EXPECT_EQ(controller.documentForFile(hardLink), &document);
    EXPECT_EQ(controller.documentForFile(folder.filePath(u"别的.md"_s)), nullptr);
}

TEST_F(DocumentControllerTest, AFileThatCannotBeOpenedMakesNoDocument)
{
    struct Case {
        const char* name;
        // Without bytes no file is written and the path names nothing.
        std::optional<QByteArray> bytes;
        QString domain;
    };
    // The binary row gives its length because its first byte is a NUL, which would otherwise end
    // the array at once. In the last row C3 announces a two-byte character, but 28 is not a
    // continuation byte.
    const std::vector<Case> cases {
        {"missing file", std::nullopt, u"POSIX"_s},
        {"binary data", QByteArray("\x00\x01\x02", 3), u"DocumentFile.ReadError"_s},
        {"ill-formed UTF-8", QByteArray("\xC3\x28"), u"DocumentFile.ReadError"_s},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString path = testCase.bytes ? writeFile(u"坏.md"_s, *testCase.bytes)
                                            : folder.filePath(u"不存在.md"_s);
        try {
            controller.openDocument(path, true);
            ADD_FAILURE() << "opened";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), testCase.domain);
            EXPECT_FALSE(error.description().isEmpty());
        }
        EXPECT_TRUE(controller.documents().isEmpty());
        EXPECT_TRUE(windows.empty());
    }
}

// Opening never waits: a FIFO without a writer would hold a blocking open for ever. The writer thread opens the
// FIFO as another program would; a blocking open for reading meets it and reads the FIFO to its end.
TEST_F(DocumentControllerTest, AnythingButARegularFileIsRefusedWithoutWaiting)
{
    const QString fifo = folder.filePath(u"管道.md"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader appears, so this needs a thread of its own.
    std::thread fifoWriter([&fifo] { ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC)); });
    const QString socketPath = folder.filePath(u"套接字.md"_s);
    const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray encodedSocketPath = QFile::encodeName(socketPath);
    // Strictly less, so that a zero byte of the cleared address remains after the path as its end.
    ASSERT_LT(std::size_t(encodedSocketPath.size()), sizeof address.sun_path);
    std::copy(encodedSocketPath.cbegin(), encodedSocketPath.cend(), address.sun_path);
    ASSERT_EQ(::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"文件夹.md"_s));

    // The message names only the last part of the path, as "/dev/null" shown as “null” makes
    // plain.
    const struct {
        const char* name;
        QString path;
        QString description;
    } rows[] = {
        {"FIFO", fifo, u"无法打开“管道.md”：这不是普通文件"_s},
        {"socket", socketPath, u"无法打开“套接字.md”：这不是普通文件"_s},
        {"folder", folder.filePath(u"文件夹.md"_s), u"无法打开“文件夹.md”：这不是普通文件"_s},
        {"device", u"/dev/null"_s, u"无法打开“null”：这不是普通文件"_s},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            controller.openDocument(row.path, true);
            ADD_FAILURE() << "opened";
        } catch (const Error& error) {
            EXPECT_EQ(error.description(), row.description);
        }
        EXPECT_TRUE(controller.documents().isEmpty());
        EXPECT_TRUE(windows.empty());
    }
    // Lets the writer go if nothing met it.
    const FileDescriptor reader(::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // A non-blocking open for reading succeeds even without a writer and releases one that is
    // waiting. Without it this join could hang when the controller, as it should, never met the
    // writer.
    fifoWriter.join();
}

TEST_F(DocumentControllerTest, UntitledDocumentsTakeTheFirstFreeName)
{
    ManuscriptDocument& first = controller.openUntitledDocument(false);
    ManuscriptDocument& second = controller.openUntitledDocument(false);
    ManuscriptDocument& third = controller.openUntitledDocument(true);
    EXPECT_EQ(first.displayName(), u"未命名"_s);
    EXPECT_EQ(second.displayName(), u"未命名 2"_s);
    EXPECT_EQ(third.displayName(), u"未命名 3"_s);
    EXPECT_EQ(windows.size(), 1u);

    EXPECT_EQ(close(second), true);
    // Closing the second document frees its number, and the gap is filled before counting goes on
    // to 4, although "未命名 3" is still open.
    EXPECT_EQ(controller.openUntitledDocument(false).displayName(), u"未命名 2"_s);
}

TEST_F(DocumentControllerTest, AnUneditedDocumentClosesWithoutAQuestion)
{
    ManuscriptDocument& document = controller.openDocument(writeFile(u"第一集.md"_s, "甲"), true);
    const QPointer<ManuscriptDocument> watched(&document);

    EXPECT_EQ(close(document), true);

    EXPECT_EQ(prompter->reviews, 0);
    EXPECT_EQ(windows[0]->closes, 1);
    EXPECT_TRUE(controller.documents().isEmpty());
    // Deletion follows the close at some later time, so it is waited for instead of checked at
    // once.
    EXPECT_TRUE(waitUntil([&] { return watched.isNull(); }));
}

TEST_F(DocumentControllerTest, TheReviewSavesDropsOrKeepsTheChanges)
{
    struct Case {
        Choice choice;
        bool closes;
        QByteArray fileAfter;
        bool copyKept;
    };
    // A copy is kept only while the changes in it are still undecided: both saving and dropping
    // them remove it.
    const std::vector<Case> cases {
        {Choice::save, true, QByteArray("甲乙"), false},
        {Choice::dontSave, true, QByteArray("甲"), false},
        {Choice::cancel, false, QByteArray("甲"), true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(int(testCase.choice));
        ManuscriptDocument& document = editedFile(u"第一集.md"_s);
        // Read before the close, since the document may be gone afterwards; the checks below go
        // through the controller for the same reason.
        const QString path = document.filePath();
        const QUuid id = document.recoveryID();
        prompter->choices = {testCase.choice};

        EXPECT_EQ(close(document), testCase.closes);

        EXPECT_EQ(contents(path), testCase.fileAfter);
        EXPECT_EQ(copyExists(id), testCase.copyKept);
        EXPECT_EQ(controller.documents().size(), testCase.closes ? 0 : 1);
        EXPECT_TRUE(prompter->presentedErrors.isEmpty());
        // Closes the document that "cancel" left open directly, without another review.
        if (!testCase.closes)
            controller.documents().constFirst()->close();
    }
}

TEST_F(DocumentControllerTest, NothingIsAutosavedWhileTheAuthorIsAskedWhetherToSave)
{
    // The question's own event loop lets a due autosave run; it must not write the changes that the author
    // is about to drop. After "cancel" the document autosaves again.
    struct Case {
        Choice choice;
        QByteArray fileAfter;
    };
    const std::vector<Case> cases {{Choice::dontSave, QByteArray("甲")}, {Choice::cancel, QByteArray("甲乙")}};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(int(testCase.choice));
        const ScopedTimings timings(controller.services(), 10ms, 0ms);
        ManuscriptDocument& document = controller.openDocument(writeFile(u"第一集.md"_s, "甲"), false);
        const QString path = document.filePath();
        const QUuid id = document.recoveryID();
        prompter->choices = {testCase.choice};
        // The autosave falls due while the review is open.
        prompter->whileReviewing = [this] { waitPast(0ms); };

        // Edited immediately before closing, so that the autosave is still pending when the review
        // starts.
        document.updateText(u"甲乙"_s);
        const auto closed = startClosing(document);

        // Checked without waiting: neither answer needs a save, so the callback has already run.
        // An unanswered close would equal neither true nor false.
        EXPECT_EQ(*closed, testCase.choice == Choice::dontSave);
        if (testCase.choice == Choice::dontSave) {
            EXPECT_EQ(contents(path), testCase.fileAfter);
            EXPECT_FALSE(copyExists(id));
        } else {
            EXPECT_TRUE(waitUntil([&] { return contents(path) == testCase.fileAfter; }));
            controller.documents().constFirst()->close();
        }
        // The prompter is shared by all rounds, so the hook must not stay behind for later
        // reviews.
        prompter->whileReviewing = {};
    }
}

TEST_F(DocumentControllerTest, ADocumentWhoseFinalSaveFailsStaysOpen)
{
    struct Case {
        const char* name;
        QString text;
        std::optional<Error> writeError;
        QString description;
    };
    // The first row fails in the writer. The second leaves the writer working and fails on the
    // text itself, whose \x01 is refused as binary data; both must end the same way for the
    // author.
    const std::vector<Case> cases {
        {"disk full", u"甲乙"_s, Error(u"Test"_s, 28, u"磁盘已满"_s),
            u"磁盘已满"_s},
        {"refused characters", u"甲\x01乙"_s, std::nullopt, binaryDataDescription},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ManuscriptDocument& document = controller.openDocument(writeFile(u"第一集.md"_s, "甲"), true);
        document.updateText(testCase.text);
        // The copy must exist before the save fails, because it is then the only stored form of
        // the changes: the file still holds "甲".
        ASSERT_TRUE(waitUntil([&] { return copyExists(document.recoveryID()); }));
        writer->failWith(testCase.writeError);
        prompter->choices = {Choice::save};
        prompter->presentedErrors.clear();
        prompter->reviews = 0;

        EXPECT_EQ(close(document), false);

        EXPECT_EQ(prompter->reviews, 1);
        EXPECT_EQ(prompter->presentedErrors, QStringList({testCase.description}));
        EXPECT_FALSE(document.isClosed());
        EXPECT_EQ(controller.documents(), QList<ManuscriptDocument*>({&document}));
        // The last window is the one of this round, as every round opens another.
        EXPECT_EQ(windows.back()->closes, 0);
        EXPECT_EQ(storedCopy(document.recoveryID())->text(), testCase.text);
        EXPECT_EQ(contents(document.filePath()), QByteArray("甲"));
        EXPECT_THAT(document.storageStatusText().toStdString(), testing::StartsWith("原稿保存失败"));

        writer->failWith(std::nullopt);
        // The failed close left the document open; closing it here lets the next round open the
        // same path as a new document.
        document.close();
    }
}

TEST_F(DocumentControllerTest, AnUntitledDocumentIsSavedWhereTheAuthorChooses)
{
    ManuscriptDocument& document = controller.openUntitledDocument(true);
    document.updateText(u"新剧本"_s);
    const QString path = folder.filePath(u"新剧本.md"_s);
    prompter->choices = {Choice::save};
    prompter->locations = {path};

    EXPECT_EQ(close(document), true);

    EXPECT_EQ(prompter->locationRequests, 1);
    EXPECT_EQ(contents(path), u"新剧本"_s.toUtf8());
    EXPECT_TRUE(controller.documents().isEmpty());
}

TEST_F(DocumentControllerTest, ACancelledLocationKeepsTheDocumentOpenWithoutAFailure)
{
    ManuscriptDocument& document = controller.openUntitledDocument(true);
    document.updateText(u"新剧本"_s);
    // Waits for the settled status, so that the comparison at the end shows that the cancelled
    // saves did not alter it.
    ASSERT_TRUE(waitUntil([&] { return document.storageStatusText() == u"未命名 · 恢复副本已存"_s; }));
    prompter->choices = {Choice::save};
    // One answer for the close and one for the explicit save, each of which asks for a location.
    prompter->locations = {std::nullopt, std::nullopt};

    EXPECT_EQ(close(document), false);
    std::optional<SaveOutcome> outcome;
    controller.saveDocument(document, [&](const SaveOutcome& result) { outcome = result; });

    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->kind, SaveOutcome::Kind::cancelled);
    EXPECT_TRUE(prompter->presentedErrors.isEmpty());
    EXPECT_EQ(controller.documents().size(), 1);
    EXPECT_EQ(document.storageStatusText(), u"未命名 · 恢复副本已存"_s);
    // Without a location no write may even begin.
    EXPECT_EQ(writer->started, 0);
}

TEST_F(DocumentControllerTest, TextTypedDuringTheFinalSaveIsReviewedAgain)
{
    ManuscriptDocument& document = editedFile(u"第一集.md"_s);
    const QString path = document.filePath();
    prompter->choices = {Choice::save, Choice::save};
    writer->closeGate();
    const auto closed = startClosing(document);
    // The writer now holds the first save with "甲乙", so the edit below is certain to arrive while
    // that save is running.
    ASSERT_TRUE(waitUntil([&] { return writer->started == 1; }));

    document.updateText(u"甲乙丙"_s);
    writer->openGate();
    ASSERT_TRUE(waitUntil([&] { return closed->has_value(); }));

    EXPECT_EQ(**closed, true);
    // The finished save covers only the older text, so the close asks once more and the second
    // save writes "甲乙丙".
    EXPECT_EQ(prompter->reviews, 2);
    EXPECT_EQ(contents(path), u"甲乙丙"_s.toUtf8());
}

TEST_F(DocumentControllerTest, ASecondCloseWhileTheFirstSavesIsRefused)
{
    ManuscriptDocument& document = editedFile(u"第一集.md"_s);
    prompter->choices = {Choice::save};
    writer->closeGate();
    const auto first = startClosing(document);
    ASSERT_TRUE(waitUntil([&] { return writer->started == 1; }));

    const auto second = startClosing(document);
    // Refused at once, while the writer is still held. The first close goes on undisturbed and
    // asks no second question.
    EXPECT_EQ(*second, std::optional<bool>(false));
    writer->openGate();

    ASSERT_TRUE(waitUntil([&] { return first->has_value(); }));
    EXPECT_EQ(**first, true);
    EXPECT_EQ(prompter->reviews, 1);
}

TEST_F(DocumentControllerTest, AnExplicitSaveShowsItsFailure)
{
    ManuscriptDocument& document = editedFile(u"第一集.md"_s);
    writer->failWith(Error(u"Test"_s, 5, u"输入输出错误"_s));
    std::optional<SaveOutcome> outcome;

    controller.saveDocument(document, [&](const SaveOutcome& result) { outcome = result; });

    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->kind, SaveOutcome::Kind::failed);
    // Exactly one message, although the caller also learns of the failure through its callback.
    EXPECT_EQ(prompter->presentedErrors, QStringList({u"输入输出错误"_s}));
    EXPECT_TRUE(controller.hasEditedDocuments());
}

TEST_F(DocumentControllerTest, QuittingReviewsEveryDocumentAndStopsAtTheFirstThatStaysOpen)
{
    ManuscriptDocument& first = editedFile(u"一.md"_s);
    ManuscriptDocument& second = editedFile(u"二.md"_s);
    ManuscriptDocument& third = controller.openDocument(writeFile(u"三.md"_s, "甲"), false);
    const QPointer<ManuscriptDocument> watchedFirst(&first);
    // The first document is dropped and closed, and the second stays open, so the quit ends there
    // without reaching the third. A document closed before the stop is not brought back.
    prompter->choices = {Choice::dontSave, Choice::cancel};

    EXPECT_EQ(closeAll(), false);
    EXPECT_EQ(prompter->reviews, 2);
    EXPECT_EQ(controller.documents(), QList<ManuscriptDocument*>({&second, &third}));
    EXPECT_TRUE(waitUntil([&] { return watchedFirst.isNull(); }));

    // One answer is enough for the two documents left, because the third was never edited and
    // closes without a review.
    prompter->choices = {Choice::save};
    EXPECT_EQ(closeAll(), true);
    EXPECT_TRUE(controller.documents().isEmpty());
    EXPECT_FALSE(controller.hasEditedDocuments());
    EXPECT_EQ(contents(folder.filePath(u"二.md"_s)), u"甲乙"_s.toUtf8());
}

TEST_F(DocumentControllerTest, AFailedSaveStopsTheQuit)
{
    ManuscriptDocument& failing = editedFile(u"一.md"_s);
    ManuscriptDocument& later = editedFile(u"二.md"_s);
    writer->failWith(Error(u"Test"_s, 28, u"磁盘已满"_s));
    // Only the first document gets an answer: its failed save must end the quit before the second
    // is reviewed, leaving both open in their order.
    prompter->choices = {Choice::save};

    EXPECT_EQ(closeAll(), false);

    EXPECT_EQ(prompter->reviews, 1);
    EXPECT_EQ(prompter->presentedErrors, QStringList({u"磁盘已满"_s}));
    EXPECT_EQ(controller.documents(), QList<ManuscriptDocument*>({&failing, &later}));
    EXPECT_TRUE(copyExists(failing.recoveryID()));
}

}
