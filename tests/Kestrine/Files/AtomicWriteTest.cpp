/*
 * Exercises replacing and rewriting files on a real file system: each case builds a fresh
 * temporary folder, arranges links, modes or obstacles, runs a write and compares what is on disk.
 * Listing the folder afterwards reveals a temporary that was left behind, so the listing helper
 * must show hidden names. Writes go either through replaceFile in one call or through the stages
 * of constructing an AtomicWrite, writeTemporary and renameOverTarget, where destruction before
 * the rename discards the temporary. The umask is shared by the whole process, so cases that
 * change it put it back straight after the write.
 */
#include "Kestrine/Files/AtomicWrite.h"
#include "Kestrine/Files/InPlaceWrite.h"
#include "Kestrine/Foundation/Error.h"

#include "KestrinePrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

// The leading dot makes temporaries hidden and sorts them before the Chinese names, which some
// cases rely on.
const AtomicWrite::Options likeASave {.temporaryPrefix = u".save-"_s};

// Uses lstat, so a link reports its own mode rather than its target's. The mask drops the file
// type and keeps the permission, setuid, setgid and sticky bits. Failure gives 0, which no case
// expects, so a missing file cannot pass.
mode_t modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A failed ASSERT returns from this helper, not from the calling test, which carries on with the
// failure recorded. The file closes on return, so the bytes are visible to the caller's next step.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// A file that cannot be opened reads as empty, the same as an empty file. Cases therefore compare
// against non-empty text.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry of the folder, hidden ones included.
QStringList entriesOf(const QString& folder)
{
    // QDir::System is needed for FIFOs and links to nothing, which Qt otherwise leaves out.
    // Sorting by name lets whole lists be compared.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name);
}

TEST(AtomicWrite, GivesTheFileTheModeOfTheFileItReplacesOrTheAskedOne)
{
    // Without existingMode there is no file at the path beforehand; without askedMode the
    // permissions option stays unset.
    struct ModeCase {
        const char* label;
        std::optional<mode_t> existingMode;
        std::optional<mode_t> askedMode;
        mode_t umask;
        mode_t expectedMode;
    };
    // A new file gets 0666 less the umask: 022 gives 0644 and 077 gives 0600. An inherited mode
    // ignores the umask, so 0444 stays 0444 under 077. An asked mode wins over both, so 0600
    // replaces 0644.
    const std::vector<ModeCase> cases {
        {"replaced file, group-readable", 0640, std::nullopt, 022, 0640},
        {"replaced file, read-only, tight umask", 0444, std::nullopt, 077, 0444},
        {"new file, usual umask", std::nullopt, std::nullopt, 022, 0644},
        {"new file, tight umask", std::nullopt, std::nullopt, 077, 0600},
        {"asked mode over a replaced file", 0644, 0600, 0, 0600},
    };
    for (const ModeCase& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"第一集.md"_s);
        if (testCase.existingMode) {
            writeBytes(path, "旧");
            // The mode is set after writing, because a file that is already 0444 could not
            // normally be opened for writing and a creation mode would be cut by the umask.
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), *testCase.existingMode), 0);
        }
        AtomicWrite::Options options = likeASave;
        options.permissions = testCase.askedMode;

        // Set after the folder and old file exist, so it affects the write alone.
        const mode_t previousUmask = ::umask(testCase.umask);
        const FileStamp stamp = AtomicWrite::replaceFile(path, "新的正文", options);
        ::umask(previousUmask);

        EXPECT_EQ(readBytes(path), QByteArray("新的正文"));
        EXPECT_EQ(modeOf(path), testCase.expectedMode);
        // The returned stamp must describe the file now at the name, so a caller can later compare
        // it with a fresh one.
        EXPECT_EQ(FileStamp::ofPath(path), stamp);
        EXPECT_EQ(entriesOf(folder.path()), QStringList {u"第一集.md"_s});
    }
}

