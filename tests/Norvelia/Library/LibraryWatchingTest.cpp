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

TEST_F(LibraryWatchingTest, DeletedRootBecomesUnavailable)
{
    ASSERT_TRUE(QDir(root).removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library->roots().value(0).path; }, 20000));
    EXPECT_EQ(library->roots(), (QList<LibraryRoot> {{id, u"root"_s, std::nullopt}}));
    EXPECT_EQ(library->watcher(), nullptr);
}

}
