/*
 * Drives a folder watcher over real temporary folders and checks its reports: false for a change
 * inside the roots, true when a root may have moved. Changes are gathered into batches, so tests
 * run the event loop until a report or signal arrives instead of expecting one at once. The first
 * tests use inotify watches on the whole tree; later ones lower the watch limit to force the
 * fallback mode, which watches a short list of single folders. The fixture's report list is shared
 * by the callback and the checks.
 */
#include "Norvelia/Platform/FolderEventFlags.h"
#include "Norvelia/Platform/FolderWatcher.h"

#include "KestrinePrinters.h"
#include "TestEnvironment.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace Norvelia;
using namespace std::chrono_literals;

namespace {

// A watcher over real folders; it notes every report. Tests that must show that a change was not
// reported wait for the batch that held it to be examined.
class FolderWatcherTest : public testing::Test {
protected:
    // The options are the time for which changes are gathered and the highest number of watches.
    // INT_MAX keeps the limit out of the way, so fallback is not expected unless a test passes a
    // smaller one.
    void makeWatcher(const QStringList& roots, FolderWatcher::Options options = {100ms, INT_MAX})
    {
        watcher = FolderWatcher::make(roots, [this](bool rootMayHaveMoved) { reports.append(rootMayHaveMoved); }, options);
        ASSERT_TRUE(watcher);
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    QString makeFolder(const QString& name) const
    {
        EXPECT_TRUE(QDir().mkpath(path(name)));
        return path(name);
    }

    // Opening with WriteOnly creates a missing file, so a call without bytes is still a creation.
    // Append on an existing file changes its content alone.
    void writeFile(const QString& name, const QByteArray& bytes = {}, QIODevice::OpenMode mode = QIODevice::WriteOnly)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(mode));
        file.write(bytes);
    }

    // More reports than asked for also satisfy the wait, so tests that need an exact number
    // compare the list afterwards.
    bool waitForReports(qsizetype count)
    {
        return QTest::qWaitFor([&] { return reports.size() >= count; }, 20000);
    }

    // Waits until a batch holding a write is examined: every change made before the write has then been
    // examined as well.
    bool waitForWriteExamined()
    {
        // The spy must exist before the write, or the batch could be missed. The write needs a
        // folder named "root", and if the sentinel is not there yet, its creation causes a report
        // of its own.
        QSignalSpy examined(watcher.get(), &FolderWatcher::eventsExamined);
        writeFile(u"root/sentinel.md"_s, "x", QIODevice::Append);
        return QTest::qWaitFor([&] {
            for (const QList<QVariant>& batch : examined) {
                // The signal's first argument holds the combined flags of the batch, so the write
                // is found even among other changes.
                if (batch.at(0).toUInt() & FolderEventFlags::itemModified)
                    return true;
            }
            return false;
        }, 20000);
    }

    // Declared before the watcher and so destroyed after it: the folders are removed when nothing
    // watches them any more.
    QTemporaryDir folder {TestEnvironment::homePath() + u"/watcher-XXXXXX"_s};
    std::unique_ptr<FolderWatcher> watcher;
    QList<bool> reports;
};

TEST_F(FolderWatcherTest, NoRootsNoWatcher)
{
    // Without roots, make returns null instead of an idle watcher, so callers have to check the
    // result.
    EXPECT_FALSE(FolderWatcher::make({}, [](bool) { }, {}));
}

