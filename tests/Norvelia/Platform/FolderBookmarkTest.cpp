/*
 * Checks that a folder bookmark, made of a path, a device and an inode, still leads to its folder
 * after changes on disk. Tests that touch folders build them in a temporary directory, create a
 * bookmark, rearrange the folders and then resolve it. The result is a path with a stale flag, or
 * nothing. The last test checks the stored form without touching the disk.
 */
#include "Norvelia/Platform/FolderBookmark.h"

#include "Kestrine/Foundation/Error.h"
#include "TestEnvironment.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

class FolderBookmarkTest : public testing::Test {
protected:
    QString path(const QString& name) const { return folder.filePath(name); }

    // ASSERT_TRUE leaves by a plain return, so this helper must return void. A failure there ends
    // the helper but not the test that called it.
    static void expectResolution(const FolderBookmark& bookmark, const QString& path, bool isStale)
    {
        const std::optional<FolderBookmark::Resolution> resolution = bookmark.resolve();
        ASSERT_TRUE(resolution);
        EXPECT_EQ(resolution->path, path);
        EXPECT_EQ(resolution->isStale, isStale);
    }

    QTemporaryDir folder {TestEnvironment::homePath() + u"/bookmarks-XXXXXX"_s};
};

TEST_F(FolderBookmarkTest, RecordsTheRealPathAndFindsTheSameFolderThere)
{
    ASSERT_TRUE(QDir().mkpath(path(u"scripts"_s)));
    ASSERT_TRUE(QFile::link(path(u"scripts"_s), path(u"link"_s)));

    // The path goes through a symbolic link and ends in a dot, so cleaning the text alone would
    // not give the expected path; the link has to be followed too.
    const FolderBookmark bookmark = FolderBookmark::create(path(u"link/."_s));
    EXPECT_EQ(bookmark.path, QDir(path(u"scripts"_s)).canonicalPath());
    expectResolution(bookmark, bookmark.path, false);
}

TEST_F(FolderBookmarkTest, AnotherFolderAtThePathIsStale)
{
    ASSERT_TRUE(QDir().mkpath(path(u"scripts"_s)));
    const FolderBookmark bookmark = FolderBookmark::create(path(u"scripts"_s));
    // The old folder stays elsewhere, so the new one cannot reuse its inode.
    ASSERT_TRUE(QDir().rename(path(u"scripts"_s), path(u"elsewhere"_s)));
    ASSERT_TRUE(QDir().mkpath(path(u"scripts"_s)));
    // The path still leads to a folder, so it is returned, but the inode differs from the recorded
    // one and that makes it stale.
    expectResolution(bookmark, bookmark.path, true);
}

TEST_F(FolderBookmarkTest, FindsTheFolderRenamedInPlace)
{
    ASSERT_TRUE(QDir().mkpath(path(u"scripts"_s)));
    // A sibling that must not be picked: the renamed folder has to be told apart by its identity,
    // not by being in the same parent.
    ASSERT_TRUE(QDir().mkpath(path(u"other"_s)));
    const FolderBookmark bookmark = FolderBookmark::create(path(u"scripts"_s));
    ASSERT_TRUE(QDir().rename(path(u"scripts"_s), path(u"剧本"_s)));
    expectResolution(bookmark, QDir(path(u"剧本"_s)).canonicalPath(), true);
}

TEST_F(FolderBookmarkTest, FolderMovedAwayOrDeletedIsNotFound)
{
    ASSERT_TRUE(QDir().mkpath(path(u"scripts"_s)));
    ASSERT_TRUE(QDir().mkpath(path(u"archive"_s)));
    const FolderBookmark moved = FolderBookmark::create(path(u"scripts"_s));
    // The folder keeps its inode but now has another parent. A rename within the parent is
    // followed, a move into a sibling is not.
    ASSERT_TRUE(QDir().rename(path(u"scripts"_s), path(u"archive/scripts"_s)));
    EXPECT_FALSE(moved.resolve());

    const FolderBookmark deleted = FolderBookmark::create(path(u"archive"_s));
    ASSERT_TRUE(QDir(path(u"archive"_s)).removeRecursively());
    EXPECT_FALSE(deleted.resolve());
}

TEST_F(FolderBookmarkTest, CreatingForAMissingFolderThrowsThePosixError)
{
    try {
        FolderBookmark::create(path(u"missing"_s));
        FAIL() << "expected an error";
    } catch (const Kestrine::Error& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
}

TEST_F(FolderBookmarkTest, StoredBytesRoundTripAndOthersDoNotDecode)
{
    // The inode is above 2^63 and would lose digits as a JSON number read into a double, so the
    // round trip shows that all 64 bits survive.
    const FolderBookmark bookmark {u"/home/作者/剧本"_s, 2049, 18446744073709551557ULL};
    const std::optional<FolderBookmark> decoded = FolderBookmark::decoded(bookmark.encoded());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->path, bookmark.path);
    EXPECT_EQ(decoded->device, bookmark.device);
    EXPECT_EQ(decoded->inode, bookmark.inode);

    // The last three rows are valid JSON yet refused: one lacks the inode, one has an empty path,
    // and one holds numbers where strings are required.
    for (const QByteArray& data : {QByteArray(), QByteArray("not json"), QByteArray(R"({"path":"/x","device":"1"})"),
             QByteArray(R"({"path":"","device":"1","inode":"2"})"), QByteArray(R"({"path":"/x","device":1,"inode":2})")}) {
        SCOPED_TRACE(data.toStdString());
        EXPECT_FALSE(FolderBookmark::decoded(data));
    }
}

}
