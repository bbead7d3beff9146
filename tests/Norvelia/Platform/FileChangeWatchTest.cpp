#include "Norvelia/Platform/FileChangeWatch.h"
#include "Norvelia/Platform/SharedInotify.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

// The inotify instances this process holds.
int inotifyInstances()
{
    int count = 0;
    for (const QString& entry : QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System)) {
        char target[64] {};
        const QByteArray link = QFile::encodeName(u"/proc/self/fd/"_s + entry);
        if (::readlink(link.constData(), target, sizeof target - 1) > 0 && QByteArray(target) == "anon_inode:inotify")
            ++count;
    }
    return count;
}

// Watches of real files, each counting its reports.
class FileChangeWatchTest : public testing::Test {
protected:
    struct CountedWatch {
        std::unique_ptr<FileChangeWatch> watch;
        int reports = 0;
    };

    CountedWatch& watchFile(const QString& name)
    {
        auto counted = std::make_unique<CountedWatch>();
        counted->watch = std::make_unique<FileChangeWatch>(inotify);
        QObject::connect(counted->watch.get(), &FileChangeWatch::fileChanged,
            [reports = &counted->reports] { ++*reports; });
        counted->watch->watchFiles({path(name)});
        watches.push_back(std::move(counted));
        return *watches.back();
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    void writeFile(const QString& name, const QByteArray& bytes = "x")
    {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(bytes);
    }

    // Writes a file that its own watch follows, in the folder `name`, and waits for its report: the events
    // before it have then all been read.
    void waitForEventsRead(const QString& folderName)
    {
        CountedWatch& probe = watchFile(folderName + u"/probe.md"_s);
        writeFile(folderName + u"/probe.md"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return probe.reports > 0; }, 20000));
    }

    static bool waitForReport(const CountedWatch& counted)
    {
        return QTest::qWaitFor([&] { return counted.reports > 0; }, 20000);
    }

    QTemporaryDir folder {TestEnvironment::homePath() + u"/file-watch-XXXXXX"_s};
    std::shared_ptr<SharedInotify> inotify = std::make_shared<SharedInotify>();
    std::vector<std::unique_ptr<CountedWatch>> watches;
};

TEST_F(FileChangeWatchTest, ManyWatchesShareOneInstanceAndEachHearsItsOwnFile)
{
    constexpr int fileCount = 200;
    const auto name = [](int index) { return u"第%1幕/%2.md"_s.arg(index % 4).arg(index); };
    for (int index = 0; index < fileCount; ++index)
        writeFile(name(index));
    const int instancesBefore = inotifyInstances();
    for (int index = 0; index < fileCount; ++index)
        watchFile(name(index));

    EXPECT_EQ(inotifyInstances(), instancesBefore + 1);
    for (int index = 0; index < fileCount; ++index)
        writeFile(name(index));
    for (int index = 0; index < fileCount; ++index)
        ASSERT_TRUE(waitForReport(*watches[index])) << index;

    for (const std::unique_ptr<CountedWatch>& counted : watches)
        counted->reports = 0;
    writeFile(name(7));
    waitForEventsRead(u"第3幕"_s);
    for (int index = 0; index < fileCount; ++index)
        EXPECT_EQ(watches[index]->reports > 0, index == 7) << index;

    // File 11 is in the same folder as file 7.
    watches[7].reset();
    writeFile(name(11));
    EXPECT_TRUE(waitForReport(*watches[11]));
}

// A checkout removes a folder and makes it again, or moves it away and puts another in its place: the
// watch comes back with the folder, however deep, and hears the new file's later changes.
TEST_F(FileChangeWatchTest, AWatchComesBackWithItsFolder)
{
    struct Row {
        const char* name;
        QString folder;
        bool isMovedAway;
    };
    for (const Row& row : {Row {"removed", u"sub"_s, false}, Row {"moved away", u"moved"_s, true},
             Row {"removed two deep", u"a/b"_s, false}}) {
        SCOPED_TRACE(row.name);
        const QString top = row.folder.section(u'/', 0, 0);
        const QString file = row.folder + u"/f.md"_s;
        writeFile(file, "甲");
        CountedWatch& counted = watchFile(file);

        if (row.isMovedAway)
            ASSERT_TRUE(QDir().rename(path(top), path(top + u".old"_s)));
        else
            ASSERT_TRUE(QDir(path(top)).removeRecursively());
        ASSERT_TRUE(waitForReport(counted));
        counted.reports = 0;
        writeFile(file, "乙");
        ASSERT_TRUE(waitForReport(counted));

        counted.reports = 0;
        if (row.isMovedAway) {
            // The folder that left is no longer heard.
            writeFile(top + u".old/f.md"_s, "丙");
            waitForEventsRead(row.folder);
            EXPECT_EQ(counted.reports, 0);
        }
        writeFile(file, "丁");
        EXPECT_TRUE(waitForReport(counted));
    }
}

}
