#include "LibraryTestSupport.h"

using namespace LibraryTestSupport;

namespace {

// A library that watches its open roots, with a short latency.
class LibraryWatchingTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        services.watcherLatency = 50ms;
        root = makeFolder(path(u"root"_s));
        writeFile(root + u"/第一场.md"_s);
        library = &makeLibrary(true);
        id = library->addRoot(fileUrl(root));
    }

    QString root;
    LocalFolderLibrary* library = nullptr;
    QUuid id;
};

TEST_F(LibraryWatchingTest, WatchesTheOpenRootsAndRenewsTheWatcherOnlyWhenTheyChange)
{
    FolderWatcher* watcher = library->watcher();
    ASSERT_TRUE(watcher);
    EXPECT_FALSE(watcher->isFallbackMode());
    library->refresh();
    EXPECT_EQ(library->watcher(), watcher);
    library->removeRoot(id);
    EXPECT_EQ(library->watcher(), nullptr);
}

TEST_F(LibraryWatchingTest, NewFileIsFoundAfterTheWatcherReportedIt)
{
    EXPECT_EQ(awaitOutcome(library->search(u"场"_s)).value->size(), 1);
    QSignalSpy changes(library, &LocalFolderLibrary::changed);
    writeFile(root + u"/第二场.md"_s);
    ASSERT_TRUE(waitForChange(changes));
    EXPECT_EQ(awaitOutcome(library->search(u"场"_s)).value->size(), 2);
}

// A root folder that leaves its path and a folder that is there again at once (another one, or the same
// one with the same inode), seen by a watcher of whole trees or of single folders.
struct RootDeparture {
    const char* name;
    bool watchesSingleFolders;
    void (*leaveAndComeBack)(const QString& root, const QString& elsewhere);
};

void moveAwayAndMakeAgain(const QString& root, const QString& elsewhere)
{
    ASSERT_TRUE(QDir().rename(root, elsewhere));
    makeFolder(root);
}

void deleteAndMakeAgain(const QString& root, const QString&)
{
    ASSERT_TRUE(QDir(root).removeRecursively());
    makeFolder(root);
}

void moveAwayAndBack(const QString& root, const QString& elsewhere)
{
    ASSERT_TRUE(QDir().rename(root, elsewhere));
    ASSERT_TRUE(QDir().rename(elsewhere, root));
}

class LibraryRootDepartureTest : public LibraryWatchingTest, public testing::WithParamInterface<RootDeparture> {
protected:
    void SetUp() override
    {
        if (GetParam().watchesSingleFolders)
            services.watchLimit = 0;
        LibraryWatchingTest::SetUp();
    }
};

TEST_P(LibraryRootDepartureTest, ChangesAtTheRootsPathAreReportedAfterwards)
{
    ASSERT_EQ(library->watcher()->isFallbackMode(), GetParam().watchesSingleFolders);
    const int resolvesBefore = counts->resolves;
    GetParam().leaveAndComeBack(root, path(u"elsewhere"_s));
    // The watcher reports that the root moved; the restoration that follows opens the folder at its path,
    // which may have the inode number of the one that left.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return counts->resolves > resolvesBefore && !library->isRestoring()
            && library->folderAccessForFolder(fileUrl(root));
    }, 20000));

    QSignalSpy changes(library, &LocalFolderLibrary::changed);
    writeFile(root + u"/新的一场.md"_s);
    ASSERT_TRUE(waitForChange(changes));
    EXPECT_EQ(awaitOutcome(library->search(u"新的"_s)).value->size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Departures, LibraryRootDepartureTest,
    testing::Values(RootDeparture {"TreesMovedAwayAndMadeAgain", false, moveAwayAndMakeAgain},
        RootDeparture {"TreesDeletedAndMadeAgain", false, deleteAndMakeAgain},
        RootDeparture {"TreesMovedAwayAndBack", false, moveAwayAndBack},
        RootDeparture {"SingleFoldersMovedAwayAndMadeAgain", true, moveAwayAndMakeAgain},
        RootDeparture {"SingleFoldersDeletedAndMadeAgain", true, deleteAndMakeAgain},
        RootDeparture {"SingleFoldersMovedAwayAndBack", true, moveAwayAndBack}),
    [](const testing::TestParamInfo<RootDeparture>& info) { return std::string(info.param.name); });

TEST_F(LibraryWatchingTest, DeletedRootBecomesUnavailable)
{
    ASSERT_TRUE(QDir(root).removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library->roots().value(0).path; }, 20000));
    EXPECT_EQ(library->roots(), (QList<LibraryRoot> {{id, u"root"_s, std::nullopt}}));
    EXPECT_EQ(library->watcher(), nullptr);
}

}
