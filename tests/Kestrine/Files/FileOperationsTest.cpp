/*
 * Checks, on real files in temporary folders, how owner-only folders are made, how symbolic links
 * are followed to a file, and how a regular file is read together with a stamp of it. The tests
 * set up files, links, modes and owners with Qt and direct system calls, then compare the outcome,
 * or the error that was thrown, with what the row or test expects. Two tests hand items to another
 * user, which takes the superuser, and skip themselves for anyone else. Small helpers turn modes
 * and errors into plain numbers, so that a failure shows the value that came back.
 */
#include "Kestrine/Files/FileOperations.h"
#include "Kestrine/Foundation/Error.h"

#include "KestrinePrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

// Uses lstat, so a link would report its own mode and not its target's. The mask drops the file
// type and keeps the permission bits along with the set-ID and sticky bits. A path that cannot be
// examined gives 0, which differs from the 0700 the tests expect, so a missing folder fails the
// comparison.
mode_t modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Opening for writing is enough to create the file; the destructor closes it.
void writeEmptyFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// The errno of the POSIX error that making the folder throws; 0 when it succeeds.
int errorOfMakingFolder(const QString& path)
{
    try {
        FileOperations::makeOwnerOnlyFolder(path);
    } catch (const Error& error) {
        // -1 stands for an Error of another domain. It equals no errno, so such an error cannot
        // pass for an expected one.
        return error.domain() == u"POSIX"_s ? int(error.code()) : -1;
    }
    return 0;
}

class OwnerOnlyFolderTest : public testing::Test {
protected:
    QString pathOf(const QString& name) const { return root.path() + u'/' + name; }
    bool makeFolder(const QString& name, mode_t mode) const
    {
        const QByteArray path = QFile::encodeName(pathOf(name));
        // mkdir takes the umask out of the mode it is given: with a umask of 022, 0777 would
        // become 0755. The chmod afterwards sets the exact mode.
        return ::mkdir(path.constData(), mode) == 0 && ::chmod(path.constData(), mode) == 0;
    }

    // The fixture is built anew for each test, so names made in one test cannot collide with those
    // of another; the folder is deleted with its contents at the end.
    QTemporaryDir root;
};

TEST_F(OwnerOnlyFolderTest, MakesTheFolderAndItsMissingParentsOwnerOnly)
{
    // With a umask of 0 nothing is masked out, so a result of 0700 has to come from the code under
    // test. The umask belongs to the whole process and is therefore put back before anything is
    // checked.
    const mode_t previousUmask = ::umask(0);
    // Neither a nor a/b exists yet, and the trailing slash must not keep Norvelia from being made
    // as the last folder.
    const int error = errorOfMakingFolder(pathOf(u"a/b/Norvelia/"_s));
    ::umask(previousUmask);

    EXPECT_EQ(error, 0);
    for (const QString& folder : {u"a"_s, u"a/b"_s, u"a/b/Norvelia"_s})
        EXPECT_EQ(modeOf(pathOf(folder)), mode_t(0700)) << folder.toStdString();
}

TEST_F(OwnerOnlyFolderTest, TightensTheModeOfAnExistingFolderOfItsOwn)
{
    ASSERT_TRUE(makeFolder(u"loose"_s, 0777));

    // The folder already exists, which is no error when it belongs to the user; the group and
    // other bits of 0777 have to go.
    EXPECT_EQ(errorOfMakingFolder(pathOf(u"loose"_s)), 0);
    EXPECT_EQ(modeOf(pathOf(u"loose"_s)), mode_t(0700));
}

TEST_F(OwnerOnlyFolderTest, RefusesWhatIsNotAFolderOfItsOwn)
{
    struct Impostor {
        const char* label;
        // Puts the impostor below the folder and answers the path to make.
        std::function<QString(const QString& folder)> make;
        int expectedError;
    };
    const std::vector<Impostor> impostors {
        {"a symbolic link to a folder",
            [](const QString& folder) {
                // The link leads to a folder that exists, so the refusal concerns the link itself
                // and not a missing target. ELOOP tells this row apart from the ENOTDIR of the
                // other two.
                QDir().mkpath(folder + u"/real"_s);
                QFile::link(folder + u"/real"_s, folder + u"/link"_s);
                return folder + u"/link"_s;
            },
            ELOOP},
        {"a file",
            [](const QString& folder) {
                writeEmptyFile(folder + u"/file"_s);
                return folder + u"/file"_s;
            },
            ENOTDIR},
        {"a folder below a file",
            [](const QString& folder) {
                // Here the file stands where a parent folder is needed, so the walk to the last
                // name already fails.
                writeEmptyFile(folder + u"/file"_s);
                return folder + u"/file/Norvelia"_s;
            },
            ENOTDIR},
    };
    for (const Impostor& impostor : impostors) {
        SCOPED_TRACE(impostor.label);
        // A fresh folder per row, since two of the rows create an item called "file".
        QTemporaryDir folder;
        EXPECT_EQ(errorOfMakingFolder(impostor.make(folder.path())), impostor.expectedError);
    }
}

