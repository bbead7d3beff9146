/*
 * Runs LocalFolderLibrary over real folders, with a settings file in the temporary folder and
 * counting bookmarks. The tests add, remove or move root folders and then compare what roots()
 * lists, what the settings store and how many signals and bookmark calls there were. Adding and
 * removing take effect before the call returns, so they are checked at once. Finding stored
 * folders again runs in the background, so those tests wait for the changed signal first. Two
 * tests hold the resolve call to fix the order in which a removal or a second pass meets a running
 * one.
 */
#include "LibraryTestSupport.h"

#include "Norvelia/Library/LibrarySavedRoot.h"

using namespace LibraryTestSupport;

namespace {

class LocalFolderLibraryTest : public LibraryFixture {
protected:
    // The records stored in the settings, decoded.
    QList<LibrarySavedRoot> storedRecords() const
    {
        // Data that does not decode gives the same empty list as an empty stored one, so tests
        // that must tell these apart look at storedRoots() itself.
        return LibrarySavedRoot::decoded(storedRoots().toByteArray()).value_or(QList<LibrarySavedRoot>());
    }

    // Starts finding the folders again and waits until that pass was applied.
    static void restore(LocalFolderLibrary& library)
    {
        // The spy has to exist before the pass starts, or its signal could be missed. A failed
        // wait ends just this helper, not the test that called it.
        QSignalSpy changes(&library, &LocalFolderLibrary::changed);
        library.restoreAccess();
        ASSERT_TRUE(waitForChange(changes));
    }
};

TEST_F(LocalFolderLibraryTest, EmptyLibraryHasNoRootsNoWatcherAndFindsNothing)
{
    // Watching is asked for here, so the null watcher below comes from having no roots and not
    // from watching being off.
    LocalFolderLibrary& library = makeLibrary(true);
    EXPECT_TRUE(library.roots().isEmpty());
    EXPECT_FALSE(library.isRestoring());
    EXPECT_EQ(library.watcher(), nullptr);
    // The temporary folder itself exists, so access is refused because no root covers it.
    EXPECT_FALSE(library.folderAccessForFolder(fileUrl(path(u"."_s))));
    const LibraryOutcome<QList<LibraryEntry>> found = awaitOutcome(library.search(u"md"_s));
    ASSERT_TRUE(found.value);
    EXPECT_TRUE(found.value->isEmpty());
}

TEST_F(LocalFolderLibraryTest, AddedRootIsOpenTitledStoredAndAnnounced)
{
    const QString root = makeFolder(path(u"剧本"_s));
    LocalFolderLibrary& library = makeLibrary();
    QSignalSpy changes(&library, &LocalFolderLibrary::changed);

    const QUuid id = library.addRoot(fileUrl(root));
    // No event loop runs between the call and this check, so the signal must come from within
    // addRoot.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(library.roots(), (QList<LibraryRoot> {{id, u"剧本"_s, root}}));
    const QList<LibrarySavedRoot> stored = storedRecords();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].id, id);
    EXPECT_EQ(stored[0].lastPath, root);
    EXPECT_EQ(counts->starts, 1);
}

TEST_F(LocalFolderLibraryTest, AddingTheSameFolderAgainRenewsTheRootInPlace)
{
    const QString first = makeFolder(path(u"first"_s));
    const QString second = makeFolder(path(u"second"_s));
    LocalFolderLibrary& library = makeLibrary();
    const QUuid firstID = library.addRoot(fileUrl(first));
    const QUuid secondID = library.addRoot(fileUrl(second));
    QSignalSpy changes(&library, &LocalFolderLibrary::changed);

    // "first/." is another spelling of the same folder, so the match cannot rest on comparing the
    // given text. The spy was made after the first two additions and counts this one alone.
    EXPECT_EQ(library.addRoot(fileUrl(first + u"/."_s)), firstID);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(library.roots(), (QList<LibraryRoot> {{firstID, u"first"_s, first}, {secondID, u"second"_s, second}}));
    // The earlier access of the root was let go.
    EXPECT_EQ(counts->stops, 1);
}

