#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/ManuscriptDocument.h"

#include "DocumentTestSupport.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

using namespace DocumentTestSupport;
using OutsideChoice = DocumentPrompter::OutsideChangeChoice;

namespace {

// Symbolic links at a manuscript's path: one the author made before opening it, which saves keep following,
// and one another program put there afterwards, which no save may follow.
class ManuscriptDocumentLinkTest : public ControllerFixture {
protected:
    // Another program puts a symbolic link to `target` in the place of the file at `path`.
    static void replaceWithLink(const QString& path, const QString& target)
    {
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::link(target, path));
    }

    static bool isLink(const QString& path) { return QFileInfo(path).isSymLink(); }

    static mode_t modeOf(const QString& path)
    {
        struct stat info;
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    static void setMode(const QString& path, mode_t mode)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }
};

// The usual umask for a part of a test, so that a file made with the umask's mode differs from a 0600 one.
class UsualUmask {
public:
    UsualUmask()
        : previous(::umask(022))
    {
    }
    ~UsualUmask() { ::umask(previous); }

private:
    mode_t previous;
};

// The file that takes the link's place is the author's: it gets the mode of the file they opened.
TEST_F(ManuscriptDocumentLinkTest, ALinkPutInPlaceOfTheFileIsAnOutsideChangeAndKeepingMineReplacesTheLink)
{
    const UsualUmask umask;
    struct LinkCase {
        const char* label;
        // Whether the manuscript was opened through a link to a file of its own.
        bool isOpenedThroughLink;
        // Whether the link another program puts at the path leads to an existing file.
        bool leadsToAFile;
    };
    const std::vector<LinkCase> cases {
        {"a link to nothing", false, false},
        {"a link to another file", false, true},
        {"the author's link, turned to nothing", true, false},
        {"the author's link, turned to another file", true, true},
    };
    for (const LinkCase& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        const QString path = writeFile(u"%1/第一集.md"_s.arg(testCase.label), "甲");
        const QString elsewhere = folder.filePath(u"%1/别处.md"_s.arg(testCase.label));
        setMode(path, 0600);
        if (testCase.isOpenedThroughLink) {
            const QString original = writeFile(u"%1/原稿.md"_s.arg(testCase.label), "甲");
            setMode(original, 0600);
            replaceWithLink(path, original);
        }
        if (testCase.leadsToAFile)
            writeFile(u"%1/别处.md"_s.arg(testCase.label), "别处的文字");
        ManuscriptDocument& document = controller.openDocument(path, false);
        document.updateText(u"甲乙"_s);
        replaceWithLink(path, elsewhere);
        prompter->outsideChangeChoices = {OutsideChoice::keepMine};
        bool wasLinkWhenAsked = false;
        prompter->whenAskedAboutOutsideChange = [&] { wasLinkWhenAsked = isLink(path); };

        EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::changedOnDisk);

        ASSERT_TRUE(waitUntil([&] { return !document.hasOutsideChange() && !document.isEdited(); }));
        EXPECT_TRUE(wasLinkWhenAsked);
        EXPECT_FALSE(isLink(path));
        EXPECT_EQ(contents(path), u"甲乙"_s.toUtf8());
        EXPECT_EQ(modeOf(path), mode_t(0600));
        EXPECT_EQ(QFile::exists(elsewhere), testCase.leadsToAFile);
        if (testCase.leadsToAFile) {
            EXPECT_EQ(contents(elsewhere), u"别处的文字"_s.toUtf8());
        }
        if (testCase.isOpenedThroughLink) {
            EXPECT_EQ(contents(folder.filePath(u"%1/原稿.md"_s.arg(testCase.label))), QByteArray("甲"));
        }
        EXPECT_TRUE(prompter->outsideChangeChoices.isEmpty());
        prompter->whenAskedAboutOutsideChange = {};
    }
    EXPECT_EQ(prompter->outsideChangeQuestions, int(cases.size()));
}

TEST_F(ManuscriptDocumentLinkTest, AutosaveNeverCreatesTheTargetOfADanglingLink)
{
    const ScopedTimings shortAutosave(*services, 10ms, 10ms);
    const QString path = writeFile(u"第一集.md"_s, "甲");
    const QString nowhere = folder.filePath(u"别的目录/不存在.md"_s);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(nowhere).path()));
    ManuscriptDocument& document = controller.openDocument(path, false);
    replaceWithLink(path, nowhere);
    prompter->outsideChangeChoices = {OutsideChoice::decideLater};

    document.updateText(u"甲乙"_s);

    ASSERT_TRUE(waitUntil([&] { return prompter->outsideChangeQuestions == 1; }));
    EXPECT_TRUE(document.hasOutsideChange());
    EXPECT_FALSE(QFile::exists(nowhere));
    EXPECT_TRUE(isLink(path));
    ASSERT_TRUE(waitUntil([&] { return copyExists(document.recoveryID()); }));
    EXPECT_EQ(storedCopy(document.recoveryID())->text(), u"甲乙"_s);
}

