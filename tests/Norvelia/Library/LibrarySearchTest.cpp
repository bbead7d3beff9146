/*
 * Runs a LocalFolderLibrary over folders written for each test and checks what searching, listing
 * and refreshing answer. Both fixtures write the tree, then make the library, then add the root,
 * whose ID the listings need. The calls return futures, which awaitOutcome turns into a value, an
 * error or a cancellation. The probe does two jobs: its gate, when closed, holds the library's
 * work so that a test can step in midway, and its examination count shows whether a file was
 * visited again.
 */
#include "LibraryTestSupport.h"

using namespace LibraryTestSupport;

namespace {

class LibrarySearchTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        root = makeFolder(path(u"root"_s));
        // Beside the files to be found lie some that must not be: a hidden file, an .rtf file and
        // a file inside a dotted folder. "md folder" has a name that matches queries, to show that
        // only the file in it is a hit.
        for (const QString& name : {u"第一场.md"_s, u"第 一场.md"_s, u"SCENE.md"_s, u"Café.markdown"_s, u"notes.txt"_s,
                 u"cover.rtf"_s, u".hidden.md"_s, u"md folder/inside.md"_s, u"act/第二场.md"_s, u".dotted/secret.md"_s})
            writeFile(root + u'/' + name);
        library = &makeLibrary();
        rootID = library->addRoot(fileUrl(root));
    }

    QStringList found(const QString& query, const QString& base = {})
    {
        const LibraryOutcome<QList<LibraryEntry>> outcome = awaitOutcome(library->search(query));
        // A failed or cancelled search is reported here but does not end the test; the caller then
        // compares an empty list.
        EXPECT_TRUE(outcome.value) << (outcome.error ? outcome.error->description().toStdString() : "cancelled");
        return relativeNames(outcome.value.value_or(QList<LibraryEntry>()), base.isEmpty() ? root : base);
    }

    QString root;
    LocalFolderLibrary* library = nullptr;
    QUuid rootID;
};

TEST_F(LibrarySearchTest, MatchesNamesIgnoringCaseAndDiacritics)
{
    const struct {
        const char* name;
        QString query;
        // The order counts. Hits are sorted by file name, not by path: act/第二场.md (di er) stands
        // before 第一场.md (di yi), although its path starts with a Latin letter.
        QStringList expected;
    } cases[] = {
        {"lower case finds capitals", u"scene"_s, {u"SCENE.md"_s}},
        {"no accents find accents", u"cafe"_s, {u"Café.markdown"_s}},
        {"surrounding blanks are trimmed", u"  一场 \n"_s, {u"第 一场.md"_s, u"第一场.md"_s}},
        {"inner blanks are searched", u"第 一"_s, {u"第 一场.md"_s}},
        {"the extension is part of the name", u"md"_s,
            {u"第 一场.md"_s, u"act/第二场.md"_s, u"第一场.md"_s, u"md folder/inside.md"_s, u"SCENE.md"_s}},
        {"text files", u"txt"_s, {u"notes.txt"_s}},
        {"folders are never hits", u"folder"_s, {}},
        {"hidden and other files are never hits", u"secret"_s, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(found(row.query), row.expected);
    }
}

TEST_F(LibrarySearchTest, BlankQueryAnswersAtOnceWithoutWaitingOrReading)
{
    // With the gate closed and a restoration started, a search that had to wait for either could
    // not be finished by the time it is checked below.
    probe->gate.close();
    library->restoreAccess();
    const QFuture<QList<LibraryEntry>> blank = library->search(u" \n\t "_s);
    EXPECT_TRUE(blank.isFinished());
    EXPECT_EQ(blank.result(), QList<LibraryEntry>());
}

TEST_F(LibrarySearchTest, FileUnderOverlappingRootsIsFoundOnceUnderTheRootSavedFirst)
{
    library->addRoot(fileUrl(root + u"/act"_s));
    const LibraryOutcome<QList<LibraryEntry>> outcome = awaitOutcome(library->search(u"第二"_s));
    ASSERT_TRUE(outcome.value);
    ASSERT_EQ(outcome.value->size(), 1);
    // The file lies below both roots, since /act is a root of its own now. The single hit carries
    // the ID of the root added in SetUp.
    EXPECT_EQ(outcome.value->at(0).rootID, rootID);
    EXPECT_EQ(outcome.value->at(0).path, root + u"/act/第二场.md"_s);
}

TEST_F(LibrarySearchTest, CatalogIsWalkedOnceUntilTheNextRefresh)
{
    const QString file = root + u"/SCENE.md"_s;
    EXPECT_EQ(found(u"scene"_s), QStringList {u"SCENE.md"_s});
    // A different query, answered from the same walk: the count below is still 1 after two
    // searches.
    EXPECT_EQ(found(u"第"_s).size(), 3);
    EXPECT_EQ(probe->examinations(file), 1);

    writeFile(root + u"/scene two.md"_s);
    // The new file matches but stays unseen, because the catalog was built before it was written.
    // Only the refresh below brings a second walk, and with it a second examination.
    EXPECT_EQ(found(u"scene"_s), QStringList {u"SCENE.md"_s});
    library->refresh();
    EXPECT_EQ(found(u"scene"_s), (QStringList {u"scene two.md"_s, u"SCENE.md"_s}));
    EXPECT_EQ(probe->examinations(file), 2);
}

TEST_F(LibrarySearchTest, CancelledSearchLeavesItsWalkForTheNextSearch)
{
    probe->gate.close();
    QFuture<QList<LibraryEntry>> first = library->search(u"scene"_s);
    // The walk must have reached the gate before the cancellation; otherwise the search could be
    // cancelled before there is a walk to leave behind.
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe->gate.hasWaiter(); }));
    first.cancel();
    EXPECT_TRUE(awaitOutcome(first).isCancelled());

    const QFuture<QList<LibraryEntry>> second = library->search(u"scene"_s);
    probe->gate.open();
    const LibraryOutcome<QList<LibraryEntry>> outcome = awaitOutcome(second);
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(relativeNames(*outcome.value, root), QStringList {u"SCENE.md"_s});
    // One examination for two searches: the second took over the walk begun by the cancelled one.
    EXPECT_EQ(probe->examinations(root + u"/SCENE.md"_s), 1);
}