TEST_F(LocalFolderLibraryTest, OpenRootAddedUnderItsNewNameStaysOneRoot)
{
    const QString root = makeFolder(path(u"draft"_s));
    LocalFolderLibrary& library = makeLibrary();
    const QUuid id = library.addRoot(fileUrl(root));
    // The library is not told of the rename and still lists "draft" when the same folder is added
    // as "final". The matching id shows that the folder itself is recognised, and title and stored
    // path then move to the new name.
    ASSERT_TRUE(QDir().rename(root, path(u"final"_s)));

    EXPECT_EQ(library.addRoot(fileUrl(path(u"final"_s))), id);
    EXPECT_EQ(library.roots(), (QList<LibraryRoot> {{id, u"final"_s, path(u"final"_s)}}));
    EXPECT_EQ(storedRecords().value(0).lastPath, path(u"final"_s));
}

TEST_F(LocalFolderLibraryTest, UnavailableRootAddedFromElsewhereIsASecondRoot)
{
    const QString root = makeFolder(path(u"scripts"_s));
    makeFolder(path(u"archive"_s));
    LocalFolderLibrary& library = makeLibrary();
    const QUuid id = library.addRoot(fileUrl(root));
    // The folder goes into another parent, where the restoration does not look for it. A rename
    // beside the old place would be followed, as RootRenamedInPlaceFollowsItsNewName shows.
    ASSERT_TRUE(QDir().rename(root, path(u"archive/scripts"_s)));
    restore(library);
    // The rest has a meaning only if the first root is unavailable: an open root would be
    // recognised and keep its id.
    ASSERT_EQ(library.roots(), (QList<LibraryRoot> {{id, u"scripts"_s, std::nullopt}}));

    const QUuid secondID = library.addRoot(fileUrl(path(u"archive/scripts"_s)));
    EXPECT_NE(secondID, id);
    EXPECT_EQ(library.roots().size(), 2);
}

TEST_F(LocalFolderLibraryTest, RemovingARootDropsRecordAndAccess)
{
    const QString root = makeFolder(path(u"root"_s));
    LocalFolderLibrary& library = makeLibrary();
    const QUuid id = library.addRoot(fileUrl(root));
    QSignalSpy changes(&library, &LocalFolderLibrary::changed);

    // An id that belongs to no root is ignored without a signal, so listeners are not woken for
    // nothing.
    library.removeRoot(QUuid::createUuid());
    EXPECT_EQ(changes.count(), 0);
    library.removeRoot(id);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(library.roots().isEmpty());
    EXPECT_TRUE(storedRecords().isEmpty());
    EXPECT_EQ(counts->stops, 1);
}

TEST_F(LocalFolderLibraryTest, RootsComeBackInTheNextRun)
{
    const QString first = makeFolder(path(u"first"_s));
    const QString second = makeFolder(path(u"第二"_s));
    QList<LibraryRoot> roots;
    {
        // The block ends only the reference. The fixture keeps this library until the test is
        // over, so the next one reads the settings while the first still exists.
        LocalFolderLibrary& library = makeLibrary();
        library.addRoot(fileUrl(first));
        library.addRoot(fileUrl(second));
        roots = library.roots();
    }
    LocalFolderLibrary& next = makeLibrary();
    QSignalSpy changes(&next, &LocalFolderLibrary::changed);
    ASSERT_EQ(next.roots().size(), 2);
    // Stored roots are listed as soon as the library is made, but without a path until the first
    // pass has been applied.
    EXPECT_EQ(next.roots()[0].path, std::nullopt);
    ASSERT_TRUE(waitForChange(changes));
    EXPECT_EQ(next.roots(), roots);
}