// What authors rely on: a link they made keeps its place, and every save goes to the file it names, also
// when they keep their version over another program's change to that file, whether that program rewrote the
// file in place or put a new file there by a rename, as sync tools, version control and most editors do.
TEST_F(ManuscriptDocumentLinkTest, AManuscriptOpenedThroughALinkKeepsSavingToTheFileItNames)
{
    struct OutsideChange {
        const char* label;
        std::function<void(const QString& target)> make;
    };
    const std::vector<OutsideChange> changes {
        {"rewritten in place",
            [](const QString& target) {
                QFile rewritten(target);
                ASSERT_TRUE(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
                rewritten.write("另一个编辑器写的");
            }},
        {"replaced by a rename",
            [](const QString& target) {
                const QString fresh = QFileInfo(target).path() + u"/.同步中"_s;
                QFile written(fresh);
                ASSERT_TRUE(written.open(QIODevice::WriteOnly));
                written.write("另一个编辑器写的");
                written.close();
                setMode(fresh, 0600);
                ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()), 0);
            }},
    };
    for (const OutsideChange& change : changes) {
        SCOPED_TRACE(change.label);
        const QString base = folder.filePath(QString::fromUtf8(change.label));
        const QString target = writeFile(u"%1/剧本/第一集.md"_s.arg(change.label), "甲");
        setMode(target, 0600);
        const QString path = base + u"/链接.md"_s;
        // A relative link to a relative link.
        ASSERT_EQ(::symlink("剧本/第一集.md", QFile::encodeName(base + u"/中间.md"_s).constData()), 0);
        ASSERT_EQ(::symlink("中间.md", QFile::encodeName(path).constData()), 0);
        ManuscriptDocument& document = controller.openDocument(path, false);

        for (const QString& text : {u"甲乙"_s, u"甲乙丙"_s}) {
            SCOPED_TRACE(text.toStdString());
            document.updateText(text);
            EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::saved);
            EXPECT_EQ(contents(target), text.toUtf8());
        }

        change.make(target);
        document.updateText(u"甲乙丙丁"_s);
        prompter->outsideChangeChoices = {OutsideChoice::keepMine};
        EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::changedOnDisk);
        ASSERT_TRUE(waitUntil([&] { return !document.hasOutsideChange() && !document.isEdited(); }));
        document.waitForPendingWrites();

        EXPECT_EQ(contents(target), u"甲乙丙丁"_s.toUtf8());
        EXPECT_EQ(modeOf(target), mode_t(0600));
        EXPECT_EQ(QFileInfo(path).symLinkTarget(), base + u"/中间.md"_s);
        EXPECT_EQ(QFileInfo(base + u"/中间.md"_s).symLinkTarget(), target);
        EXPECT_EQ(QDir(base + u"/剧本"_s).entryList(QDir::Files | QDir::Hidden), QStringList {u"第一集.md"_s});
        EXPECT_TRUE(prompter->outsideChangeChoices.isEmpty());

        // Later saves keep going to the same file, asking nothing.
        document.updateText(u"甲乙丙丁戊"_s);
        EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::saved);
        EXPECT_EQ(contents(target), u"甲乙丙丁戊"_s.toUtf8());
        EXPECT_TRUE(isLink(path));
    }
    EXPECT_EQ(prompter->outsideChangeQuestions, int(changes.size()));
}

// Save As to a link follows it to the file it names; a link to nothing is replaced, its target never made.
TEST_F(ManuscriptDocumentLinkTest, SavingAsOverALinkWritesTheFileItNamesOrReplacesALinkToNothing)
{
    const QString path = writeFile(u"第一集.md"_s, "甲");
    const QString named = writeFile(u"剧本/第二集.md"_s, "旧的第二集");
    const QString toFile = folder.filePath(u"到文件.md"_s);
    const QString toNothing = folder.filePath(u"到空处.md"_s);
    ASSERT_TRUE(QFile::link(named, toFile));
    ASSERT_TRUE(QFile::link(folder.filePath(u"剧本/不存在.md"_s), toNothing));
    ManuscriptDocument& document = controller.openDocument(path, false);

    for (const QString& location : {toFile, toNothing}) {
        SCOPED_TRACE(location.toStdString());
        document.updateText(u"甲乙"_s + location);
        prompter->locations = {location};
        std::optional<SaveOutcome> outcome;
        controller.saveDocumentAs(document, [&](const SaveOutcome& result) { outcome = result; });
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(outcome->kind, SaveOutcome::Kind::saved);
        // The next save in place goes to the same file and asks nothing.
        document.updateText(u"甲乙丙"_s + location);
        EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::saved);
    }

    EXPECT_TRUE(isLink(toFile));
    EXPECT_EQ(contents(named), (u"甲乙丙"_s + toFile).toUtf8());
    EXPECT_FALSE(isLink(toNothing));
    EXPECT_EQ(contents(toNothing), (u"甲乙丙"_s + toNothing).toUtf8());
    EXPECT_FALSE(QFile::exists(folder.filePath(u"剧本/不存在.md"_s)));
    EXPECT_EQ(prompter->outsideChangeQuestions, 0);
}

}
