/*
 * Checks what a held library folder accepts and how long it lasts. Construction starts access
 * through the bookmark functions, records the folder's device and inode, and throws for what is
 * not a plain local folder; destruction stops access that was started. The bookmark functions
 * count starts and stops in an object the tests also hold, so the balance can be read after the
 * access is gone.
 */
#include "LibraryTestSupport.h"

#include "Norvelia/Library/LibraryFolderAccess.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace LibraryTestSupport;

namespace {

class LibraryFolderAccessTest : public LibraryFixture { };

TEST_F(LibraryFolderAccessTest, KeepsTheFolderIdentityAndStopsWhenTheLastHolderLetsGo)
{
    const QString root = makeFolder(path(u"root"_s));
    // Read from the disk separately, to compare with the identity the access recorded.
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(root).constData(), &status), 0);

    auto access = std::make_shared<LibraryFolderAccess>(root, countingBookmarks(counts), probe);
    EXPECT_EQ(access->path(), root);
    EXPECT_EQ(access->device(), status.st_dev);
    EXPECT_EQ(access->inode(), status.st_ino);
    EXPECT_TRUE(access->didStart());
    EXPECT_EQ(counts->starts, 1);

    // A second holder, as a document would be: dropping the first leaves the stops at 0, and
    // dropping this one brings them to 1.
    std::shared_ptr<LibraryFolderAccess> document = access;
    access.reset();
    EXPECT_EQ(counts->stops, 0);
    document.reset();
    EXPECT_EQ(counts->stops, 1);
}

TEST_F(LibraryFolderAccessTest, AccessThatStartedNothingStopsNothing)
{
    LibraryBookmarks bookmarks = countingBookmarks(counts);
    // Only the start is replaced. The stop still counts, so a count of 0 proves that it was not
    // called.
    bookmarks.start = [](const QString&) { return false; };
    // The optional lets the test end the object's life with reset and look at the counts
    // afterwards.
    std::optional<LibraryFolderAccess> access(std::in_place, makeFolder(path(u"root"_s)), bookmarks, probe);
    EXPECT_FALSE(access->didStart());
    access.reset();
    EXPECT_EQ(counts->stops, 0);
}

TEST_F(LibraryFolderAccessTest, RefusesWhatIsNoPlainLocalFolderAndClosesWhatItStarted)
{
    const QString file = writeFile(path(u"file.md"_s));
    const QString folder = makeFolder(path(u"folder"_s));
    makeLink(folder, path(u"link"_s));
    // Makes a real, ordinary folder and has the probe report one changed value for it, so that
    // value alone can cause the refusal.
    const auto withValues = [this](const QString& name, auto change) {
        const QString marked = makeFolder(path(name));
        FileResourceValues values;
        change(values);
        probe->setFolder(marked, values);
        return marked;
    };
    // A missing folder keeps the system's own error, POSIX with ENOENT; the other rows report a
    // LibraryError.
    const struct {
        const char* name;
        QString path;
        QString domain;
        qint64 code;
    } cases[] = {
        {"a file", file, u"LibraryError"_s, qint64(LibraryError::Case::notFolder)},
        {"a symbolic link to a folder", path(u"link"_s), u"LibraryError"_s, qint64(LibraryError::Case::notFolder)},
        {"nothing there", path(u"missing"_s), u"POSIX"_s, ENOENT},
        {"a network volume", withValues(u"network"_s, [](auto& v) { v.isVolumeLocal = false; }), u"LibraryError"_s,
            qint64(LibraryError::Case::notLocal)},
        {"a mount trigger", withValues(u"trigger"_s, [](auto& v) { v.isMountTrigger = true; }), u"LibraryError"_s,
            qint64(LibraryError::Case::notLocal)},
        {"dataless", withValues(u"dataless"_s, [](auto& v) { v.isDataless = true; }), u"LibraryError"_s,
            qint64(LibraryError::Case::notLocal)},
        {"not downloaded", withValues(u"cloud"_s, [](auto& v) { v.isNotDownloaded = true; }), u"LibraryError"_s,
            qint64(LibraryError::Case::notLocal)},
        {"a package", withValues(u"package"_s, [](auto& v) { v.isPackage = true; }), u"LibraryError"_s,
            qint64(LibraryError::Case::notFolder)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const int stopsBefore = counts->stops;
        try {
            LibraryFolderAccess access(row.path, countingBookmarks(counts), probe);
            ADD_FAILURE() << "the folder was accepted";
        } catch (const Kestrine::Error& error) {
            EXPECT_EQ(error.domain(), row.domain);
            EXPECT_EQ(error.code(), row.code);
        }
        // A constructor that throws gets no destructor call, so it has to stop what it started by
        // itself, even for a path where nothing exists.
        EXPECT_EQ(counts->stops, stopsBefore + 1);
    }
}

TEST_F(LibraryFolderAccessTest, RefusesAFolderItCannotOpen)
{
    // Permissions do not hold back the superuser, so the folder below would open and the test
    // would fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser opens every folder";
    const QString locked = makeFolder(path(u"locked"_s));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    try {
        LibraryFolderAccess access(locked, countingBookmarks(counts), probe);
        ADD_FAILURE() << "the folder was accepted";
    } catch (const Kestrine::Error& error) {
        EXPECT_EQ(error.description(), LibraryError(LibraryError::Case::unavailable).description());
    }
    // Gives the owner access again, so that the folder can be listed and removed.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}