TEST_F(LocalFolderLibraryTest, UndecodableStoredDataIsLeftUntilTheNextSave)
{
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"not JSON", "\x00\x01garbage"},
        {"not an array", R"({"id":"x"})"},
        {"a record without lastPath", R"([{"id":"6F1E1B8C-3C4A-4E0A-9C55-0E4C1B2A3D4E","bookmark":"AA=="}])"},
        {"an id that is no UUID", R"([{"id":"x","bookmark":"AA==","lastPath":"/x"}])"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        settings().setData(Settings::libraryBookmarksKey, row.data);
        // Made on the stack instead of by makeLibrary(), so that it is gone before the next row
        // overwrites the settings.
        LocalFolderLibrary library(settings(), countingBookmarks(counts), false, services);
        EXPECT_TRUE(library.roots().isEmpty());
        // Loading must not write: the bytes stay as they were although no root came from them.
        EXPECT_EQ(storedRoots().toByteArray(), row.data);
    }
    // The settings still hold the last row's data. Adding a root saves the whole list over it,
    // which leaves one readable record.
    LocalFolderLibrary& library = makeLibrary();
    library.addRoot(fileUrl(makeFolder(path(u"root"_s))));
    EXPECT_EQ(storedRecords().size(), 1);
}

TEST_F(LocalFolderLibraryTest, RootReplacedAtItsPathOpensTheNewFolderAfterRestoring)
{
    const QString root = makeFolder(path(u"root"_s));
    LocalFolderLibrary& library = makeLibrary();
    const QUuid id = library.addRoot(fileUrl(root));
    const QByteArray bookmark = storedRecords().value(0).bookmark;
    // The old folder lives on under a new name, so the one made at its path cannot have its inode
    // number. As a renamed sibling it could also be followed, but the folder at the stored path
    // wins.
    ASSERT_TRUE(QDir().rename(root, path(u"old-root"_s)));
    makeFolder(root);
    writeFile(root + u"/new.md"_s);
    // Until the restoration, the root stands for the folder that was opened, so a file in its
    // replacement gets no access.
    EXPECT_FALSE(library.folderAccessForFile(fileUrl(root + u"/new.md"_s)));

    restore(library);
    EXPECT_EQ(library.roots(), (QList<LibraryRoot> {{id, u"root"_s, root}}));
    EXPECT_TRUE(library.folderAccessForFile(fileUrl(root + u"/new.md"_s)));
    // The record now points to the new folder; with the old bookmark kept, it would still name the
    // one that left.
    EXPECT_NE(storedRecords().value(0).bookmark, bookmark);
}

TEST_F(LocalFolderLibraryTest, RootRenamedInPlaceFollowsItsNewName)
{
    const QString root = makeFolder(path(u"draft"_s));
    LocalFolderLibrary& library = makeLibrary();
    const QUuid id = library.addRoot(fileUrl(root));
    ASSERT_TRUE(QDir().rename(root, path(u"定稿"_s)));

    restore(library);
    EXPECT_EQ(library.roots(), (QList<LibraryRoot> {{id, u"定稿"_s, path(u"定稿"_s)}}));
    EXPECT_EQ(storedRecords().value(0).lastPath, path(u"定稿"_s));
}

TEST_F(LocalFolderLibraryTest, RootDeletedIsUnavailableUnderItsTitleAndReturnsWhenRestored)
{
    const QString root = makeFolder(path(u"root"_s));
    const QString trash = makeFolder(path(u"trash"_s));
    LocalFolderLibrary& library = makeLibrary();
    const QUuid id = library.addRoot(fileUrl(root));
    // Moving the folder out of its parent takes it from the library as a deletion would, and lets
    // the test put the very same folder back later.
    ASSERT_TRUE(QDir().rename(root, trash + u"/root"_s));

    restore(library);
    EXPECT_EQ(library.roots(), (QList<LibraryRoot> {{id, u"root"_s, std::nullopt}}));
    EXPECT_FALSE(library.folderAccessForFolder(fileUrl(root)));
    // The stored path outlasts the absence, and the second restoration finds the folder there
    // again.
    EXPECT_EQ(storedRecords().value(0).lastPath, root);

    ASSERT_TRUE(QDir().rename(trash + u"/root"_s, root));
    restore(library);
    EXPECT_EQ(library.roots(), (QList<LibraryRoot> {{id, u"root"_s, root}}));
}

