/*
 * Drives the sidebar's tree with real clicks and keys and checks its rows, menus, selection and
 * requests for new or opened files. The root is added through the picker, the tree fills as
 * folders are listed asynchronously, and a library change rebuilds it. The tests therefore wait
 * for expected rows before they act on one, and check without waiting where the effect must be
 * immediate. As in the search tests, closing the probe's gate holds a listing so that a test can
 * interfere with it. The library starts with no roots, so each test decides when and how one is
 * added.
 */
#include "SidebarTestSupport.h"

#include "Norvelia/Library/SidebarEmptyCard.h"

#include <QPushButton>
#include <QToolButton>

using namespace SidebarTestSupport;

namespace {

// A library with one folder "剧本" holding two acts, notes and an empty folder.
class LibrarySidebarTest : public SidebarFixture {
protected:
    void SetUp() override
    {
        root = makeFolder(path(u"剧本"_s));
        writeFile(root + u"/第一幕/开场.md"_s);
        writeFile(root + u"/第一幕/深处/更深/最深/结局.md"_s);
        writeFile(root + u"/第二幕/转折.md"_s);
        writeFile(root + u"/笔记.txt"_s);
        makeFolder(root + u"/空"_s);
        library = &makeLibrary();
    }

    // The sidebar after the folder was added through its picker.
    LibrarySidebar& sidebarWithRoot(const QStringList& expectedRows)
    {
        makeSidebar(*library);
        // The choice must be in place before addFolder, which reads it from the picker. Going
        // through the picker rather than the library also covers the sidebar's own handling of an
        // added folder.
        picker->chosen = {fileUrl(root)};
        sidebar->addFolder();
        waitForRows(expectedRows);
        return *sidebar;
    }
    LibrarySidebar& sidebarWithRoot() { return sidebarWithRoot(treeRows); }