TEST_F(FolderWatcherTest, WritingIntoAFileReportsNothing)
{
    makeFolder(u"root"_s);
    // The sentinel is made before the watcher starts, so the later append to it is a plain write
    // and adds no report.
    writeFile(u"root/sentinel.md"_s);
    writeFile(u"root/a.md"_s, "INT. 房间 - 夜\n");
    makeWatcher({path(u"root"_s)});
    ASSERT_FALSE(watcher->isFallbackMode());

    writeFile(u"root/a.md"_s, "他走进来。\n", QIODevice::Append);
    ASSERT_TRUE(waitForWriteExamined());
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(FolderWatcherTest, CreatingFilesReportsOncePerBurst)
{
    makeFolder(u"root"_s);
    writeFile(u"root/sentinel.md"_s);
    makeWatcher({path(u"root"_s)}, {200ms, INT_MAX});

    writeFile(u"root/one.md"_s);
    ASSERT_TRUE(waitForReports(1));
    // Once this later write is examined, a second report for the same file would already be in the
    // list, which the exact comparison then rules out.
    ASSERT_TRUE(waitForWriteExamined());
    EXPECT_EQ(reports, QList<bool> {false});

    // All 50 creations should fall within the 200 ms of gathering, so they add one report and the
    // list grows from one entry to two.
    for (int index = 0; index < 50; ++index)
        writeFile(u"root/scene %1.md"_s.arg(index));
    ASSERT_TRUE(waitForReports(2));
    ASSERT_TRUE(waitForWriteExamined());
    EXPECT_EQ(reports, (QList<bool> {false, false}));
}

TEST_F(FolderWatcherTest, WatchesSubfoldersOldAndNew)
{
    makeFolder(u"root/act/scene"_s);
    makeWatcher({path(u"root"_s)});
    // Subfolders are watched by a walk that ends after make returns. A file written in the deep
    // folder before this signal could go unnoticed.
    QSignalSpy watched(watcher.get(), &FolderWatcher::treesWatched);
    ASSERT_TRUE(watched.wait(20000));

    writeFile(u"root/act/scene/a.md"_s);
    ASSERT_TRUE(waitForReports(1));
    makeFolder(u"root/act/new"_s);
    ASSERT_TRUE(waitForReports(2));
    // The new folder was watched as soon as its creation was read, before that was reported.
    writeFile(u"root/act/new/b.md"_s);
    ASSERT_TRUE(waitForReports(3));
    EXPECT_EQ(reports, (QList<bool> {false, false, false}));
}

TEST_F(FolderWatcherTest, DeletingOrMovingTheRootReportsThatItMayHaveMoved)
{
    makeFolder(u"first/root"_s);
    makeFolder(u"second"_s);
    makeWatcher({path(u"first/root"_s), path(u"second"_s)});

    ASSERT_TRUE(QDir(path(u"second"_s)).removeRecursively());
    ASSERT_TRUE(waitForReports(1));
    EXPECT_TRUE(reports.last());
    // The folder above the root is renamed, not the root itself, so this is noticed only if the
    // folders above are watched too.
    ASSERT_TRUE(QDir().rename(path(u"first"_s), path(u"moved"_s)));
    ASSERT_TRUE(waitForReports(2));
    EXPECT_TRUE(reports.last());
}

TEST_F(FolderWatcherTest, FolderThatLeftTheRootsPathIsNoLongerWatched)
{
    makeFolder(u"root"_s);
    makeWatcher({path(u"root"_s)});
    QSignalSpy watched(watcher.get(), &FolderWatcher::treesWatched);
    ASSERT_TRUE(watched.wait(20000));
    ASSERT_TRUE(QDir().rename(path(u"root"_s), path(u"old"_s)));
    makeFolder(u"root"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.contains(true); }, 20000));
    // This creation serves twice: its report shows that the new root is watched, and the file then
    // exists for the write that waitForWriteExamined makes.
    writeFile(u"root/sentinel.md"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.contains(false); }, 20000));

    writeFile(u"old/stray.md"_s);
    ASSERT_TRUE(waitForWriteExamined());
    // The sentinel gave the one false report. A watch still held on the moved folder would have
    // added a second for the stray file.
    EXPECT_EQ(reports.count(false), 1);
}

// A root that leaves its path in some way, and a folder that comes there afterwards, at once or after the
// watcher reported the departure.
struct RootReplacement {
    // The name becomes part of the test name, where gtest allows letters, digits and underscores,
    // so it has no spaces.
    const char* name;
    // Relative to the temporary folder, which is also the base that both functions receive.
    const char* root;
    void (*leave)(QDir& base);
    void (*comeBack)(QDir& base);
    bool waitsBetween;
};

