/*
 * Calls the callbacks of a window's library sidebar, as a click would, and checks the documents,
 * the reported errors and the file marked as active. The fixture opens one folder in a library and
 * one manuscript of its own, whose window gets the library through its services. A file inside the
 * opened folder opens with access to that folder, while a refused one leaves an error and puts the
 * mark back on the window's own file. The errors are collected by a prompter that the tests share
 * with the window.
 */
#include "../Document/DocumentTestSupport.h"
#include "EditorWindowTestSupport.h"
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/Library/LibraryPanel.h"
#include "Norvelia/Library/LibrarySidebar.h"
#include "Norvelia/Library/LocalFolderLibrary.h"
#include "Norvelia/Platform/Settings.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QApplication>
#include <QDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <utility>

using namespace DocumentTestSupport;
using namespace EditorWindowTestSupport;

namespace {

// Runs a swap once, the moment the library's check on the main thread has examined the file of that name: as
// another program could swap the file between the check and the opening.
class SwappingProbe final : public FileResourceProbe {
public:
    // Calls from other threads pass straight through, so work in the background cannot set off the
    // swap. `std::exchange` empties `swap` before running it, so it happens once even if the
    // action leads back here. The method is const, which is why `swap` is mutable.
    FileResourceValues itemValues(const QString& path) const override
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread() && swap
            && path.endsWith(u'/' + swappedName)) {
            std::exchange(swap, {})();
        }
        return FileResourceProbe::itemValues(path);
    }

    // Arms the probe for one file name. The name is matched after a slash, so a longer name that
    // merely ends in it does not count. Arming again replaces the earlier action.
    void swapAfterCheck(const QString& name, std::function<void()> action)
    {
        swappedName = name;
        swap = std::move(action);
    }

private:
    QString swappedName;
    mutable std::function<void()> swap;
};

// An editor window of a manuscript beside a library with one opened folder; a second folder stays outside
// the library.
class EditorWindowLibraryTest : public ControllerFixture {
protected:
    // The order is needed: the library must exist before a window asks for services with it, and
    // the connection must be made before `openDocument`, which emits `windowsNeeded`. Otherwise
    // the document would have no window for `constFirst()` to return. The manuscript is not in the
    // folder 稿件, so the window's own file is not one of the library's.
    void SetUp() override
    {
        ControllerFixture::SetUp();
        root = folder.filePath(u"稿件"_s);
        outside = folder.filePath(u"别处"_s);
        QDir().mkpath(root);
        QDir().mkpath(outside);
        library = std::make_unique<LocalFolderLibrary>(Settings::inFile(folder.filePath(u"library.ini"_s)),
            LibraryBookmarks::system(), false, LibraryServices {.probe = probe});
        library->addRoot(QUrl::fromLocalFile(root));
        QObject::connect(&controller, &DocumentController::windowsNeeded, [this](ManuscriptDocument& document) {
            auto* window = new EditorWindow(document, editor.services(library.get()));
            document.addWindow(*window);
        });
        ownPath = writeFile(u"自己的.md"_s, "!内 客厅 日\n");
        own = &controller.openDocument(ownPath, true);
        window = dynamic_cast<EditorWindow*>(own->windows().constFirst());
    }

    // The sidebar's path is compared as text, so the expected one is brought to the same form,
    // without doubled slashes or dots.
    QString ownMark() const { return QDir::cleanPath(ownPath); }

    QString root;
    QString outside;
    // Shared with the library through its services, so a test can still arm it after `SetUp` has
    // built the library.
    std::shared_ptr<SwappingProbe> probe = std::make_shared<SwappingProbe>();
    std::unique_ptr<LocalFolderLibrary> library;
    // Declared after the library: the documents and their windows go before the folder access they hold.
    EditorTestServices editor {controller};
    std::shared_ptr<AnsweringPrompter> answers = editor.prompter;
    QString ownPath;
    ManuscriptDocument* own = nullptr;
    EditorWindow* window = nullptr;
};