TEST_F(LibrarySearchTest, SearchOverlappingARefreshIsCancelled)
{
    probe->gate.close();
    const QFuture<QList<LibraryEntry>> search = library->search(u"scene"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe->gate.hasWaiter(); }));
    // The refresh comes while the walk is held at the gate. The search then ends as cancelled
    // instead of answering from a walk that is out of date, and a new search works normally.
    library->refresh();
    probe->gate.open();
    EXPECT_TRUE(awaitOutcome(search).isCancelled());
    EXPECT_EQ(found(u"scene"_s), QStringList {u"SCENE.md"_s});
}

TEST_F(LibrarySearchTest, FailingRootsAreLeftOutOrReportedWhenAlone)
{
    const QString other = makeFolder(path(u"other"_s));
    writeFile(other + u"/scene.md"_s);
    const QUuid otherID = library->addRoot(fileUrl(other));
    // The root's path exists again after these two steps, but it is a different folder. That is
    // enough to make the root fail, so it does not pass for an empty root. As long as the other
    // root answers, its hits are returned and the failure goes unreported.
    ASSERT_TRUE(QDir().rename(root, path(u"old-root"_s)));
    makeFolder(root);
    EXPECT_EQ(found(u"scene"_s, other), QStringList {u"scene.md"_s});

    library->removeRoot(otherID);
    const LibraryOutcome<QList<LibraryEntry>> replaced = awaitOutcome(library->search(u"scene"_s));
    EXPECT_EQ(libraryErrorCase(replaced), LibraryError::Case::unavailable);

    // With nothing at the path any more, the error is the system's own ENOENT instead of
    // LibraryError's unavailable.
    ASSERT_TRUE(QDir(root).removeRecursively());
    const LibraryOutcome<QList<LibraryEntry>> vanished = awaitOutcome(library->search(u"scene"_s));
    ASSERT_TRUE(vanished.error);
    EXPECT_EQ(vanished.error->domain(), u"POSIX"_s);
    EXPECT_EQ(vanished.error->code(), ENOENT);
}

TEST_F(LibrarySearchTest, SavedRootsThatAreNotOpenAreUnavailable)
{
    ASSERT_TRUE(QDir(root).removeRecursively());
    QSignalSpy changes(library, &LocalFolderLibrary::changed);
    library->restoreAccess();
    const LibraryOutcome<QList<LibraryEntry>> outcome = awaitOutcome(library->search(u"scene"_s));
    // The search was started right after restoreAccess; by the time its outcome is in, the
    // restoration has announced its change exactly once.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(libraryErrorCase(outcome), LibraryError::Case::unavailable);
}

TEST_F(LibrarySearchTest, ListsAFolderInEntryOrder)
{
    writeFile(root + u"/第10场.md"_s);
    writeFile(root + u"/第2场.md"_s);
    // The link must be missing from the listing below, although its name and its target would both
    // qualify.
    makeLink(root + u"/SCENE.md"_s, root + u"/link.md"_s);
    const LibraryOutcome<QList<LibraryEntry>> outcome = awaitOutcome(library->children(fileUrl(root), rootID));
    ASSERT_TRUE(outcome.value);
    // Folders come first, then files. Numbers compare by value, so 第2场.md stands before 第10场.md,
    // which a comparison by character would turn round.
    EXPECT_EQ(relativeNames(*outcome.value, root),
        (QStringList {u"act/"_s, u"md folder/"_s, u"第 一场.md"_s, u"第2场.md"_s, u"第10场.md"_s, u"第一场.md"_s,
            u"Café.markdown"_s, u"notes.txt"_s, u"SCENE.md"_s}));
    EXPECT_EQ(outcome.value->at(0).rootID, rootID);

    // The dots are resolved by text: /x does not exist, yet /x/../act lists the act folder.
    const LibraryOutcome<QList<LibraryEntry>> inner =
        awaitOutcome(library->children(fileUrl(root + u"/x/../act"_s), rootID));
    ASSERT_TRUE(inner.value);
    EXPECT_EQ(relativeNames(*inner.value, root), QStringList {u"act/第二场.md"_s});
}

