/*
 * Checks the export of a manuscript as Word, PDF or Markdown, from the choice of format to the
 * file on disk. An editor window asks a prompter for the destination, and the test supplies the
 * answer beforehand; the outcome then shows as a note in the save label or as a recorded error.
 * Open manuscripts must be refused as destinations however the path is spelled, which rests on the
 * file identity check tested at the end. The naming and menu position helpers are tested without a
 * window.
 */
#include "../Document/DocumentTestSupport.h"
#include "EditorWindowTestSupport.h"
#include "Kestrine/Foundation/Error.h"
#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Norvelia/Document/SameFile.h"
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/Editor/ExportFormat.h"

#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <sys/stat.h>

using namespace DocumentTestSupport;
using namespace EditorWindowTestSupport;

namespace {

// The "//" line and the "**" marks are there to be missing from the Markdown export, which is how
// it is told apart from the raw manuscript.
const QByteArray manuscriptBytes = "!内 客厅 日\n// 记得改\n+他**慢慢**走进来。\n@张三\n你好。\n";

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing export fails the byte checks of
    // the caller.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A symbolic link and a hard link to the file, beside it.
struct Links {
    QString symbolic;
    QString hard;
};

// Uses fixed names in the file's folder, so it can be called once per folder. The checks are
// EXPECT because a googletest ASSERT cannot be used in a function that returns a value.
Links linksTo(const QString& file)
{
    const QDir folder = QFileInfo(file).dir();
    const Links links {folder.filePath(u"链接.md"_s), folder.filePath(u"硬链接.md"_s)};
    EXPECT_TRUE(QFile::link(file, links.symbolic));
    // Gives the same inode a second name. Nothing in the path reveals this, so only a comparison
    // of the files themselves can find it.
    EXPECT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(links.hard).constData()), 0);
    return links;
}

ino_t inodeOf(const QString& path)
{
    struct stat status {};
    // Returns 0 when the path cannot be examined.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// An open manuscript in an editor window whose dialogs are answered by the test.
class EditorExportTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        // Connected before the manuscript is opened, since the document gets its window through
        // this signal and SetUp takes the first window from the list.
        QObject::connect(&controller, &DocumentController::windowsNeeded, [this](ManuscriptDocument& document) {
            auto* window = new EditorWindow(document, editor.services());
            document.addWindow(*window);
        });
        manuscriptPath = writeFile(u"剧本.md"_s, manuscriptBytes);
        window = dynamic_cast<EditorWindow*>(controller.openDocument(manuscriptPath, true).windows().constFirst());
    }

    QString pathInFolder(const QString& name) const { return folder.filePath(name); }

    // Exports to the path and waits for the footer note or an error.
    void exportTo(ExportFormat format, const QString& path)
    {
        // The answer has to be set before the export starts, because the window asks for the path
        // during the call.
        answers->answer = path;
        window->exportManuscript(format);
        // An error ends the wait as well as the note does, so a failed export does not run into
        // the time limit. Callers check which of the two it was.
        ASSERT_TRUE(waitUntil([this] {
            return window->saveLabel()->text().startsWith(u"已导出 "_s) || !answers->errors.isEmpty();
        }));
    }

    EditorTestServices editor {controller};
    // Shares the prompter that the window's services use, so answers set here reach the window,
    // and its requests and errors can be read back.
    std::shared_ptr<AnsweringPrompter> answers = editor.prompter;
    QString manuscriptPath;
    EditorWindow* window = nullptr;
};