const RootReplacement rootReplacements[] = {
    {"MovedAwayAndMadeAgain", "root", [](QDir& base) { ASSERT_TRUE(base.rename(u"root"_s, u"old"_s)); },
        [](QDir& base) { ASSERT_TRUE(base.mkdir(u"root"_s)); }, false},
    {"MovedAwayAndMadeAgainLater", "root", [](QDir& base) { ASSERT_TRUE(base.rename(u"root"_s, u"old"_s)); },
        [](QDir& base) { ASSERT_TRUE(base.mkdir(u"root"_s)); }, true},
    {"DeletedAndMadeAgain", "root", [](QDir& base) { ASSERT_TRUE(base.rmdir(u"root"_s)); },
        [](QDir& base) { ASSERT_TRUE(base.mkdir(u"root"_s)); }, false},
    {"DeletedAndMadeAgainLater", "root", [](QDir& base) { ASSERT_TRUE(base.rmdir(u"root"_s)); },
        [](QDir& base) { ASSERT_TRUE(base.mkdir(u"root"_s)); }, true},
    {"ReplacedByAFolderMovedIn", "root",
        [](QDir& base) {
            // The replacement is made beside the root while the watcher runs. That must not be
            // reported, as the test then expects the departure as its single report.
            ASSERT_TRUE(base.mkdir(u"other"_s));
            ASSERT_TRUE(base.rename(u"root"_s, u"old"_s));
        },
        [](QDir& base) { ASSERT_TRUE(base.rename(u"other"_s, u"root"_s)); }, true},
    {"FolderAboveMovedAwayAndMadeAgain", "above/root",
        [](QDir& base) { ASSERT_TRUE(base.rename(u"above"_s, u"moved"_s)); },
        [](QDir& base) { ASSERT_TRUE(base.mkpath(u"above/root"_s)); }, true},
};

class FolderWatcherRootReplacementTest : public FolderWatcherTest, public testing::WithParamInterface<RootReplacement> {
};

TEST_P(FolderWatcherRootReplacementTest, FolderAtTheRootsPathIsReportedAndWatchedInItsPlace)
{
    const RootReplacement& row = GetParam();
    const QString root = QString::fromLatin1(row.root);
    makeWatcher({makeFolder(root)});
    QSignalSpy watched(watcher.get(), &FolderWatcher::treesWatched);
    ASSERT_TRUE(watched.wait(20000));

    QDir base(folder.path());
    row.leave(base);
    if (row.waitsBetween) {
        ASSERT_TRUE(waitForReports(1));
        EXPECT_EQ(reports, QList<bool> {true});
    }
    row.comeBack(base);
    // Without a wait in between, departure and return may fall into one batch, so one true is
    // enough. With the wait, the departure was already reported and the return must add a second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.count(true) >= (row.waitsBetween ? 2 : 1); }, 20000));

    // The false report can come only from a watch on the folder now at the path, since the file is
    // created there.
    writeFile(root + u"/new.md"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.contains(false); }, 20000));
}

INSTANTIATE_TEST_SUITE_P(Replacements, FolderWatcherRootReplacementTest, testing::ValuesIn(rootReplacements),
    [](const testing::TestParamInfo<RootReplacement>& info) { return std::string(info.param.name); });

TEST_F(FolderWatcherTest, WatchLimitReachedWhileWalkingFallsBackToSingleFolders)
{
    const QString root = makeFolder(u"root"_s);
    for (int index = 0; index < 5; ++index)
        makeFolder(u"root/folder %1"_s.arg(index));
    // The root and every folder above it take one watch each; two more leave the subfolders short.
    const int rootWatches = int(QDir::cleanPath(root).count(u'/')) + 1;
    // For a root at /tmp/x/root, three slashes give four watches: /, /tmp, /tmp/x and the root.
    // The limit is then 6, which leaves two for five subfolders.
    makeWatcher({root}, {100ms, rootWatches + 2});
    QSignalSpy fallback(watcher.get(), &FolderWatcher::fallbackStarted);
    ASSERT_TRUE(fallback.wait(20000));
    EXPECT_TRUE(watcher->isFallbackMode());
    EXPECT_EQ(watcher->watchedFolders(), QStringList {root});
}