TEST_F(LibrarySearchTest, ListingFailsForWhatIsNoOpenFolderOfTheRoot)
{
    const struct {
        const char* name;
        // The first row uses a good folder with an unknown root ID, so only the ID can make it
        // fail. The other rows use the open root, and path(".") is the folder that contains it.
        QUrl folder;
        QUuid rootID;
        LibraryError::Case errorCase;
    } cases[] = {
        {"a root that is not open", fileUrl(root), QUuid::createUuid(), LibraryError::Case::unavailable},
        {"outside the root", fileUrl(path(u"."_s)), rootID, LibraryError::Case::outsideRoot},
        {"a hidden folder", fileUrl(root + u"/.dotted"_s), rootID, LibraryError::Case::outsideRoot},
        {"a file", fileUrl(root + u"/SCENE.md"_s), rootID, LibraryError::Case::outsideRoot},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(libraryErrorCase(awaitOutcome(library->children(row.folder, row.rootID))), row.errorCase);
    }
}

TEST_F(LibrarySearchTest, ListingOfARootRemovedMeanwhileIsCancelled)
{
    probe->gate.close();
    const QFuture<QList<LibraryEntry>> listing = library->children(fileUrl(root), rootID);
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe->gate.hasWaiter(); }));
    // The listing is held at the gate while its root goes. Once released it must end as cancelled,
    // not deliver entries for a root that is no longer there.
    library->removeRoot(rootID);
    probe->gate.open();
    EXPECT_TRUE(awaitOutcome(listing).isCancelled());
}

// Watching single folders: catalogs expire, and the folders of hits and listings are watched.
class LibraryFallbackSearchTest : public LibrarySearchTest {
protected:
    // This replaces the base SetUp instead of extending it. The services have to be set before
    // makeLibrary, and a watch limit of 0 is what puts the watcher into fallback mode.
    void SetUp() override
    {
        services.watchLimit = 0;
        services.uptime = [this] { return now.load(); };
        root = makeFolder(path(u"root"_s));
        writeFile(root + u"/act/scene.md"_s);
        library = &makeLibrary(true);
        rootID = library->addRoot(fileUrl(root));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // watcher without checking the pointer.
        ASSERT_TRUE(library->watcher());
        ASSERT_TRUE(library->watcher()->isFallbackMode());
    }

    // The uptime handed to the library, moved by hand. It is atomic so that it can be read on
    // another thread while a test changes it.
    std::atomic<std::chrono::milliseconds> now {1000s};
};

TEST_F(LibraryFallbackSearchTest, CatalogsExpireAfterFourSecondsBetweenSearches)
{
    const QString file = root + u"/act/scene.md"_s;
    EXPECT_EQ(found(u"scene"_s), QStringList {u"act/scene.md"_s});
    now = now.load() + 3s;
    found(u"scene"_s);
    EXPECT_EQ(probe->examinations(file), 1);
    // Age counts from the last search, not from the walk: the catalog is 7 s old here, but only 4
    // s have passed since the search before, and exactly 4 s is still fresh. The step of 4001 ms
    // below is the first to exceed the limit.
    now = now.load() + 4s;
    found(u"scene"_s);
    EXPECT_EQ(probe->examinations(file), 1);
    now = now.load() + 4001ms;
    found(u"scene"_s);
    EXPECT_EQ(probe->examinations(file), 2);
}

TEST_F(LibraryFallbackSearchTest, WatchesTheFoldersOfHitsAndListings)
{
    EXPECT_EQ(library->watcher()->watchedFolders(), QStringList {root});
    found(u"scene"_s);
    EXPECT_EQ(library->watcher()->watchedFolders(), (QStringList {root, root + u"/act"_s}));
    makeFolder(root + u"/notes"_s);
    // An empty folder has no entries to return, but listing it is enough to have it watched. The
    // folder of the earlier hit stays watched beside it.
    awaitOutcome(library->children(fileUrl(root + u"/notes"_s), rootID));
    EXPECT_EQ(library->watcher()->watchedFolders(), (QStringList {root, root + u"/act"_s, root + u"/notes"_s}));
}

}
