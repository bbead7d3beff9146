#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/ManuscriptDocument.h"

#include "DocumentTestSupport.h"

#include <functional>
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
};

TEST_F(ManuscriptDocumentLinkTest, ALinkPutInPlaceOfTheFileIsAnOutsideChangeAndKeepingMineReplacesTheLink)
{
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
        if (testCase.isOpenedThroughLink)
            replaceWithLink(path, writeFile(u"%1/原稿.md"_s.arg(testCase.label), "甲"));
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
// when they keep their version over another program's change to that file.
TEST_F(ManuscriptDocumentLinkTest, AManuscriptOpenedThroughALinkKeepsSavingToTheFileItNames)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath(u"剧本"_s));
    const QString target = writeFile(u"剧本/第一集.md"_s, "甲");
    const QString path = folder.filePath(u"链接.md"_s);
    // A relative link to a relative link.
    ASSERT_EQ(::symlink("剧本/第一集.md", QFile::encodeName(folder.filePath(u"中间.md"_s)).constData()), 0);
    ASSERT_EQ(::symlink("中间.md", QFile::encodeName(path).constData()), 0);
    ManuscriptDocument& document = controller.openDocument(path, false);

    for (const QString& text : {u"甲乙"_s, u"甲乙丙"_s}) {
        SCOPED_TRACE(text.toStdString());
        document.updateText(text);
        EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::saved);
        EXPECT_EQ(contents(target), text.toUtf8());
    }

    QFile rewritten(target);
    ASSERT_TRUE(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
    rewritten.write("另一个编辑器写的");
    rewritten.close();
    document.updateText(u"甲乙丙丁"_s);
    prompter->outsideChangeChoices = {OutsideChoice::keepMine};
    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::changedOnDisk);
    ASSERT_TRUE(waitUntil([&] { return !document.hasOutsideChange() && !document.isEdited(); }));

    EXPECT_EQ(contents(target), u"甲乙丙丁"_s.toUtf8());
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), folder.filePath(u"中间.md"_s));
    EXPECT_EQ(QFileInfo(folder.filePath(u"中间.md"_s)).symLinkTarget(), target);
    EXPECT_EQ(QDir(folder.filePath(u"剧本"_s)).entryList(QDir::Files | QDir::Hidden), QStringList {u"第一集.md"_s});
    EXPECT_EQ(prompter->outsideChangeQuestions, 1);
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