TEST_F(FolderWatcherTest, ChangeThatReachedTheWatchLimitIsReportedWhenFallingBack)
{
    const QString root = makeFolder(u"root"_s);
    const int rootWatches = int(QDir::cleanPath(root).count(u'/')) + 1;
    // Batches are gathered for longer than the test runs: only the fall-back reports them.
    makeWatcher({root}, {10min, rootWatches + 1});
    // The walk must end within the limit first, so that the folders made below reach it and not
    // the walk.
    QSignalSpy watched(watcher.get(), &FolderWatcher::treesWatched);
    ASSERT_TRUE(watched.wait(20000));
    QSignalSpy fallback(watcher.get(), &FolderWatcher::fallbackStarted);

    // The first folder takes the one watch left and the second finds none, which starts the
    // fallback. Both creations end up in a single report.
    makeFolder(u"root/first"_s);
    makeFolder(u"root/second"_s);
    ASSERT_TRUE(fallback.wait(20000));
    EXPECT_EQ(reports, QList<bool> {false});
}

// The fallback mode, forced by a watch limit of 0.
class FolderWatcherFallbackTest : public FolderWatcherTest {
protected:
    void makeFallbackWatcher(const QStringList& roots)
    {
        makeWatcher(roots, {100ms, 0});
        ASSERT_TRUE(watcher->isFallbackMode());
    }
};

TEST_F(FolderWatcherFallbackTest, RootsAreWatchedAndReportAtOnce)
{
    makeFolder(u"root/sub"_s);
    makeFallbackWatcher({path(u"root"_s)});
    EXPECT_EQ(watcher->watchedFolders(), QStringList {path(u"root"_s)});

    writeFile(u"root/a.md"_s);
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(reports, QList<bool> {false});
    EXPECT_EQ(watcher->watchedFolders(), QStringList {path(u"root"_s)});

    // Asking twice for the same folder must leave one entry, as the list below shows.
    watcher->watch(path(u"root/sub"_s), true);
    watcher->watch(path(u"root/sub"_s), true);
    EXPECT_EQ(watcher->watchedFolders(), (QStringList {path(u"root"_s), path(u"root/sub"_s)}));
    ASSERT_TRUE(QDir(path(u"root/sub"_s)).removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->watchedFolders().size() == 1; }, 20000));
    // Losing a subfolder is a change inside the root, so no report so far may be true; only the
    // removal of the root below gives that.
    EXPECT_THAT(reports, testing::Each(false));

    ASSERT_TRUE(QDir(path(u"root"_s)).removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->watchedFolders().isEmpty(); }, 20000));
    EXPECT_TRUE(reports.last());
}

TEST_F(FolderWatcherFallbackTest, WatchesAtMostThirtyTwoFoldersAndNeverEvictsRoots)
{
    QStringList roots;
    // Padding to two digits, as in "root 07", makes the order by name the same as the order by
    // number.
    for (int index = 0; index < 40; ++index)
        roots.append(makeFolder(u"root %1"_s.arg(QString::number(index).rightJustified(2, u'0'))));
    const QString other = makeFolder(u"other"_s);
    makeFallbackWatcher(roots);
    EXPECT_EQ(watcher->watchedFolders(), roots.first(32));
    // All 32 places are held by roots, so there is nothing to evict and the folder is refused even
    // with true.
    watcher->watch(other, true);
    EXPECT_EQ(watcher->watchedFolders(), roots.first(32));
}

TEST_F(FolderWatcherFallbackTest, EvictsTheEarliestFolderThatIsNoRoot)
{
    const QString root = makeFolder(u"root"_s);
    QStringList folders;
    for (int index = 0; index < 32; ++index)
        folders.append(makeFolder(u"root/folder %1"_s.arg(index)));
    makeFallbackWatcher({root});
    // The root and 31 folders fill the 32 places exactly, so the next folder needs one to be given
    // up.
    for (const QString& folder : folders.first(31))
        watcher->watch(folder, true);
    ASSERT_EQ(watcher->watchedFolders().size(), 32);

    // With false a full list turns the folder away; with true it makes room. Folder 0 goes, so
    // folder 1 follows the root and folder 31 comes last.
    watcher->watch(folders.last(), false);
    EXPECT_FALSE(watcher->watchedFolders().contains(folders.last()));
    watcher->watch(folders.last(), true);
    EXPECT_EQ(watcher->watchedFolders().first(2), (QStringList {root, folders.at(1)}));
    EXPECT_EQ(watcher->watchedFolders().last(), folders.last());
    EXPECT_EQ(watcher->watchedFolders().size(), 32);
}

}