TEST_F(EditorWindowLibraryTest, AFileOfAnOpenedFolderOpensHoldingTheFolder)
{
    const QString path = DocumentTestSupport::writeFile(folder, u"稿件/第一集.md"_s, "!外 街道 夜\n");
    window->librarySidebar()->onOpenFile(path);

    ManuscriptDocument* opened = controller.documentForFile(path);
    ASSERT_NE(opened, nullptr);
    // The document holds the access to the library folder it was opened from.
    EXPECT_NE(opened->libraryFolderAccess(), nullptr);
    EXPECT_EQ(opened->windows().size(), 1);
    EXPECT_TRUE(answers->errors.isEmpty());
}

TEST_F(EditorWindowLibraryTest, FilesThatCannotBeOpenedAreReportedAndTheOwnFileMarkedAgain)
{
    // The first file lies in a folder the library does not have; the second is in the opened
    // folder but holds bytes that are not text. The length 3 is given because the first byte is
    // zero, where a plain literal would end.
    const struct {
        const char* name;
        QString path;
        bool isOutsideTheLibrary;
    } cases[] = {
        {"OutsideEveryFolder", DocumentTestSupport::writeFile(folder, u"别处/外面.md"_s, "文字"), true},
        {"NotText", DocumentTestSupport::writeFile(folder, u"稿件/坏的.md"_s, QByteArray("\x00\x01\x02", 3)), false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        answers->errors.clear();
        // A click marks the chosen file before it is opened. Setting that mark here makes the last
        // check prove that the window put its own mark back.
        window->librarySidebar()->setActiveFile(testCase.path, false);
        window->librarySidebar()->onOpenFile(testCase.path);
        ASSERT_EQ(answers->errors.size(), 1);
        if (testCase.isOutsideTheLibrary) {
            EXPECT_EQ(answers->errors.constFirst().domain(), u"Norvelia.Library"_s);
            EXPECT_EQ(answers->errors.constFirst().code(), 1);
            EXPECT_EQ(answers->errors.constFirst().description(),
                u"无法在索引文件夹中找到这份文稿。请检查文件位置或重新添加文件夹。"_s);
            // After failing to find a folder for the file, the library is restoring its folders.
            EXPECT_TRUE(library->isRestoring());
        }
        EXPECT_EQ(controller.documentForFile(testCase.path), nullptr);
        EXPECT_EQ(window->librarySidebar()->activeFilePath(), ownMark());
    }
}

// The file is read from the folder that the check walked, never by its path again: a symbolic link swapped in
// after the check is refused, not followed out of the library.
TEST_F(EditorWindowLibraryTest, AFileSwappedAfterTheCheckIsNotRead)
{
    const QString path = DocumentTestSupport::writeFile(folder, u"稿件/第一集.md"_s, "!外 街道 夜\n");
    const QString elsewhere = DocumentTestSupport::writeFile(folder, u"别处/私密.md"_s, "库外的文字");
    // The same name now leads to the file outside the library. Following the link would open 库外的文字
    // as if it belonged to the opened folder.
    probe->swapAfterCheck(u"第一集.md"_s, [&] {
        QFile::remove(path);
        QFile::link(elsewhere, path);
    });

    window->librarySidebar()->onOpenFile(path);

    EXPECT_EQ(controller.documentForFile(path), nullptr);
    // The one document is the window's own, so the linked file was not opened under its other path
    // either.
    EXPECT_EQ(controller.documents().size(), 1);
    ASSERT_EQ(answers->errors.size(), 1);
    EXPECT_EQ(answers->errors.constFirst().domain(), u"LibraryError"_s);
    EXPECT_EQ(window->librarySidebar()->activeFilePath(), ownMark());
}

TEST_F(EditorWindowLibraryTest, NewFilesInAFolderTakeTheFirstFreeNameAndOpenInTheirMode)
{
    // Takes the second name in advance, so the numbering has a gap to step over.
    DocumentTestSupport::writeFile(folder, u"稿件/未命名剧本 2.md"_s, "已有");
    const struct {
        const char* name;
        DocumentMode mode;
        QString fileName;
    } cases[] = {
        {"FirstScreenplay", DocumentMode::screenplay, u"未命名剧本.md"_s},
        {"SkipsTheTakenSecond", DocumentMode::screenplay, u"未命名剧本 3.md"_s},
        {"FirstNote", DocumentMode::note, u"未命名笔记.md"_s},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString path = root + u'/' + testCase.fileName;
        window->librarySidebar()->onNewFile(root, testCase.mode);
        // The new file is not open yet when the callback returns, so the test waits for its
        // document.
        ASSERT_TRUE(waitUntil([&] { return controller.documentForFile(path) != nullptr; }));
        const ManuscriptDocument* created = controller.documentForFile(path);
        EXPECT_EQ(created->documentMode(), testCase.mode);
        EXPECT_NE(created->libraryFolderAccess(), nullptr);
        EXPECT_EQ(contents(path), QByteArray());
        // The file is empty and cannot tell its mode, so the mode is also recorded for its path.
        EXPECT_EQ(services->modes->mode(path), testCase.mode);
        EXPECT_EQ(window->librarySidebar()->activeFilePath(), path);
    }
    EXPECT_EQ(contents(root + u"/未命名剧本 2.md"_s), "已有");
    EXPECT_TRUE(answers->errors.isEmpty());
}

TEST_F(EditorWindowLibraryTest, WithoutAnOpenedFolderANewUntitledManuscriptOpens)
{
    // Without a folder, or with one the library does not hold, the result is the same: a document
    // with no path, in the mode asked for.
    const struct {
        const char* name;
        std::optional<QString> folder;
        DocumentMode mode;
    } cases[] = {
        {"NoFolder", std::nullopt, DocumentMode::note},
        {"FolderOutsideTheLibrary", outside, DocumentMode::screenplay},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const qsizetype before = controller.documents().size();
        window->librarySidebar()->onNewFile(testCase.folder, testCase.mode);
        ASSERT_EQ(controller.documents().size(), before + 1);
        ManuscriptDocument* untitled = controller.documents().constLast();
        EXPECT_TRUE(untitled->filePath().isEmpty());
        EXPECT_EQ(untitled->documentMode(), testCase.mode);
        EXPECT_EQ(untitled->windows().size(), 1);
    }
    // The folder outside the library was named in the request, yet no file may be created in it.
    EXPECT_TRUE(QDir(outside).isEmpty());
}

TEST_F(EditorWindowLibraryTest, BecomingTheActiveWindowMarksItsFileAgain)
{
    window->librarySidebar()->setActiveFile(u"/别的/文件.md"_s, false);
    window->show();
    window->activateWindow();
    // Activation comes from the window system through the event loop, so the mark is waited for
    // and not read at once.
    ASSERT_TRUE(waitUntil([this] { return window->librarySidebar()->activeFilePath() == ownMark(); }));
}

TEST_F(EditorWindowLibraryTest, TheNewFileMenuPutsAwayTheHoverCardFirst)
{
    auto* sidebar = dynamic_cast<LibrarySidebar*>(window->librarySidebar());
    ASSERT_NE(sidebar, nullptr);
    // The window is the active one already: becoming active would take the card away by itself.
    window->show();
    window->activateWindow();
    ASSERT_TRUE(waitUntil([this] { return window->isActiveWindow(); }));
    // A card of a control elsewhere, which no event around the menu would take away.
    QWidget elsewhere;
    editor.hoverHint.show(&elsewhere, {u"别处"_s, {}, {}, false});
    ASSERT_TRUE(editor.hoverHint.isScheduled());

    bool wasMenuOpen = false;
    // `click()` does not return while the menu is open, so the timer is set beforehand and fires
    // in the menu's own event loop. It notes that the menu was there and closes it, which lets the
    // click return. If no menu opens, the flag stays false and the check below fails.
    QTimer::singleShot(0, [&] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            wasMenuOpen = true;
            menu->close();
        }
    });
    // A click made by the keyboard or an accessibility tool, which the card's own watch on the mouse misses.
    sidebar->newFileButton()->click();

    EXPECT_TRUE(wasMenuOpen);
    EXPECT_FALSE(editor.hoverHint.isScheduled());
}

}