    // Folders first, each group in pinyin order: di er, di yi, kong.
    const QStringList treeRows {u"剧本"_s, u"  第二幕"_s, u"  第一幕"_s, u"  空"_s, u"  笔记.txt"_s};
    QString root;
    LocalFolderLibrary* library = nullptr;
};

TEST_F(LibrarySidebarTest, EmptyLibraryShowsTheCardAndNothingToSearch)
{
    makeSidebar(*library);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(sidebar->hasRoots());
    EXPECT_TRUE(sidebar->emptyCard()->isVisible());
    EXPECT_FALSE(sidebar->searchField()->isVisible());
    EXPECT_FALSE(sidebar->addFolderButton()->isVisible());

    QTest::mouseClick(sidebar->emptyCard()->newNoteButton(), Qt::LeftButton);
    // There is no root to put the file in, so the request carries no folder.
    EXPECT_EQ(newFiles, (QList<NewFile> {{std::nullopt, DocumentMode::note}}));
    sidebar->focusSearchOrAdd();
    // The same call goes to the search field once there is a root; with none, that field is hidden
    // and the card's button takes the focus.
    EXPECT_TRUE(sidebar->emptyCard()->addFolderButton()->hasFocus());
}

TEST_F(LibrarySidebarTest, FirstAddedFolderOpensByItselfAndTheCardGoes)
{
    sidebarWithRoot();
    EXPECT_EQ(picker->runs, 1);
    EXPECT_TRUE(picker->alerts.isEmpty());
    EXPECT_FALSE(sidebar->emptyCard()->isVisible());
    EXPECT_TRUE(sidebar->searchField()->isVisible());
    sidebar->focusSearchOrAdd();
    EXPECT_TRUE(sidebar->searchField()->hasFocus());
}

TEST_F(LibrarySidebarTest, RemovingTheLastRootClearsTheSearch)
{
    sidebarWithRoot();
    typeInSearch(u"开场"_s);
    library->removeRoot(library->roots().first().id);
    // Checked without waiting: the rows and the query go within removeRoot, even though a search
    // had been typed.
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(sidebar->searchField()->text().isEmpty());
    EXPECT_TRUE(sidebar->emptyCard()->isVisible());
}

TEST_F(LibrarySidebarTest, FolderRowsSayWhenAFolderIsEmptyOrUnreadable)
{
    // The folder has to exist for the first listing so that it gets a row; only then can opening
    // it fail.
    const QString gone = makeFolder(root + u"/锁住"_s);
    sidebarWithRoot({u"剧本"_s, u"  第二幕"_s, u"  第一幕"_s, u"  空"_s, u"  锁住"_s, u"  笔记.txt"_s});
    // A folder that went after the tree was listed cannot be read when it is opened.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    QTest::mouseClick(sidebar->outline()->viewport(), Qt::LeftButton, {}, rowCenter(u"空"_s));
    QTest::mouseClick(sidebar->outline()->viewport(), Qt::LeftButton, {}, rowCenter(u"锁住"_s));
    waitForRows({u"剧本"_s, u"  第二幕"_s, u"  第一幕"_s, u"  空"_s, u"    没有可显示的文稿"_s, u"  锁住"_s,
        u"    无法读取此文件夹"_s, u"  笔记.txt"_s});

    const QModelIndex message = rowIndex(u"没有可显示的文稿"_s);
    // Messages are rows of the model too, but must not be selectable, as they stand for no file or
    // folder.
    EXPECT_FALSE(message.flags() & Qt::ItemIsSelectable);
    const QString unreadableTip = rowIndex(u"无法读取此文件夹"_s).data(Qt::ToolTipRole).toString();
    EXPECT_FALSE(unreadableTip.isEmpty());
    // The tooltip has to add something to the row's text, namely the reason.
    EXPECT_NE(unreadableTip, u"无法读取此文件夹"_s);
    EXPECT_EQ(sidebar->outline()->visualRect(rowIndex(u"剧本"_s)).height(), SidebarModel::rootRowHeight);
    EXPECT_EQ(sidebar->outline()->visualRect(rowIndex(u"笔记.txt"_s)).height(), SidebarModel::rowHeight);
}

TEST_F(LibrarySidebarTest, RebuildDuringAListingDropsItsOutcomeAndListsAgain)
{
    sidebarWithRoot();
    QSignalSpy changes(library, &LocalFolderLibrary::changed);
    probe->gate.close();
    QTest::mouseClick(sidebar->outline()->viewport(), Qt::LeftButton, {}, rowCenter(u"第二幕"_s));
    // The listing of 第二幕 must be under way before the refresh, or there would be no outcome to
    // drop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe->gate.hasWaiter(); }, 20000));
    // Written while the listing is held, so the final rows show that the folder was read again for
    // the new tree.
    writeFile(root + u"/第二幕/加场.md"_s);
    library->refresh();
    ASSERT_EQ(changes.count(), 1);
    // The new tree lists the still open folder again.
    // Its nodes went with the old tree: the root is listed anew first.
    EXPECT_EQ(rows(), (QStringList {u"剧本"_s, u"  正在读取…"_s}));
    probe->gate.open();
    waitForRows({u"剧本"_s, u"  第二幕"_s, u"    加场.md"_s, u"    转折.md"_s, u"  第一幕"_s, u"  空"_s, u"  笔记.txt"_s});
}

TEST_F(LibrarySidebarTest, ExpandedFoldersStayOpenAcrossRebuilds)
{
    sidebarWithRoot();
    QTest::mouseClick(sidebar->outline()->viewport(), Qt::LeftButton, {}, rowCenter(u"第一幕"_s));
    const QStringList openRows {u"剧本"_s, u"  第二幕"_s, u"  第一幕"_s, u"    深处"_s, u"    开场.md"_s, u"  空"_s, u"  笔记.txt"_s};
    waitForRows(openRows);
    // The open folder is remembered apart from the rows, which are rebuilt here. The second half
    // checks the reverse: a folder that was closed must not open again.
    library->refresh();
    waitForRows(openRows);

    QTest::mouseClick(sidebar->outline()->viewport(), Qt::LeftButton, {}, rowCenter(u"第一幕"_s));
    EXPECT_EQ(rows(), treeRows);
    library->refresh();
    waitForRows(treeRows);
}

TEST_F(LibrarySidebarTest, MenusFollowTheRowKind)
{
    sidebarWithRoot();
    const QStringList folderItems {u"在此新建剧本"_s, u"在此新建笔记"_s, u"-"_s};
    const struct {
        const char* name;
        QModelIndex index;
        QStringList expected;
    } cases[] = {
        {"root", rowIndex(u"剧本"_s), folderItems + QStringList {u"刷新索引"_s, u"-"_s, u"从侧栏移除"_s}},
        {"folder", rowIndex(u"第一幕"_s), folderItems},
        {"file", rowIndex(u"笔记.txt"_s), {}},
        {"no row", QModelIndex(), {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(actionTexts(sidebar->contextMenu(row.index).get()), row.expected);
    }
    EXPECT_EQ(sidebar->contextMenu(rowIndex(u"剧本"_s))->actions().last()->shortcut(),
        QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    EXPECT_EQ(actionTexts(sidebar->newFileMenu().get()), (QStringList {u"新建剧本（诺维格式）"_s, u"新建笔记（传统模式）"_s}));

    // The selection is placed elsewhere on purpose. The menu acts on the row it was made for, so
    // the note goes to 第二幕 and not to the folder of the selected file.
    selectRow(u"笔记.txt"_s);
    sidebar->contextMenu(rowIndex(u"第二幕"_s))->actions().at(1)->trigger();
    EXPECT_EQ(newFiles, (QList<NewFile> {{root + u"/第二幕"_s, DocumentMode::note}}));
}

TEST_F(LibrarySidebarTest, UnavailableRootOffersOnlyRefreshAndRemove)
{
    sidebarWithRoot();
    // The first sidebar goes before another library is made, so that none is left showing the old
    // one.
    sidebar.reset();
    ASSERT_TRUE(QDir(root).removeRecursively());
    // The second library brings the root back from what was saved. Its folder is gone by now, so
    // the root keeps its title but has no children and no items for new files.
    LocalFolderLibrary& reopened = makeLibrary();
    makeSidebar(reopened);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reopened.isRestoring(); }, 20000));
    waitForRows({u"剧本"_s});
    const QModelIndex unavailable = rowIndex(u"剧本"_s);
    EXPECT_EQ(unavailable.data(Qt::ToolTipRole).toString(), u"文件夹暂不可用，可重新添加或连接磁盘。"_s);
    EXPECT_FALSE(sidebar->outline()->model()->hasChildren(unavailable));
    EXPECT_EQ(actionTexts(sidebar->contextMenu(unavailable).get()), (QStringList {u"刷新索引"_s, u"-"_s, u"从侧栏移除"_s}));
}

TEST_F(LibrarySidebarTest, AddingThreeFoldersWithOneFailingAddsTwoAndAlertsOnce)
{
    const QString second = makeFolder(path(u"第二部"_s));
    writeFile(second + u"/序.md"_s);
    const QString missing = path(u"不存在"_s);
    makeSidebar(*library);
    // The missing folder stands in the middle, so the third is added only if a failure does not
    // stop the rest.
    picker->chosen = {fileUrl(root), fileUrl(missing), fileUrl(second)};
    sidebar->addFolder();

    EXPECT_EQ(library->roots().size(), 2);
    // Both added folders are open, not just the first one.
    waitForRows(treeRows + QStringList {u"第二部"_s, u"  序.md"_s});
    ASSERT_EQ(picker->alerts.size(), 1);
    EXPECT_TRUE(picker->alerts.first().startsWith(u"部分文件夹未能添加\n不存在："_s)) << picker->alerts.first().toStdString();
    // The alert must be longer than its heading and the folder's name: a reason follows the colon.
    EXPECT_GT(picker->alerts.first().size(), QString(u"部分文件夹未能添加\n不存在："_s).size());
}

TEST_F(LibrarySidebarTest, CancelledPickerAddsNothing)
{
    makeSidebar(*library);
    // No choice was set, which the picker returns as a cancelled dialog: no root and no alert.
    sidebar->addFolder();
    EXPECT_EQ(picker->runs, 1);
    EXPECT_TRUE(library->roots().isEmpty());
    EXPECT_TRUE(picker->alerts.isEmpty());
}

TEST_F(LibrarySidebarTest, NewFilesGoToTheSelectedFolderOrTheFirstOpenRoot)
{
    sidebarWithRoot();
    // Nothing is selected yet, so the first open root is used. A selected file then gives the
    // folder it lies in, here the root as well, and a selected folder gives itself.
    sidebar->createNewFile(DocumentMode::screenplay);
    selectRow(u"笔记.txt"_s);
    sidebar->createNewFile(DocumentMode::note);
    selectRow(u"第二幕"_s);
    sidebar->newFileMenu()->actions().first()->trigger();
    EXPECT_EQ(newFiles, (QList<NewFile> {{root, DocumentMode::screenplay}, {root, DocumentMode::note},
                            {root + u"/第二幕"_s, DocumentMode::screenplay}}));
}

TEST_F(LibrarySidebarTest, ControlBackspaceRemovesOnlyASelectedRoot)
{
    sidebarWithRoot();
    sidebar->outline()->setFocus();
    for (const QString& title : {u"第一幕"_s, u"笔记.txt"_s}) {
        selectRow(title);
        QTest::keyClick(sidebar->outline(), Qt::Key_Backspace, Qt::ControlModifier);
        EXPECT_EQ(library->roots().size(), 1) << title.toStdString();
    }
    selectRow(u"剧本"_s);
    // The shortcut must match exactly; with Shift held as well it removes nothing.
    QTest::keyClick(sidebar->outline(), Qt::Key_Backspace, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(library->roots().size(), 1);
    QTest::keyClick(sidebar->outline(), Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_TRUE(library->roots().isEmpty());
    // Removing a root takes it out of the sidebar only; the folder stays on disk.
    EXPECT_TRUE(QFileInfo::exists(root));
}

TEST_F(LibrarySidebarTest, ReturnOpensAFileAndTogglesAFolder)
{
    sidebarWithRoot();
    sidebar->outline()->setFocus();
    selectRow(u"笔记.txt"_s);
    QTest::keyClick(sidebar->outline(), Qt::Key_Return);
    EXPECT_EQ(opened, QStringList {root + u"/笔记.txt"_s});
    // Return with Ctrl is not the opening key, so the count stays at 1.
    QTest::keyClick(sidebar->outline(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(opened.size(), 1);

    selectRow(u"第二幕"_s);
    // Enter on the number pad arrives with its own modifier, which must not be mistaken for a
    // changed key as Ctrl is above.
    QTest::keyClick(sidebar->outline(), Qt::Key_Enter, Qt::KeypadModifier);
    waitForRows({u"剧本"_s, u"  第二幕"_s, u"    转折.md"_s, u"  第一幕"_s, u"  空"_s, u"  笔记.txt"_s});
    QTest::keyClick(sidebar->outline(), Qt::Key_Return);
    EXPECT_EQ(rows(), treeRows);
}

// A double click as the window system delivers it: press, release, then a second press that arrives as a
// double click, and its release.
TEST_F(LibrarySidebarTest, DoubleClickOnAFileOpensItOnce)
{
    sidebarWithRoot();
    doubleClick(u"笔记.txt"_s);
    EXPECT_EQ(opened, QStringList {root + u"/笔记.txt"_s});

    // A double click on a folder toggles it once too: it opens and stays open.
    doubleClick(u"第二幕"_s);
    waitForRows({u"剧本"_s, u"  第二幕"_s, u"    转折.md"_s, u"  第一幕"_s, u"  空"_s, u"  笔记.txt"_s});
}

TEST_F(LibrarySidebarTest, RevealOpensThreeUnlistedLevelsAndSelectsTheFile)
{
    sidebarWithRoot();
    const QString deep = root + u"/第一幕/深处/更深/最深/结局.md"_s;
    sidebar->setActiveFile(deep, false);
    // None of these folders had been listed. The reveal has to open one, wait for its listing to
    // find the next, and so on down to the file.
    waitForRows({u"剧本"_s, u"  第二幕"_s, u"  第一幕"_s, u"    深处"_s, u"      更深"_s, u"        最深"_s,
        u"          结局.md"_s, u"    开场.md"_s, u"  空"_s, u"  笔记.txt"_s});
    // The selection is awaited separately, since the file's row can be there before it is
    // selected.
    EXPECT_TRUE(QTest::qWaitFor([&] { return selectedTitle() == u"结局.md"_s; }, 20000));
    EXPECT_FALSE(sidebar->isRevealPending());
    EXPECT_EQ(sidebar->activeFilePath(), deep);
}

TEST_F(LibrarySidebarTest, CollapsingAFolderMidwayStopsTheReveal)
{
    sidebarWithRoot();
    probe->gate.close();
    sidebar->setActiveFile(root + u"/第一幕/深处/更深/最深/结局.md"_s, false);
    // The reveal is now midway: 第一幕 is open and its listing is held, so the levels below are still
    // unknown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe->gate.hasWaiter(); }, 20000));
    sidebar->outline()->collapse(rowIndex(u"第一幕"_s));
    EXPECT_FALSE(sidebar->isRevealPending());
    probe->gate.open();
    // The listing arrives while the folder is closed: stored, not shown, and the reveal goes no further.
    const SidebarItem& act = *sidebar->outlineModel()->roots().front()->children().at(1);
    ASSERT_EQ(act.title(), u"第一幕"_s);
    // The wait looks at the item's children and not at the rows, because a closed folder shows
    // nothing of the listing it received.
    ASSERT_TRUE(QTest::qWaitFor([&] { return act.children().front()->title() == u"深处"_s; }, 20000));
    EXPECT_EQ(rows(), treeRows);
    EXPECT_TRUE(selectedTitle().isEmpty());
    // Had the reveal gone on, 深处 would be among the expanded keys even though no row shows it.
    EXPECT_FALSE(sidebar->expandedKeys().contains(act.children().front()->key()));
}

TEST_F(LibrarySidebarTest, ActiveFileIsMarkedAgainOnlyWhenForced)
{
    sidebarWithRoot();
    const QString notes = root + u"/笔记.txt"_s;
    sidebar->setActiveFile(notes, false);
    EXPECT_EQ(selectedTitle(), u"笔记.txt"_s);
    selectRow(u"第二幕"_s);
    // The same file written with "/./": paths are compared after cleaning, so this is no change
    // and the author's selection stays. Passing true below marks the file again regardless.
    sidebar->setActiveFile(root + u"/./笔记.txt"_s, false);
    EXPECT_EQ(selectedTitle(), u"第二幕"_s);
    sidebar->setActiveFile(notes, true);
    EXPECT_EQ(selectedTitle(), u"笔记.txt"_s);

    sidebar->setActiveFile(path(u"别处/外面.md"_s), false);
    EXPECT_TRUE(selectedTitle().isEmpty());
    // A file below no root cannot be reached, so the old selection is cleared and no reveal is
    // left waiting.
    EXPECT_FALSE(sidebar->isRevealPending());
    sidebar->setActiveFile(notes, false);
    // An empty path means no active file and clears the mark.
    sidebar->setActiveFile(QString(), false);
    EXPECT_TRUE(selectedTitle().isEmpty());
}

TEST_F(LibrarySidebarTest, AddedRootHoldingTheActiveFileRevealsIt)
{
    makeSidebar(*library);
    // Set while the library has no root. The path must be kept, so that the root added later can
    // be opened down to the file without a second call.
    sidebar->setActiveFile(root + u"/第二幕/转折.md"_s, false);
    picker->chosen = {fileUrl(root)};
    sidebar->addFolder();
    EXPECT_TRUE(QTest::qWaitFor([&] { return selectedTitle() == u"转折.md"_s; }, 20000));
}

}