TEST_F(EditorExportTest, EachFormatIsWrittenToThePickedPath)
{
    const QString text = QString::fromUtf8(manuscriptBytes);
    const struct {
        const char* name;
        ExportFormat format;
        QString fileName;
        std::function<void(const QByteArray&)> check;
    } cases[] = {
        {"Word", ExportFormat::word, u"正式稿.docx"_s,
         [](const QByteArray& bytes) { EXPECT_TRUE(bytes.startsWith("PK\x03\x04")); }},
        {"Pdf", ExportFormat::pdf, u"正式稿.pdf"_s,
         [](const QByteArray& bytes) { EXPECT_TRUE(bytes.startsWith("%PDF")); }},
        {"Markdown", ExportFormat::markdown, u"正式稿.md"_s,
         [&text](const QByteArray& bytes) {
             // The bytes must equal the cleaned text exactly, so the export may add nothing around
             // it. The checks that follow also hold if the cleaning itself changes: no byte order
             // mark, no note, no bold marks.
             EXPECT_EQ(bytes, Kestrine::ScriptIndex(text).cleanMarkdown(text).toUtf8());
             EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
             EXPECT_FALSE(bytes.contains("记得改"));
             EXPECT_FALSE(bytes.contains("**"));
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Requests pile up in the prompter; clearing them makes the single request below belong to
        // this case.
        answers->requests.clear();
        const QString destination = pathInFolder(testCase.fileName);
        exportTo(testCase.format, destination);
        EXPECT_TRUE(answers->errors.isEmpty());
        testCase.check(fileBytes(destination));
        ASSERT_EQ(answers->requests.size(), 1);
        EXPECT_EQ(answers->requests[0].title, exportFormatNames(testCase.format).panelTitle);
        // For Word this gives 剧本-正式稿.docx: the manuscript's own extension is dropped, and the
        // format's extension comes without a dot.
        EXPECT_EQ(answers->requests[0].proposedName, u"剧本-正式稿."_s + exportFormatNames(testCase.format).extension);
        EXPECT_EQ(answers->requests[0].folder, QFileInfo(window->manuscript()->filePath()).absolutePath());
        EXPECT_EQ(window->saveLabel()->text(), u"已导出 "_s + testCase.fileName);
        EXPECT_EQ(window->saveLabel()->toolTip(), destination);
        // Time moves only when the test advances this clock. One millisecond before the duration
        // the note must still stand, and at the full duration the storage status returns.
        editor.clock->advance(editor.timings.exportNoteDuration - 1ms);
        EXPECT_EQ(window->saveLabel()->text(), u"已导出 "_s + testCase.fileName);
        editor.clock->advance(1ms);
        EXPECT_EQ(window->saveLabel()->text(), window->manuscript()->storageStatusText());
    }
}

TEST_F(EditorExportTest, TheToolbarMenuOffersTheThreeFormats)
{
    auto* button = window->findChild<QToolButton*>(u"writingExport"_s);
    ASSERT_NE(button, nullptr);
    QStringList titles;
    for (const QAction* action : button->menu()->actions())
        titles.append(action->text());
    EXPECT_EQ(titles, (QStringList {u"Word 正式稿…"_s, u"PDF 正式稿…"_s, u"Markdown 正式稿…"_s}));
    // No answer means a cancelled dialog, so triggering the action records the request but exports
    // nothing.
    answers->answer = std::nullopt;
    // Position 1 is PDF, and the request must ask for "pdf"; this ties the order of the menu to
    // the formats behind it.
    button->menu()->actions().at(1)->trigger();
    ASSERT_EQ(answers->requests.size(), 1);
    EXPECT_EQ(answers->requests[0].extension, u"pdf"_s);
}

TEST_F(EditorExportTest, ACancelledPickWritesNothing)
{
    answers->answer = std::nullopt;
    window->exportManuscript(ExportFormat::markdown);
    EXPECT_EQ(answers->requests.size(), 1);
    EXPECT_TRUE(answers->errors.isEmpty());
    // Hidden files are listed too, so a temporary file left by the cancelled export would be
    // noticed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList {u"剧本.md"_s});
    EXPECT_EQ(window->saveLabel()->text(), window->manuscript()->storageStatusText());
}

TEST_F(EditorExportTest, AnOpenManuscriptIsNeverTheDestination)
{
    const Links links = linksTo(manuscriptPath);
    const QString otherPath = writeFile(u"另一部.md"_s, "+另一部戏。\n");
    controller.openDocument(otherPath, false);

    const struct {
        const char* name;
        QString destination;
        // The file whose contents must stay as they were. It is read under its own name, even
        // where the destination is a link to it.
        QString file;
        QByteArray bytes;
    } cases[] = {
        {"OwnFile", manuscriptPath, manuscriptPath, manuscriptBytes},
        {"OwnFileThroughDots", folder.path() + u"/./sub/../剧本.md"_s, manuscriptPath, manuscriptBytes},
        {"SymbolicLink", links.symbolic, manuscriptPath, manuscriptBytes},
        {"HardLink", links.hard, manuscriptPath, manuscriptBytes},
        {"AnotherOpenManuscript", otherPath, otherPath, "+另一部戏。\n"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        answers->errors.clear();
        answers->answer = testCase.destination;
        // Called directly rather than through exportTo, because the refusal has to be there as
        // soon as the call returns, with no waiting.
        window->exportManuscript(ExportFormat::pdf);
        ASSERT_EQ(answers->errors.size(), 1);
        EXPECT_EQ(answers->errors[0].domain(), u"Norvelia.Export"_s);
        EXPECT_EQ(answers->errors[0].code(), 1);
        EXPECT_EQ(answers->errors[0].description(), u"这个文件正在编辑。请给正式稿另取一个文件名，以保留原稿和备注。"_s);
        EXPECT_EQ(fileBytes(testCase.file), testCase.bytes);
    }
    // Replacing the link by a regular file would leave the manuscript's bytes unchanged, so the
    // link itself needs this check.
    EXPECT_TRUE(QFileInfo(links.symbolic).isSymLink());
}

TEST_F(EditorExportTest, AnUnopenedFileIsReplacedInOneStep)
{
    const QString destination = writeFile(u"旧稿.md"_s, "旧的内容");
    // Taken before the export for comparison: writing in place keeps a file's inode, while
    // renaming a new file over the path brings another.
    const ino_t oldInode = inodeOf(destination);
    exportTo(ExportFormat::markdown, destination);
    EXPECT_TRUE(answers->errors.isEmpty());
    EXPECT_TRUE(fileBytes(destination).startsWith("!内 客厅 日\n"));
    EXPECT_NE(inodeOf(destination), oldInode) << "written beside and renamed over, not rewritten in place";
    EXPECT_EQ(QDir(folder.path()).entryList({u".*"_s}, QDir::Files | QDir::Hidden), QStringList {})
        << "no temporary file is left";
}

TEST_F(EditorExportTest, AFailedWriteShowsTheErrorInChinese)
{
    // The folder in this path is never created, so the pick is accepted and the failure comes only
    // with the write.
    const QString destination = pathInFolder(u"没有的文件夹/正式稿.docx"_s);
    exportTo(ExportFormat::word, destination);
    ASSERT_EQ(answers->errors.size(), 1);
    EXPECT_TRUE(answers->errors[0].description().contains(u"文件或文件夹不存在"_s))
        << answers->errors[0].description().toStdString();
    EXPECT_FALSE(QFileInfo::exists(destination));
    // A failed export leaves no note; the label keeps showing the manuscript's storage status.
    EXPECT_EQ(window->saveLabel()->text(), window->manuscript()->storageStatusText());
}

TEST(ExportFormat, ProposedNames)
{
    const struct {
        const char* name;
        QString filePath;
        QString displayName;
        ExportFormat format;
        QString expected;
    } cases[] = {
        {"FileWithoutItsExtension", u"/稿/雨夜.md"_s, u"雨夜.md"_s, ExportFormat::pdf, u"雨夜-正式稿.pdf"_s},
        {"OnlyTheLastExtensionGoes", u"/稿/第一.稿.fountain"_s, {}, ExportFormat::markdown, u"第一.稿-正式稿.md"_s},
        {"UntitledUsesItsDisplayName", {}, u"未命名 2"_s, ExportFormat::word, u"未命名 2-正式稿.docx"_s},
        {"NoNameAtAll", {}, {}, ExportFormat::word, u"剧本-正式稿.docx"_s},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The file path comes before the display name, and only its last extension goes:
        // 第一.稿.fountain becomes 第一.稿-正式稿.md. Without a path the display name is used, and without
        // either the name falls back to 剧本.
        EXPECT_EQ(proposedExportName(testCase.filePath, testCase.displayName, testCase.format), testCase.expected);
    }
}

// Positions follow the toolbar menu: Word, PDF, Markdown. The values next to the range on both
// sides, 3 and -1, must give no format.
TEST(ExportFormat, OnlyTheThreeMenuPositionsAreFormats)
{
    EXPECT_EQ(exportFormatAt(0), ExportFormat::word);
    EXPECT_EQ(exportFormatAt(1), ExportFormat::pdf);
    EXPECT_EQ(exportFormatAt(2), ExportFormat::markdown);
    EXPECT_EQ(exportFormatAt(3), std::nullopt);
    EXPECT_EQ(exportFormatAt(-1), std::nullopt);
}

TEST(SameFile, PathsOfOneFile)
{
    // The six X are replaced by random characters, so each run gets a folder of its own below the
    // test home.
    QTemporaryDir folder(TestEnvironment::homePath() + u"/same-XXXXXX"_s);
    const QString file = writeFile(folder, u"稿.md"_s, "文字");
    // Holds the same text as the first file on purpose, so a comparison by content would wrongly
    // call the two the same.
    const QString other = writeFile(folder, u"别的.md"_s, "文字");
    const Links links = linksTo(file);
    // Never created, so there is no inode to compare and two spellings of this path can only be
    // matched as paths.
    const QString missing = folder.filePath(u"还没有.md"_s);

    const struct {
        const char* name;
        QString first;
        QString second;
        bool isSame;
    } cases[] = {
        {"SamePath", file, file, true},
        {"DotsResolved", file, folder.path() + u"/x/../稿.md"_s, true},
        {"SymbolicLink", links.symbolic, file, true},
        {"HardLink", links.hard, file, true},
        {"AnotherFileWithTheSameText", other, file, false},
        {"MissingPathAgainstItselfWithDots", missing, folder.path() + u"/./还没有.md"_s, true},
        {"MissingAgainstAnExistingFile", missing, file, false},
        {"TwoDifferentMissingPaths", missing, folder.filePath(u"也没有.md"_s), false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(isSameFile(testCase.first, testCase.second), testCase.isSame);
        // Asked in both orders, because the answer must not depend on which of the two paths is
        // missing or a link.
        EXPECT_EQ(isSameFile(testCase.second, testCase.first), testCase.isSame);
    }
}

}