TEST_F(OwnerOnlyFolderTest, RefusesAnotherUsersFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a folder to another user";
    // 0700 is already the mode the call wants, which leaves the owner as the one thing wrong with
    // this folder.
    ASSERT_TRUE(makeFolder(u"theirs"_s, 0700));
    ASSERT_EQ(::chown(QFile::encodeName(pathOf(u"theirs"_s)).constData(), 65534, 65534), 0);

    EXPECT_EQ(errorOfMakingFolder(pathOf(u"theirs"_s)), EPERM);
}

TEST(LinkedFile, FollowsAChainOfLinksToTheFirstItemThatIsNoLink)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(u"剧本"_s));
    writeEmptyFile(folder.filePath(u"剧本/第一集.md"_s));
    // The target is stored as given, so a relative one stays relative, and symlink does not ask
    // whether it exists, which lets the dangling and circular links be made. An ASSERT in a lambda
    // leaves the lambda alone; the test itself would go on.
    const auto link = [&](const char* target, const QString& name) {
        ASSERT_EQ(::symlink(target, QFile::encodeName(folder.filePath(name)).constData()), 0);
    };
    // Relative links are taken from the folder of the link that holds them.
    link("第一集.md", u"剧本/同目录.md"_s);
    // Two steps: 外层.md leads to 剧本/同目录.md, whose target 第一集.md is looked up in 剧本 and gives
    // 剧本/第一集.md. Looked up from the top folder it would not be found.
    link("剧本/同目录.md", u"外层.md"_s);
    link(QFile::encodeName(folder.filePath(u"剧本/第一集.md"_s)).constData(), u"绝对.md"_s);
    link("剧本/不存在.md", u"悬空.md"_s);
    link("圈乙.md", u"圈甲.md"_s);
    link("圈甲.md", u"圈乙.md"_s);

    struct LinkCase {
        const char* label;
        QString path;
        // No value means that the path leads to no file, whether it dangles, runs in a circle or
        // does not exist.
        std::optional<QString> expected;
    };
    const QString target = folder.filePath(u"剧本/第一集.md"_s);
    const std::vector<LinkCase> cases {
        {"a file that is no link", target, target},
        {"a chain of relative links", folder.filePath(u"外层.md"_s), target},
        {"an absolute link", folder.filePath(u"绝对.md"_s), target},
        {"a link to nothing", folder.filePath(u"悬空.md"_s), std::nullopt},
        {"links in a circle", folder.filePath(u"圈甲.md"_s), std::nullopt},
        {"nothing at the path", folder.filePath(u"没有.md"_s), std::nullopt},
    };
    for (const LinkCase& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        const std::optional<QString> file = FileOperations::linkedFile(testCase.path);
        EXPECT_EQ(file.has_value(), testCase.expected.has_value());
        // The paths are compared when both are there; the line above has already reported a
        // mismatch in presence, and reading an empty optional would be undefined.
        if (file && testCase.expected) {
            EXPECT_EQ(QDir::cleanPath(*file), QDir::cleanPath(*testCase.expected));
        }
    }
}

