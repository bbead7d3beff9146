#include "LibraryTestSupport.h"

#include "Norvelia/Library/LibraryRootSet.h"

using namespace LibraryTestSupport;

namespace {

class LibraryRootSetTest : public LibraryFixture {
protected:
    std::shared_ptr<LibraryFolderAccess> open(const QString& folder) const
    {
        return std::make_shared<LibraryFolderAccess>(folder, countingBookmarks(counts), probe);
    }
};

// A restoration works on a snapshot of the records; what the author did meanwhile wins over its results.
TEST_F(LibraryRootSetTest, RestorationTakesOnlyRootsUnchangedSinceItsSnapshot)
{
    const QString first = makeFolder(path(u"first"_s));
    const QString second = makeFolder(path(u"second"_s));
    const QString moved = makeFolder(path(u"moved"_s));
    LibraryRootSet roots;
    const QUuid firstID = roots.add("first", open(first));
    const QUuid secondID = roots.add("second", open(second));
    const QList<LibrarySavedRoot> snapshot = roots.saved();

    // The first root is added again (a new bookmark, the same root); the second is removed.
    EXPECT_EQ(roots.add("first again", open(first)), firstID);
    EXPECT_TRUE(roots.remove(secondID));
    EXPECT_FALSE(roots.remove(secondID));
    EXPECT_FALSE(roots.applyRestored(snapshot.at(0), {firstID, "stale", moved}, nullptr));
    EXPECT_FALSE(roots.applyRestored(snapshot.at(1), {secondID, "second", second}, open(second)));
    EXPECT_EQ(roots.saved(), (QList<LibrarySavedRoot> {{firstID, "first again", first}}));
    EXPECT_EQ(roots.roots(), (QList<LibraryRoot> {{firstID, u"first"_s, first}}));

    // Unchanged since the snapshot: a folder that is gone leaves the root unavailable under its last title,
    // and a folder found elsewhere changes the record.
    const LibrarySavedRoot current = roots.saved().at(0);
    EXPECT_FALSE(roots.applyRestored(current, current, nullptr));
    EXPECT_EQ(roots.roots(), (QList<LibraryRoot> {{firstID, u"first"_s, std::nullopt}}));
    EXPECT_TRUE(roots.openRoots().isEmpty());
    EXPECT_TRUE(roots.applyRestored(current, {firstID, "first again", moved}, open(moved)));
    EXPECT_EQ(roots.roots(), (QList<LibraryRoot> {{firstID, u"moved"_s, moved}}));
    EXPECT_EQ(roots.access(firstID)->path(), moved);
}

}
