/*
 * Saves, reloads and saves under another name a document opened from a library root, where a
 * symbolic link stands in the place of a file or folder below that root. Each test opens the
 * manuscript through the library, edits it in memory and lets the controller work with scripted
 * answers in place of the author's. It then checks the outcome together with the contents on disk,
 * inside the root and outside it.
 */
#include "../Document/DocumentTestSupport.h"
#include "LibraryTestSupport.h"

#include "Norvelia/Document/DocumentController.h"

using namespace LibraryTestSupport;
using DocumentTestSupport::contents;
using OutsideChoice = DocumentPrompter::OutsideChangeChoice;

namespace {

// Saves and reloads of a manuscript opened from the library after another program put symbolic links below
// the root: nothing is reached through them.
class LibraryDocumentSavingTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        root = makeFolder(path(u"root"_s));
        manuscript = writeFile(root + u"/剧本/第一集.md"_s, "甲");
        outside = makeFolder(path(u"outside"_s));
        library = &makeLibrary();
        library->addRoot(fileUrl(root));
    }

    // Opens whatever the manuscript member names, so a test that wants another file sets that
    // member first. The lookup checks the path, the location opens the file, and the document
    // reads from that descriptor and then receives the access of its root.
    ManuscriptDocument& openFromLibrary()
    {
        const std::optional<LibraryLocation> location = library->folderAccessForFile(fileUrl(manuscript));
        EXPECT_TRUE(location);
        const Kestrine::FileDescriptor file = location->openFile();
        ManuscriptDocument& document = controller.openDocument(file.get(), location->path, false);
        document.setLibraryFolderAccess(location->access);
        return document;
    }

    QString root;
    QString manuscript;
    QString outside;
    LocalFolderLibrary* library = nullptr;
    std::shared_ptr<DocumentTestSupport::ScriptedPrompter> prompter
        = std::make_shared<DocumentTestSupport::ScriptedPrompter>();
    // Members are built in the order they are declared, so the controller must stay below the
    // prompter it is given.
    DocumentController controller {prompter,
        DocumentTestSupport::testServices(
            std::make_shared<DocumentTestSupport::TestWriter>(), std::make_shared<ManualClock>())};
};

// Moving a folder keeps its files as they were, so the file found through the link is the very file the
// document read: only the walk from the root tells that it is no longer inside.
TEST_F(LibraryDocumentSavingTest, AFolderMovedOutAndLinkedBackIsNeverWrittenThrough)
{
    ManuscriptDocument& document = openFromLibrary();
    // Makes the document edited, so there is text to write and a save that went through the link
    // would change the file outside.
    document.updateText(u"甲乙"_s);
    ASSERT_TRUE(QDir().rename(root + u"/剧本"_s, outside + u"/剧本"_s));
    makeLink(outside + u"/剧本"_s, root + u"/剧本"_s);

    const SaveOutcome outcome = DocumentTestSupport::saveInPlace(controller, document);

    EXPECT_EQ(outcome.kind, SaveOutcome::Kind::failed);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain(), u"LibraryError"_s);
    // The code tells this refusal from other failures: the file is there and could be written, but
    // it is no longer inside the root.
    EXPECT_EQ(outcome.error->code(), qint64(LibraryError::Case::outsideRoot));
    EXPECT_EQ(contents(outside + u"/剧本/第一集.md"_s), QByteArray("甲"));
    // Hidden files are listed too, so a temporary file left behind in the outside folder would
    // show up here.
    EXPECT_EQ(QDir(outside + u"/剧本"_s).entryList(QDir::Files | QDir::Hidden), QStringList {u"第一集.md"_s});
    // The failed save must leave the document edited, or the author's text could be taken for
    // saved.
    EXPECT_TRUE(document.isEdited());
}

TEST_F(LibraryDocumentSavingTest, KeepingMyVersionOverALinkToAnOutsideFileReplacesTheLinkInTheRoot)
{
    ManuscriptDocument& document = openFromLibrary();
    document.updateText(u"甲乙"_s);
    const QString secret = writeFile(outside + u"/secret.md"_s, "outside");
    ASSERT_TRUE(QFile::remove(manuscript));
    makeLink(secret, manuscript);
    // The scripted answer is set before the save, because the save is what leads to the question.
    prompter->outsideChangeChoices = {OutsideChoice::keepMine};

    // The save itself only reports the change on disk. The author's version is written after the
    // question has been answered, which is why the test then waits for the document to be
    // unedited.
    EXPECT_EQ(DocumentTestSupport::saveInPlace(controller, document).kind, SaveOutcome::Kind::changedOnDisk);

    ASSERT_TRUE(DocumentTestSupport::waitUntil([&] { return !document.isEdited(); }));
    EXPECT_EQ(prompter->outsideChangeQuestions, 1);
    // The new file takes the place of the link instead of being written through it: the manuscript
    // is an ordinary file again, and the link's former target keeps its text.
    EXPECT_FALSE(QFileInfo(manuscript).isSymLink());
    EXPECT_EQ(contents(manuscript), u"甲乙"_s.toUtf8());
    EXPECT_EQ(contents(secret), QByteArray("outside"));
}