// What the kernel's protected_symlinks rule allows, applied by the program whatever the switch says: in a
// folder that is sticky and that others may write, a link is followed only when it is the user's (here the
// superuser's) or the folder owner's; a link on the way to the file counts as much as one at its end.
TEST(LinkedFile, FollowsALinkInASharedFolderOnlyWhenItIsTheUsersOrTheFolderOwners)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a link to another user";
    constexpr uid_t anotherUser = 65534;
    QTemporaryDir root;
    const QString file = root.filePath(u"作者/重要.md"_s);
    ASSERT_TRUE(QDir(root.path()).mkpath(u"作者"_s));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write("重要的文字");
    written.close();
    const auto makeFolder = [&](const QString& name, mode_t mode, uid_t owner) {
        const QByteArray path = QFile::encodeName(root.filePath(name));
        // The folder starts at 0700 and gets its real mode last, by chmod, because mkdir would
        // apply the umask to a mode such as 01777.
        ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
        ASSERT_EQ(::chown(path.constData(), owner, owner), 0);
        ASSERT_EQ(::chmod(path.constData(), mode), 0);
    };
    const auto link = [&](const QString& target, const QString& name, uid_t owner) {
        const QByteArray path = QFile::encodeName(root.filePath(name));
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), path.constData()), 0);
        // lchown changes the owner of the link itself. chown would follow the link and give away
        // the file behind it.
        ASSERT_EQ(::lchown(path.constData(), owner, owner), 0);
    };
    // 01777 is sticky and open to writing by others, the combination in which a link's owner
    // matters. 0777 lacks the sticky bit and 01755 lacks the write permission for others, so in
    // those two another user's link is followed.
    makeFolder(u"共享"_s, 01777, 0);
    makeFolder(u"他人的共享"_s, 01777, anotherUser);
    makeFolder(u"不粘滞"_s, 0777, 0);
    makeFolder(u"只有主人可写"_s, 01755, 0);
    link(file, u"共享/他人.md"_s, anotherUser);
    link(file, u"共享/作者的.md"_s, 0);
    link(file, u"他人的共享/主人的.md"_s, anotherUser);
    link(file, u"不粘滞/他人.md"_s, anotherUser);
    link(file, u"只有主人可写/他人.md"_s, anotherUser);
    // The first step is the user's own link in a folder that is not shared; the second is another
    // user's link in the shared one. Checking the first link alone would let this through.
    link(root.filePath(u"共享/他人.md"_s), u"作者/转一道.md"_s, 0);
    link(root.filePath(u"作者"_s), u"共享/他人的文件夹"_s, anotherUser);

    struct LinkCase {
        const char* label;
        QString path;
        bool isFollowed;
    };
    const std::vector<LinkCase> cases {
        {"another user's link in a shared folder", u"共享/他人.md"_s, false},
        {"the user's link in a shared folder", u"共享/作者的.md"_s, true},
        {"the folder owner's link in a shared folder", u"他人的共享/主人的.md"_s, true},
        {"another user's link in a folder that is not sticky", u"不粘滞/他人.md"_s, true},
        {"another user's link in a sticky folder only its owner may write", u"只有主人可写/他人.md"_s, true},
        {"the user's link to another user's link in a shared folder", u"作者/转一道.md"_s, false},
        {"another user's link to a folder in a shared folder", u"共享/他人的文件夹/重要.md"_s, false},
    };
    for (const LinkCase& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        const QString path = root.filePath(testCase.path);
        if (testCase.isFollowed) {
            EXPECT_EQ(FileOperations::linkedFile(path), file);
            EXPECT_EQ(FileOperations::readRegularFile(path).bytes, QByteArray("重要的文字"));
            continue;
        }
        // Both functions are tried separately, so that neither follows a link the other refuses.
        // ADD_FAILURE records the failure without leaving the loop.
        for (const std::function<void()>& follow : std::initializer_list<std::function<void()>> {
                 [&] { FileOperations::linkedFile(path); }, [&] { FileOperations::readRegularFile(path); }}) {
            try {
                follow();
                ADD_FAILURE() << "the link was followed";
            } catch (const Error& error) {
                EXPECT_EQ(error.description(), u"这是其他用户放在共享文件夹里的链接，为安全起见没有跟随它"_s);
            }
        }
    }
}

TEST(ReadRegularFile, NotesWhetherThePathIsALinkToTheFileRead)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"第一集.md"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("甲");
    // Closed before the reads below, since QFile may still hold written bytes in its buffer.
    file.close();
    ASSERT_TRUE(QFile::link(path, folder.filePath(u"链接.md"_s)));

    const FileOperations::RegularFile direct = FileOperations::readRegularFile(path);
    const FileOperations::RegularFile linked = FileOperations::readRegularFile(folder.filePath(u"链接.md"_s));

    EXPECT_EQ(direct.bytes, QByteArray("甲"));
    EXPECT_EQ(direct.reached.linkedFile, std::nullopt);
    EXPECT_EQ(linked.bytes, QByteArray("甲"));
    EXPECT_EQ(linked.reached.linkedFile, path);
    // The stamp belongs to the file that was read and not to the link, so both routes give the
    // same one, equal to a stamp taken from the path alone.
    EXPECT_EQ(linked.reached.stamp, direct.reached.stamp);
    EXPECT_EQ(FileStamp::ofPath(path), direct.reached.stamp);
}

}