// A link at the target's name is replaced by the new file, whatever it leads to: nothing is written through
// it, a link to nothing never has its target made, and what it leads to lends the new file nothing.
TEST(AtomicWrite, ReplacesALinkAtTheTargetsNameAndNeverWritesThroughIt)
{
    struct LinkCase {
        const char* label;
        // What the link at "第一集.md" names, relative to the folder.
        const char* linkTarget;
        // Whether "剧本/原稿.md" exists, read-only.
        bool hasReadOnlyFile;
    };
    // In the third row the link leads to "中间.md", which leads on to "剧本/原稿.md". In the fourth the
    // link names itself, so following it can never reach a file.
    const std::vector<LinkCase> cases {
        {"a link to a read-only file", "剧本/原稿.md", true},
        {"a link to nothing", "剧本/不存在.md", false},
        {"a link to a link", "中间.md", true},
        {"a link in a circle", "第一集.md", false},
    };
    for (const LinkCase& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        QTemporaryDir folder;
        ASSERT_TRUE(QDir(folder.path()).mkpath(u"剧本"_s));
        const QString original = folder.filePath(u"剧本/原稿.md"_s);
        if (testCase.hasReadOnlyFile) {
            writeBytes(original, "旧");
            ASSERT_EQ(::chmod(QFile::encodeName(original).constData(), 0444), 0);
        }
        // This link is made in each case, even where its target is missing: symlink does not check
        // the target. The relative target is resolved from the folder that holds the link.
        ASSERT_EQ(::symlink("剧本/原稿.md", QFile::encodeName(folder.filePath(u"中间.md"_s)).constData()), 0);
        const QString path = folder.filePath(u"第一集.md"_s);
        ASSERT_EQ(::symlink(testCase.linkTarget, QFile::encodeName(path).constData()), 0);

        const mode_t previousUmask = ::umask(022);
        // Even with keepsReadOnlyTarget set, a read-only file behind the link must not stop the
        // write, because the name itself holds a link.
        const FileStamp stamp = AtomicWrite::replaceFile(
            path, "新", {.temporaryPrefix = u".save-"_s, .keepsReadOnlyTarget = true});
        ::umask(previousUmask);

        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(readBytes(path), QByteArray("新"));
        // This is 0666 less 022, as for a new file, and not the 0444 of the file behind the link.
        EXPECT_EQ(modeOf(path), mode_t(0644));
        EXPECT_EQ(FileStamp::ofPath(path), stamp);
        EXPECT_EQ(entriesOf(folder.filePath(u"剧本"_s)),
            testCase.hasReadOnlyFile ? QStringList {u"原稿.md"_s} : QStringList {});
        if (testCase.hasReadOnlyFile) {
            EXPECT_EQ(readBytes(original), QByteArray("旧"));
        }
    }
}

// A save that holds its folder open writes in that folder, even when another program moved it away and
// put a link to another folder at its path.
TEST(AtomicWrite, WritesInTheOpenFolderWhateverHappensToItsPath)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(u"剧本"_s));
    ASSERT_TRUE(QDir(folder.path()).mkpath(u"别处"_s));
    writeBytes(folder.filePath(u"剧本/第一集.md"_s), "旧");
    writeBytes(folder.filePath(u"别处/第一集.md"_s), "别处的文字");
    // The descriptor refers to the directory itself, so it stays valid when the directory is
    // renamed below.
    const int scripts = ::open(QFile::encodeName(folder.filePath(u"剧本"_s)).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(scripts, 0);
    ASSERT_TRUE(QDir(folder.path()).rename(u"剧本"_s, u"搬走的剧本"_s));
    // The old path now leads to a folder with a file of the same name, so a write that resolved
    // the path again would overwrite that file and be noticed.
    ASSERT_TRUE(QFile::link(folder.filePath(u"别处"_s), folder.filePath(u"剧本"_s)));

    const FileStamp stamp = AtomicWrite::replaceFile(scripts, u"第一集.md"_s, "新", likeASave);
    ::close(scripts);

    EXPECT_EQ(readBytes(folder.filePath(u"搬走的剧本/第一集.md"_s)), QByteArray("新"));
    EXPECT_EQ(FileStamp::ofPath(folder.filePath(u"搬走的剧本/第一集.md"_s)), stamp);
    EXPECT_EQ(readBytes(folder.filePath(u"别处/第一集.md"_s)), QByteArray("别处的文字"));
    EXPECT_EQ(entriesOf(folder.filePath(u"别处"_s)), QStringList {u"第一集.md"_s});
}

TEST(AtomicWrite, AFailureLeavesTheOldFileAndNoTemporary)
{
    struct Obstacle {
        const char* label;
        // Puts the obstacle in the folder and answers the path to write.
        std::function<QString(const QString& folder)> setUp;
        int expectedError;
    };
    // The first obstacle fails because a regular file cannot be renamed over a directory. The
    // second fails because a temporary cannot be created in a folder that does not exist.
    const std::vector<Obstacle> obstacles {
        {"a folder holds the file's name",
            [](const QString& folder) {
                QDir(folder).mkpath(u"第一集.md/场景"_s);
                return folder + u"/第一集.md"_s;
            },
            EISDIR},
        {"the file's folder is gone",
            [](const QString& folder) { return folder + u"/不存在/第一集.md"_s; }, ENOENT},
    };
    for (const Obstacle& obstacle : obstacles) {
        SCOPED_TRACE(obstacle.label);
        QTemporaryDir folder;
        writeBytes(folder.filePath(u"其他.md"_s), "旧");
        const QString path = obstacle.setUp(folder.path());
        // Taken after setUp, which may itself add entries.
        const QStringList entriesBefore = entriesOf(folder.path());

        try {
            AtomicWrite::replaceFile(path, "新", likeASave);
            ADD_FAILURE() << "the write did not fail";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), u"POSIX"_s);
            EXPECT_EQ(error.code(), obstacle.expectedError);
        }
        EXPECT_EQ(entriesOf(folder.path()), entriesBefore);
        EXPECT_EQ(readBytes(folder.filePath(u"其他.md"_s)), QByteArray("旧"));
    }
}

