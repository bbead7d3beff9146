/*
 * These tests open and save manuscripts through symbolic links and check when a link is followed
 * and when it is refused. One test runs four actions against four combinations of folder and link
 * ownership, each in a numbered folder of its own. The link is made while the folder is still
 * plain, and share then hands folder and link to their owners at the moment the action calls for.
 * Afterwards the link, the file behind it and the errors shown are compared with what the
 * combination allows. A refused save must also leave the document able to be saved elsewhere.
 */
#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/ManuscriptDocument.h"

#include "DocumentTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

using namespace DocumentTestSupport;
using OutsideChoice = DocumentPrompter::OutsideChangeChoice;

namespace {

// The tests run as the superuser, so the author's files belong to user 0. The other number only
// has to be a different user.
constexpr uid_t author = 0;
constexpr uid_t anotherUser = 65534;

// A symbolic link in a shared folder (sticky, and others may write to it, as /tmp is) leads the author's
// open and saves only where the kernel's protected_symlinks rule would let it: when it is the author's or the
// folder owner's. Anybody else's link there could name any file of the author's.
class ManuscriptDocumentSharedFolderTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        // Giving files to another user needs the superuser. For anybody else the skip returns from
        // here, and the test body does not run.
        if (::geteuid() != author)
            GTEST_SKIP() << "only the superuser can give a link to another user";
        ControllerFixture::SetUp();
    }
};

// Where the link lies and whose it is.
struct LinkKind {
    const char* label;
    bool isFolderSticky;
    uid_t folderOwner;
    uid_t linkOwner;
    // The expected answer for this combination, which the test holds against what really happened.
    bool isFollowed;
};

enum class Action { open, save, saveAs, keepMine };

struct ActionCase {
    const char* label;
    Action action;
};