// Reloading takes another program's rewrite of the file in the root, but reads nothing through a link put in
// the file's place: the author's text stays, and so does the question.
TEST_F(LibraryDocumentSavingTest, ReloadingReadsTheFileInTheRootButNeverThroughALink)
{
    struct ReloadCase {
        QString name;
        bool isLink;
    };
    for (const ReloadCase& testCase : {ReloadCase {u"第二集.md"_s, false}, ReloadCase {u"第三集.md"_s, true}}) {
        SCOPED_TRACE(testCase.name.toStdString());
        // Each case has its own file and document, so the link or the rewritten file of one does
        // not meet the other.
        manuscript = writeFile(root + u"/剧本/"_s + testCase.name, "甲");
        ManuscriptDocument& document = openFromLibrary();
        document.updateText(u"甲乙"_s);
        const QString secret = writeFile(outside + u"/secret.md"_s, "outside");
        ASSERT_TRUE(QFile::remove(manuscript));
        if (testCase.isLink)
            makeLink(secret, manuscript);
        else
            writeFile(manuscript, "别处改好的");
        prompter->outsideChangeChoices = {OutsideChoice::reload};
        // Both rounds share the prompter, and the checks below rely on the list holding errors of
        // this round only.
        prompter->presentedErrors.clear();

        EXPECT_EQ(DocumentTestSupport::saveInPlace(controller, document).kind, SaveOutcome::Kind::changedOnDisk);

        // The two cases end differently, so they wait for different things: a refused reload ends
        // with an error shown, a successful one with the outside change cleared.
        if (testCase.isLink) {
            ASSERT_TRUE(DocumentTestSupport::waitUntil([&] { return !prompter->presentedErrors.isEmpty(); }));
            EXPECT_EQ(prompter->presentedErrors, QStringList {u"无法打开“%1”：路径上是一个符号链接"_s.arg(testCase.name)});
            // The refused reload leaves the edited text, the pending question and the link itself
            // as they were.
            EXPECT_EQ(document.buffer().snapshot().file.text(), u"甲乙"_s);
            EXPECT_TRUE(document.hasOutsideChange());
            EXPECT_TRUE(QFileInfo(manuscript).isSymLink());
        } else {
            ASSERT_TRUE(DocumentTestSupport::waitUntil([&] { return !document.hasOutsideChange(); }));
            EXPECT_EQ(document.buffer().snapshot().file.text(), u"别处改好的"_s);
            EXPECT_TRUE(prompter->presentedErrors.isEmpty());
        }
        EXPECT_EQ(contents(secret), QByteArray("outside"));
    }
}

// Save As may go anywhere below the root, also where the library shows nothing, but never through a link.
TEST_F(LibraryDocumentSavingTest, SavingAsBelowTheRootReachesHiddenFoldersButNoLinkedOne)
{
    makeFolder(root + u"/.私密"_s);
    makeLink(outside, root + u"/链接"_s);
    ManuscriptDocument& document = openFromLibrary();
    struct SaveAsCase {
        QString location;
        SaveOutcome::Kind kind;
    };
    for (const SaveAsCase& testCase : {SaveAsCase {root + u"/.私密/副本.md"_s, SaveOutcome::Kind::saved},
             SaveAsCase {root + u"/链接/副本.md"_s, SaveOutcome::Kind::failed}}) {
        SCOPED_TRACE(testCase.location.toStdString());
        // The same document goes through both cases, so it is given its text again before each
        // Save As.
        document.updateText(u"甲乙"_s);
        prompter->locations = {testCase.location};
        // Stays empty until the callback runs, so the wait ends on a failure as well as on a
        // success.
        std::optional<SaveOutcome> outcome;
        controller.saveDocumentAs(document, [&](const SaveOutcome& result) { outcome = result; });
        ASSERT_TRUE(DocumentTestSupport::waitUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(outcome->kind, testCase.kind);
    }
    EXPECT_EQ(contents(root + u"/.私密/副本.md"_s), u"甲乙"_s.toUtf8());
    // The name was asked for through the link, so a save that followed it would have left the copy
    // here.
    EXPECT_FALSE(QFile::exists(outside + u"/副本.md"_s));
}

}