TEST(AtomicWrite, AnUnrenamedWriteRemovesItsTemporary)
{
    QTemporaryDir folder;
    writeBytes(folder.filePath(u"第一集.md"_s), "旧");
    {
        // The inner block ends the object's life before renameOverTarget is called, so its
        // destructor has to remove the temporary.
        AtomicWrite write(folder.filePath(u"第一集.md"_s), likeASave);
        write.writeTemporary("新");
        ASSERT_EQ(entriesOf(folder.path()).size(), 2);
        EXPECT_TRUE(entriesOf(folder.path()).first().startsWith(u".save-"_s));
    }
    EXPECT_EQ(entriesOf(folder.path()), QStringList {u"第一集.md"_s});
    EXPECT_EQ(readBytes(folder.filePath(u"第一集.md"_s)), QByteArray("旧"));
}

// What writers killed part-way left goes. A temporary still being written stays, and so does everything that is
// not a regular file named as a temporary of the prefix; a link of such a name is never followed.
TEST(AtomicWrite, LeftoverTemporariesGoWhileEverythingElseStays)
{
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    // A leftover is the prefix plus exactly six ASCII letters or digits. The near misses below
    // have five or seven characters, a hyphen, no leading dot, another prefix or Chinese
    // characters.
    const QStringList leftovers {u".save-Ab3dE9"_s, u".save-zz0099"_s};
    const QStringList otherFiles {u"第一集.md"_s, u".save-Ab3dE"_s, u".save-Ab3dE90"_s, u".save-Ab3d-9"_s,
        u"save-Ab3dE9"_s, u".part-Ab3dE9"_s, u".save-第一集"_s};
    for (const QString& name : leftovers + otherFiles)
        writeBytes(folder.filePath(name), "旧");
    writeBytes(elsewhere.filePath(u".save-OutSid"_s), "别处");
    // The link, folder and FIFO have six matching characters after the prefix, so their kind alone
    // must save them.
    ASSERT_TRUE(QFile::link(elsewhere.filePath(u".save-OutSid"_s), folder.filePath(u".save-Link01"_s)));
    ASSERT_TRUE(QDir(folder.path()).mkdir(u".save-Fold01"_s));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(u".save-Fifo01"_s)).constData(), 0600), 0);
    // The lock marks this temporary as still in use, although its name matches the prefix.
    AtomicWrite live(folder.filePath(u"第二集.md"_s), {.temporaryPrefix = u".save-"_s, .locksTemporary = true});
    live.writeTemporary("新");
    // Built from the real listing, because the live temporary's name is not known beforehand.
    QStringList expected = entriesOf(folder.path());
    for (const QString& name : leftovers)
        expected.removeOne(name);
    const int descriptor = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(descriptor, 0);

    AtomicWrite::removeLeftoverTemporaries(descriptor, u".save-"_s);
    ::close(descriptor);

    EXPECT_EQ(entriesOf(folder.path()), expected);
    EXPECT_EQ(readBytes(elsewhere.filePath(u".save-OutSid"_s)), QByteArray("别处"));
    // The rename needs the temporary to have survived the removal with its content intact.
    live.renameOverTarget();
    EXPECT_EQ(readBytes(folder.filePath(u"第二集.md"_s)), QByteArray("新"));
}

// Another program put a new file at the name after the caller examined the old one: the write, and the
// recovery copy before it, would be for a file that is no longer there.
TEST(InPlaceWrite, RefusesAFileThatIsNoLongerTheOneExamined)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(u"第一集.md"_s);
    writeBytes(path, "旧");
    struct stat examined {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &examined), 0);
    // Both files exist at once, so they have different inodes. Deleting and recreating the file
    // could reuse the inode number and hide the change.
    const QString other = folder.filePath(u"别处.tmp"_s);
    writeBytes(other, "另一个程序写的");
    ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    const int descriptor = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(descriptor, 0);
    bool isCopied = false;

    try {
        // The callback stands for the recovery copy. The identity check must come before it, so
        // the flag has to stay false.
        InPlaceWrite::rewriteFile(descriptor, u"第一集.md"_s, examined, "新", [&] { isCopied = true; });
        ADD_FAILURE() << "the write did not fail";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), ESTALE);
    }
    ::close(descriptor);

    EXPECT_FALSE(isCopied);
    EXPECT_EQ(readBytes(path), QByteArray("另一个程序写的"));
}

}