TEST_F(ManuscriptDocumentSharedFolderTest, FollowsALinkThereOnlyWhenItIsTheAuthorsOrTheFolderOwners)
{
    // The first row is the one refused, and each of the others differs from it in a single
    // respect: whose link it is, who owns the folder, or whether the folder is sticky. Changing
    // any one of them is enough for the link to be followed.
    const std::vector<LinkKind> kinds {
        {"another user's link in a shared folder", true, author, anotherUser, false},
        {"the author's link in a shared folder", true, author, author, true},
        {"the folder owner's link in a shared folder", true, anotherUser, anotherUser, true},
        {"another user's link in a folder that is not sticky", false, author, anotherUser, true},
    };
    const std::vector<ActionCase> actions {
        {"open", Action::open},
        {"save", Action::save},
        {"save as", Action::saveAs},
        {"keep my version", Action::keepMine},
    };
    const QString refusal = u"这是其他用户放在共享文件夹里的链接，为安全起见没有跟随它"_s;
    const QString authorsText = u"作者刚写的"_s;
    int row = 0;
    for (const ActionCase& actionCase : actions) {
        for (const LinkKind& kind : kinds) {
            SCOPED_TRACE(std::string(actionCase.label) + ", " + kind.label);
            // row counts on through both loops, giving folders 第1行 to 第16行, so no combination
            // meets files or owners left by another.
            const QString base = u"第%1行"_s.arg(++row);
            const QString important = writeFile(base + u"/作者/重要.md"_s, "重要的文字");
            const QString shared = folder.filePath(base + u"/共享"_s);
            const QString link = shared + u"/draft.md"_s;
            ASSERT_TRUE(QDir().mkpath(shared));
            ASSERT_TRUE(QFile::link(important, link));
            // Gives the folder and the link their kind; until then the folder is a plain one of the author's,
            // where the link is followed.
            const auto share = [&] {
                const QByteArray folderPath = QFile::encodeName(shared);
                ASSERT_EQ(::chown(folderPath.constData(), kind.folderOwner, kind.folderOwner), 0);
                ASSERT_EQ(::chmod(folderPath.constData(), kind.isFolderSticky ? 01777 : 0777), 0);
                // lchown changes the owner of the link itself. A plain chown would follow it and
                // give away the manuscript behind it.
                ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kind.linkOwner, kind.linkOwner), 0);
            };
            prompter->presentedErrors.clear();

            ManuscriptDocument* document = nullptr;
            // What the file holds when the author's action begins.
            QString before = u"重要的文字"_s;
            std::optional<SaveOutcome> outcome;
            switch (actionCase.action) {
            case Action::open:
                // Here the folder is shared before the open, because the open is what is being
                // judged. The save cases open first and share afterwards, so the refusal has to
                // come from the write.
                share();
                try {
                    const ManuscriptDocument& opened = controller.openDocument(link, false);
                    EXPECT_TRUE(kind.isFollowed);
                    EXPECT_EQ(opened.buffer().snapshot().file.text(), u"重要的文字"_s);
                } catch (const Error& error) {
                    EXPECT_FALSE(kind.isFollowed);
                    EXPECT_EQ(error.description(), u"无法打开“draft.md”：%1"_s.arg(refusal));
                }
                break;
            case Action::save:
                document = &controller.openDocument(link, false);
                share();
                document->updateText(authorsText);
                outcome = saveInPlace(controller, *document);
                break;
            case Action::saveAs:
                // The document starts from an ordinary file of the author's, and the link comes in
                // only as the place chosen in the prompt.
                document = &controller.openDocument(writeFile(base + u"/作者/第一集.md"_s, "甲"), false);
                share();
                document->updateText(authorsText);
                prompter->locations = {link};
                controller.saveDocumentAs(*document, [&](const SaveOutcome& result) { outcome = result; });
                ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
                break;
            // The file is rewritten behind the document's back, so the save stops to ask. The
            // folder becomes shared while the question is open, which means the link must be
            // judged when the author's answer is carried out and not just when the save began.
            case Action::keepMine: {
                document = &controller.openDocument(link, false);
                document->updateText(authorsText);
                before = u"另一个程序写的"_s;
                QFile rewritten(important);
                ASSERT_TRUE(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
                rewritten.write(before.toUtf8());
                rewritten.close();
                prompter->outsideChangeChoices = {OutsideChoice::keepMine};
                prompter->whenAskedAboutOutsideChange = share;
                EXPECT_EQ(saveInPlace(controller, *document).kind, SaveOutcome::Kind::changedOnDisk);
                // The save has already reported changedOnDisk, whatever the link's kind. The write
                // that follows the answer shows itself either by an error or by the document no
                // longer being edited.
                ASSERT_TRUE(
                    waitUntil([&] { return !prompter->presentedErrors.isEmpty() || !document->isEdited(); }));
                // share refers to variables of this row, so the prompter must not keep it once the
                // row is over.
                prompter->whenAskedAboutOutsideChange = {};
                break;
            }
            }
            // Opening and keeping one's own version leave outcome empty, so this applies to save
            // and save as.
            if (outcome) {
                EXPECT_EQ(outcome->kind, kind.isFollowed ? SaveOutcome::Kind::saved : SaveOutcome::Kind::failed);
            }
            if (document) {
                document->waitForPendingWrites();
                QCoreApplication::processEvents();
            }

            // The link must still be a link to the same file. A save that renamed its temporary
            // file over the link would have put a plain file there.
            EXPECT_EQ(QFileInfo(link).symLinkTarget(), important);
            const bool isWritten = kind.isFollowed && actionCase.action != Action::open;
            EXPECT_EQ(QString::fromUtf8(contents(important)), isWritten ? authorsText : before);
            // A refused open ends here as well: its error came as an exception and was checked
            // above, and there is no document to save elsewhere.
            if (kind.isFollowed || !document) {
                EXPECT_EQ(prompter->presentedErrors.join(u'\n'), QString());
                continue;
            }
            EXPECT_EQ(
                prompter->presentedErrors.join(u'\n'), u"无法写入“draft.md”：%1，请另存为其他文件名"_s.arg(refusal));
            EXPECT_TRUE(document->isEdited());
            // The author chooses another name, and the text is saved there.
            const QString elsewhere = folder.filePath(base + u"/作者/另一个名字.md"_s);
            prompter->locations = {elsewhere};
            // Emptied so that the wait below cannot be satisfied by the failed outcome from
            // before.
            outcome.reset();
            controller.saveDocumentAs(*document, [&](const SaveOutcome& result) { outcome = result; });
            ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
            EXPECT_EQ(outcome->kind, SaveOutcome::Kind::saved);
            EXPECT_EQ(QString::fromUtf8(contents(elsewhere)), authorsText);
            EXPECT_FALSE(document->isEdited());
        }
    }
}

}
