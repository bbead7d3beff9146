#include "Kestrine/Files/AtomicWrite.h"
#include "Kestrine/Foundation/Error.h"

#include "KestrinePrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

const AtomicWrite::Options likeASave {.temporaryPrefix = u".save-"_s, .followsSymbolicLinks = true};

mode_t modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry of the folder, hidden ones included.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name);
}

TEST(AtomicWrite, GivesTheFileTheModeOfTheFileItReplacesOrTheAskedOne)
{
    struct ModeCase {
        const char* label;
        std::optional<mode_t> existingMode;
        std::optional<mode_t> askedMode;
        mode_t umask;
        mode_t expectedMode;
    };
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
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), *testCase.existingMode), 0);
        }
        AtomicWrite::Options options = likeASave;
        options.permissions = testCase.askedMode;

        const mode_t previousUmask = ::umask(testCase.umask);
        const FileStamp stamp = AtomicWrite::replaceFile(path, "新的正文", options);
        ::umask(previousUmask);

        EXPECT_EQ(readBytes(path), QByteArray("新的正文"));
        EXPECT_EQ(modeOf(path), testCase.expectedMode);
        EXPECT_EQ(FileStamp::ofPath(path), stamp);
        EXPECT_EQ(entriesOf(folder.path()), QStringList {u"第一集.md"_s});
    }
}

TEST(AtomicWrite, WritesThroughSymbolicLinksToTheirTarget)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(u"剧本"_s));
    const QString target = folder.filePath(u"剧本/第一集.md"_s);
    writeBytes(target, "旧");
    // A relative link to a relative link, as a synced folder or a second checkout may hold.
    ASSERT_EQ(::symlink("剧本/第一集.md", QFile::encodeName(folder.filePath(u"inner.md"_s)).constData()), 0);
    ASSERT_EQ(::symlink("inner.md", QFile::encodeName(folder.filePath(u"outer.md"_s)).constData()), 0);
    ASSERT_EQ(::symlink("不存在.md", QFile::encodeName(folder.filePath(u"dangling.md"_s)).constData()), 0);

    const FileStamp stamp = AtomicWrite::replaceFile(folder.filePath(u"outer.md"_s), "新", likeASave);
    AtomicWrite::replaceFile(folder.filePath(u"dangling.md"_s), "新文件", likeASave);

    EXPECT_EQ(readBytes(target), QByteArray("新"));
    EXPECT_EQ(FileStamp::ofPath(folder.filePath(u"outer.md"_s)), stamp);
    EXPECT_EQ(QFileInfo(folder.filePath(u"outer.md"_s)).symLinkTarget(), folder.filePath(u"inner.md"_s));
    EXPECT_EQ(QFileInfo(folder.filePath(u"inner.md"_s)).symLinkTarget(), target);
    EXPECT_TRUE(QFileInfo(folder.filePath(u"dangling.md"_s)).isSymLink());
    EXPECT_EQ(readBytes(folder.filePath(u"不存在.md"_s)), QByteArray("新文件"));
    EXPECT_EQ(entriesOf(folder.filePath(u"剧本"_s)), QStringList {u"第一集.md"_s});
}

TEST(AtomicWrite, ALinkIsReplacedWhenNotFollowed)
{
    QTemporaryDir folder;
    writeBytes(folder.filePath(u"target.json"_s), "旧");
    ASSERT_TRUE(QFile::link(folder.filePath(u"target.json"_s), folder.filePath(u"copy.json"_s)));

    AtomicWrite::replaceFile(folder.filePath(u"copy.json"_s), "新", {.temporaryPrefix = u".part-"_s});

    EXPECT_FALSE(QFileInfo(folder.filePath(u"copy.json"_s)).isSymLink());
    EXPECT_EQ(readBytes(folder.filePath(u"copy.json"_s)), QByteArray("新"));
    EXPECT_EQ(readBytes(folder.filePath(u"target.json"_s)), QByteArray("旧"));
}

TEST(AtomicWrite, AFailureLeavesTheOldFileAndNoTemporary)
{
    struct Obstacle {
        const char* label;
        // Puts the obstacle in the folder and answers the path to write.
        std::function<QString(const QString& folder)> setUp;
        int expectedError;
    };
    const std::vector<Obstacle> obstacles {
        {"a folder holds the file's name",
            [](const QString& folder) {
                QDir(folder).mkpath(u"第一集.md/场景"_s);
                return folder + u"/第一集.md"_s;
            },
            EISDIR},
        {"the file's folder is gone",
            [](const QString& folder) { return folder + u"/不存在/第一集.md"_s; }, ENOENT},
        {"a link leads in a circle",
            [](const QString& folder) {
                QFile::link(folder + u"/b.md"_s, folder + u"/a.md"_s);
                QFile::link(folder + u"/a.md"_s, folder + u"/b.md"_s);
                return folder + u"/a.md"_s;
            },
            ELOOP},
    };
    for (const Obstacle& obstacle : obstacles) {
        SCOPED_TRACE(obstacle.label);
        QTemporaryDir folder;
        writeBytes(folder.filePath(u"其他.md"_s), "旧");
        const QString path = obstacle.setUp(folder.path());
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
        AtomicWrite write(folder.filePath(u"第一集.md"_s), likeASave);
        write.writeTemporary("新");
        ASSERT_EQ(entriesOf(folder.path()).size(), 2);
        EXPECT_TRUE(entriesOf(folder.path()).first().startsWith(u".save-"_s));
    }
    EXPECT_EQ(entriesOf(folder.path()), QStringList {u"第一集.md"_s});
    EXPECT_EQ(readBytes(folder.filePath(u"第一集.md"_s)), QByteArray("旧"));
}

}