TEST_F(LocalFolderLibraryTest, RootRemovedWhileARestorationRunsIsNotBroughtBack)
{
    const QString first = makeFolder(path(u"first"_s));
    const QString second = makeFolder(path(u"second"_s));
    QUuid firstID;
    QUuid secondID;
    {
        LocalFolderLibrary& library = makeLibrary();
        firstID = library.addRoot(fileUrl(first));
        secondID = library.addRoot(fileUrl(second));
    }
    std::atomic<bool> isHeld = true;
    std::atomic<int> waiting = 0;
    LibraryBookmarks bookmarks = countingBookmarks(counts);
    // The pass resolves on another thread, so it can spin here while the test goes on. The lambda
    // refers to locals of the test, and the library is declared after them so that it is destroyed
    // first.
    bookmarks.resolve = [&, resolve = bookmarks.resolve](const QByteArray& data) {
        ++waiting;
        while (isHeld)
            std::this_thread::yield();
        return resolve(data);
    };
    LocalFolderLibrary library(settings(), bookmarks, false, services);
    QSignalSpy changes(&library, &LocalFolderLibrary::changed);
    // The removal must come while the pass is already under way with both records; earlier, it
    // would test nothing but a plain removal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting > 0; }));
    library.removeRoot(firstID);
    isHeld = false;

    // The first change is the removal's own, the second comes when the released pass is applied.
    // Waiting for one would check the roots too early.
    ASSERT_TRUE(waitForChange(changes, 2));
    EXPECT_EQ(library.roots(), (QList<LibraryRoot> {{secondID, u"second"_s, second}}));
}

TEST_F(LocalFolderLibraryTest, OnlyTheLatestRestorationIsApplied)
{
    const QString root = makeFolder(path(u"root"_s));
    const QString elsewhere = makeFolder(path(u"elsewhere"_s));
    {
        LocalFolderLibrary& library = makeLibrary();
        library.addRoot(fileUrl(root));
    }
    // The first pass is held and would open the folder elsewhere; the second opens the root.
    std::atomic<int> calls = 0;
    std::atomic<bool> isHeld = true;
    LibraryBookmarks bookmarks = countingBookmarks(counts);
    bookmarks.resolve = [&, resolve = bookmarks.resolve](const QByteArray& data) {
        // One root is stored, so each pass resolves once: call 1 belongs to the first pass, call 2
        // to the second.
        if (++calls == 1) {
            while (isHeld)
                std::this_thread::yield();
            return LibraryBookmarks::Resolved {elsewhere, false};
        }
        return resolve(data);
    };
    auto library = std::make_unique<LocalFolderLibrary>(settings(), bookmarks, false, services);
    QSignalSpy changes(library.get(), &LocalFolderLibrary::changed);
    // Without this wait the second pass could make call 1 and be held in place of the first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 1; }));
    library->restoreAccess();

    // The first pass is still held, so this change can only come from the second.
    ASSERT_TRUE(waitForChange(changes));
    EXPECT_EQ(library->roots().value(0).path, root);
    isHeld = false;
    // The library is destroyed after the first pass was released, and the count is read last: a
    // late result that was applied would have made it 2.
    library.reset();
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(LocalFolderLibraryTest, RefusesWhatCannotBeARootAndChangesNothing)
{
    LocalFolderLibrary& library = makeLibrary();
    QSignalSpy changes(&library, &LocalFolderLibrary::changed);
    const struct {
        const char* name;
        QUrl url;
        LibraryError::Case errorCase;
    } cases[] = {
        {"a remote URL", QUrl(u"https://example.org/scripts"_s), LibraryError::Case::notLocal},
        {"a file", fileUrl(writeFile(path(u"a.md"_s))), LibraryError::Case::notFolder},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Caught by hand because EXPECT_THROW checks the type of the error but not its case.
        try {
            library.addRoot(row.url);
            ADD_FAILURE() << "accepted";
        } catch (const LibraryError& error) {
            EXPECT_EQ(error.errorCase(), row.errorCase);
        }
    }
    EXPECT_THROW(library.addRoot(fileUrl(path(u"missing"_s))), Kestrine::Error);
    EXPECT_TRUE(library.roots().isEmpty());
    EXPECT_EQ(changes.count(), 0);
    // The key was never written. An empty decoded list would not prove that, since a saved empty
    // list looks the same.
    EXPECT_FALSE(storedRoots().isValid());
}

}
