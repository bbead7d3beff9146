#include "Diagnostics/PrivateFolder.h"
#include "Diagnostics/RunDiagnostics.h"
#include "ApplicationInfo.h"
#include "Texts/LegalCompliance.h"

#include "KestrinePrinters.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

const QDateTime launchTime(QDate(2024, 3, 5), QTime(7, 8, 9, 123));

struct LogLine {
    QString time;
    QString thread;
    QString level;
    QString message;
};

const QRegularExpression& linePattern()
{
    static const QRegularExpression pattern = [] {
        QRegularExpression expression(
            QStringLiteral("^\\[(\\d{2}:\\d{2}:\\d{2}\\.\\d{3})\\] \\[(main|bg)\\] \\[([^\\]]+)\\] (.*)$"));
        expression.optimize();
        return expression;
    }();
    return pattern;
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Every line of a run log parsed with the line format; a line that does not match fails the test.
std::vector<LogLine> readLines(const QString& path)
{
    const QString text = QString::fromUtf8(readBytes(path));
    EXPECT_TRUE(text.isEmpty() || text.endsWith(u'\n')) << "the last line lacks its line feed";
    std::vector<LogLine> lines;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = linePattern().match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        lines.push_back({match.captured(1), match.captured(2), match.captured(3), match.captured(4)});
    }
    return lines;
}

mode_t permissions(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

QString runName(const QDateTime& time)
{
    return QStringLiteral("run-") + time.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".log");
}

class RunDiagnosticsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QCoreApplication::setApplicationVersion(QStringLiteral("2.3.4"));
    }

    void TearDown() override { QCoreApplication::setApplicationVersion(QString()); }

    RunDiagnostics::Clock clock()
    {
        return [this] { return now; };
    }

    QString logFolder() const { return root.path() + QStringLiteral("/Diagnostics"); }
    QString exportFolder() const { return root.path() + QStringLiteral("/Private"); }

    QTemporaryDir root;
    QDateTime now = launchTime;
};

TEST_F(RunDiagnosticsTest, StartSessionNamesTheRunAfterTheLaunchAndWritesTheHeader)
{
    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    ApplicationInfo::setBuild(QStringLiteral("57"));
    diagnostics.startSession(QStringLiteral("Linux"));

    const QString expectedPath = logFolder() + QStringLiteral("/run-20240305-070809.log");
    EXPECT_EQ(diagnostics.currentFilePath(), expectedPath);
    EXPECT_EQ(filesIn(logFolder()), QStringList {QStringLiteral("run-20240305-070809.log")});
    EXPECT_EQ(permissions(expectedPath), mode_t(0600));
    EXPECT_EQ(permissions(logFolder()), mode_t(0700));

    const std::vector<LogLine> lines = readLines(expectedPath);
    ASSERT_EQ(lines.size(), 3u);
    for (const LogLine& line : lines) {
        EXPECT_EQ(line.time, QStringLiteral("07:08:09.123"));
        EXPECT_EQ(line.thread, QStringLiteral("main"));
        EXPECT_EQ(line.level, QStringLiteral("APP"));
    }
    EXPECT_EQ(lines[0].message, QStringLiteral("=== Session Start (Linux) v2.3.4 (Build 57) ==="));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Bundle: Norvelia \\| OS: .+ \\| Locale: \\S+$"))
                    .match(lines[1].message)
                    .hasMatch())
        << lines[1].message.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Hardware: [1-9]\\d* cores \\| RAM: \\d+\\.\\d GB$"))
                    .match(lines[2].message)
                    .hasMatch())
        << lines[2].message.toStdString();
}

TEST_F(RunDiagnosticsTest, HeaderShowsQuestionMarksWithoutVersionOrBuild)
{
    QCoreApplication::setApplicationVersion(QString());
    ApplicationInfo::setBuild(QString());
    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    diagnostics.startSession(QStringLiteral("Linux"));

    const std::vector<LogLine> lines = readLines(diagnostics.currentFilePath());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].message, QStringLiteral("=== Session Start (Linux) v? (Build ?) ==="));
}

TEST_F(RunDiagnosticsTest, OnlyTheFirstStartSessionCounts)
{
    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    diagnostics.startSession(QStringLiteral("Linux"));
    now = launchTime.addSecs(5);
    diagnostics.startSession(QStringLiteral("Other"));

    EXPECT_EQ(filesIn(logFolder()), QStringList {QStringLiteral("run-20240305-070809.log")});
    EXPECT_EQ(readLines(diagnostics.currentFilePath()).size(), 3u);
}

TEST_F(RunDiagnosticsTest, LoggingBeforeTheSessionWritesNothing)
{
    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    diagnostics.log(QStringLiteral("UI"), QStringLiteral("focusMode=true"));
    diagnostics.logError(QStringLiteral("APP"), QStringLiteral("新建"), std::runtime_error("lost"));

    EXPECT_TRUE(diagnostics.currentFilePath().isEmpty());
    EXPECT_TRUE(filesIn(logFolder()).isEmpty());
}

TEST_F(RunDiagnosticsTest, ALaunchInTheSameSecondEmptiesTheEarlierRun)
{
    ASSERT_TRUE(QDir().mkpath(logFolder()));
    writeBytes(logFolder() + u'/' + runName(launchTime), "[07:08:09.000] [main] [APP] earlier launch\n");

    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    diagnostics.startSession(QStringLiteral("Linux"));

    const std::vector<LogLine> lines = readLines(diagnostics.currentFilePath());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].message.startsWith(QStringLiteral("=== Session Start (Linux)")));
}

TEST_F(RunDiagnosticsTest, AnUnopenableRunLogSilencesLoggingWithoutFailing)
{
    // A regular file where the folder should be: neither the folder nor the run log can be made.
    writeBytes(logFolder(), "not a folder");

    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    diagnostics.startSession(QStringLiteral("Linux"));
    diagnostics.log(QStringLiteral("UI"), QStringLiteral("focusMode=true"));
    diagnostics.logError(QStringLiteral("APP"), QStringLiteral("新建"), std::runtime_error("lost"));

    EXPECT_EQ(readBytes(logFolder()), QByteArray("not a folder"));
    const QString summary = QString::fromUtf8(readBytes(diagnostics.exportRecentRunsURL(10).toLocalFile()));
    EXPECT_TRUE(summary.endsWith(QStringLiteral("\n\n（暂无已记录的启动日志）")));
}

TEST_F(RunDiagnosticsTest, PruningKeepsTheNewestRunsAndAlwaysThisLaunch)
{
    const auto series = [](int year, int count) {
        QStringList names;
        for (int index = 0; index < count; ++index)
            names.append(runName(QDateTime(QDate(year, 1, 1), QTime(0, 0, index))));
        return names;
    };
    const QStringList otherFiles {
        QStringLiteral("notes.txt"),
        QStringLiteral("run-20990101-000000.txt"),
        QStringLiteral("crash-20990101-000000.log"),
        QStringLiteral("Run-20990101-000000.log"),
        QStringLiteral("run-20990101-000000.log.bak"),
        QStringLiteral(".run-20990101-000000.log"),
    };
    const struct {
        const char* name;
        QStringList existing;
        QDateTime launch;
        QStringList expectedRuns;
    } cases[] = {
        {"twelve older runs: this launch and the nine newest stay", series(2023, 12), launchTime,
            series(2023, 12).mid(3) + QStringList {runName(launchTime)}},
        {"the clock went back: this launch stays although its name looks oldest", series(2030, 12), launchTime,
            series(2030, 12).mid(3) + QStringList {runName(launchTime)}},
        {"fewer than ten runs: nothing is deleted", series(2023, 4), launchTime,
            series(2023, 4) + QStringList {runName(launchTime)}},
        {"this launch reuses the second oldest name: it stays and counts once", series(2023, 12),
            QDateTime(QDate(2023, 1, 1), QTime(0, 0, 1)), series(2023, 12).mid(3) + series(2023, 12).mid(1, 1)},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        for (const QString& name : entry.existing + otherFiles)
            writeBytes(folder.path() + u'/' + name, "kept?\n");

        now = entry.launch;
        RunDiagnostics diagnostics(folder.path(), exportFolder(), clock());
        diagnostics.startSession(QStringLiteral("Linux"));

        QStringList expected = entry.expectedRuns + otherFiles;
        expected.sort();
        EXPECT_EQ(filesIn(folder.path()), expected);
        EXPECT_TRUE(QFileInfo::exists(diagnostics.currentFilePath()));
    }
}

TEST_F(RunDiagnosticsTest, LinesCarryTimeThreadLevelAndMessage)
{
    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    diagnostics.startSession(QStringLiteral("Linux"));
    now = QDateTime(QDate(2024, 3, 5), QTime(23, 59, 58, 7));
    diagnostics.log(QStringLiteral("UI"), QStringLiteral("isFocusMode=true"));
    std::thread([&] { diagnostics.log(QStringLiteral("UI"), QStringLiteral("后台=false")); }).join();

    const std::vector<LogLine> lines = readLines(diagnostics.currentFilePath());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3].time, QStringLiteral("23:59:58.007"));
    EXPECT_EQ(lines[3].thread, QStringLiteral("main"));
    EXPECT_EQ(lines[3].level, QStringLiteral("UI"));
    EXPECT_EQ(lines[3].message, QStringLiteral("isFocusMode=true"));
    EXPECT_EQ(lines[4].thread, QStringLiteral("bg"));
    EXPECT_EQ(lines[4].message, QStringLiteral("后台=false"));
}

TEST_F(RunDiagnosticsTest, LinesWithTheSystemClockMatchTheFormat)
{
    RunDiagnostics diagnostics(logFolder(), exportFolder());
    diagnostics.startSession(QStringLiteral("Linux"));
    diagnostics.log(QStringLiteral("UI"), QStringLiteral("wantsLibrary=false"));

    EXPECT_TRUE(QFileInfo(diagnostics.currentFilePath())
                    .fileName()
                    .contains(QRegularExpression(QStringLiteral("^run-\\d{8}-\\d{6}\\.log$"))));
    EXPECT_EQ(readLines(diagnostics.currentFilePath()).size(), 4u);
}

TEST_F(RunDiagnosticsTest, ConcurrentLinesNeverInterleave)
{
    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    diagnostics.startSession(QStringLiteral("Linux"));
    const QString longMessage(2000, u'字');
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int line = 0; line < 25; ++line)
                diagnostics.log(QStringLiteral("UI"), longMessage);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const std::vector<LogLine> lines = readLines(diagnostics.currentFilePath());
    ASSERT_EQ(lines.size(), 103u);
    for (std::size_t index = 3; index < lines.size(); ++index) {
        EXPECT_EQ(lines[index].thread, QStringLiteral("bg"));
        EXPECT_EQ(lines[index].message, longMessage);
    }
}

TEST_F(RunDiagnosticsTest, ErrorsNameTheirDomainCodeAndDescription)
{
    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    diagnostics.startSession(QStringLiteral("Linux"));

    diagnostics.logError(QStringLiteral("APP"), QStringLiteral("导出诊断日志"),
        Error(QStringLiteral("Norvelia.Export"), 1, QStringLiteral("无法覆盖正在编辑的文稿。")));
    diagnostics.logError(QStringLiteral("VOICE"), QStringLiteral("录音"), Error::posix(ENOSPC));
    diagnostics.logError(QStringLiteral("UI"), QStringLiteral("打开样例"), std::runtime_error("sample missing"));
    try {
        throw Error(QStringLiteral("DocumentFile.ReadError"), 1, QStringLiteral("二进制数据"));
    } catch (const std::exception& caught) {
        diagnostics.logError(QStringLiteral("APP"), QStringLiteral("恢复草稿"), caught);
    }

    const std::vector<LogLine> lines = readLines(diagnostics.currentFilePath());
    ASSERT_EQ(lines.size(), 7u);
    const struct {
        QString level;
        QString message;
    } expected[] = {
        {QStringLiteral("ERROR/APP"), QStringLiteral("导出诊断日志: [Norvelia.Export code=1] 无法覆盖正在编辑的文稿。")},
        {QStringLiteral("ERROR/VOICE"), QStringLiteral("录音: [POSIX code=%1] ").arg(ENOSPC)
                + QString::fromLocal8Bit(std::strerror(ENOSPC))},
        {QStringLiteral("ERROR/UI"), QStringLiteral("打开样例: [std::runtime_error code=0] sample missing")},
        {QStringLiteral("ERROR/APP"), QStringLiteral("恢复草稿: [DocumentFile.ReadError code=1] 二进制数据")},
    };
    for (std::size_t index = 0; index < std::size(expected); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(lines[3 + index].level, expected[index].level);
        EXPECT_EQ(lines[3 + index].message, expected[index].message);
    }
}

TEST_F(RunDiagnosticsTest, AMessageKeepsItsLineFeeds)
{
    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    diagnostics.startSession(QStringLiteral("Linux"));
    diagnostics.log(QStringLiteral("UI"), QStringLiteral("first\nsecond"));

    EXPECT_TRUE(QString::fromUtf8(readBytes(diagnostics.currentFilePath()))
                    .endsWith(QStringLiteral("] [main] [UI] first\nsecond\n")));
}

class RunDiagnosticsExportTest : public RunDiagnosticsTest {
protected:
    QString exportedText(const QUrl& url) const { return QString::fromUtf8(readBytes(url.toLocalFile())); }

    static QString heading(int number, const QString& name)
    {
        return QStringLiteral("\n==================== 第 %1 次启动（%2）====================\n").arg(number).arg(name);
    }

    static QString preamble(int runs)
    {
        return QStringLiteral("诺维澜笺 诊断与报错日志汇总（导出时间：2024-03-05 07:08:09，包含最近 %1 次启动）\n").arg(runs)
            + QStringLiteral("说明：本日志仅包含启动环境、运行状态与报错/崩溃排查信息，绝不包含任何剧本正文或语音内容。\n")
            + QStringLiteral("官方发布与反馈频道：") + LegalCompliance::officialChannelURLString;
    }
};

TEST_F(RunDiagnosticsExportTest, SummaryListsTheNewestRunsInOrder)
{
    ASSERT_TRUE(QDir().mkpath(logFolder()));
    const QString older = QStringLiteral("run-20240301-100000.log");
    const QString oldest = QStringLiteral("run-20240201-100000.log");
    writeBytes(logFolder() + u'/' + older, "older line 1\nolder line 2\n");
    writeBytes(logFolder() + u'/' + oldest, "oldest\n");
    writeBytes(logFolder() + QStringLiteral("/run-20990101-000000.txt"), "not a run\n");

    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    diagnostics.startSession(QStringLiteral("Linux"));
    diagnostics.log(QStringLiteral("UI"), QStringLiteral("diagnosticsExport"));
    const QString current = QFileInfo(diagnostics.currentFilePath()).fileName();
    const QString currentText = QString::fromUtf8(readBytes(diagnostics.currentFilePath()));

    const struct {
        int maxRuns;
        QString expectedName;
        QString expectedText;
    } cases[] = {
        {10, QStringLiteral("诺维澜笺-诊断日志-最近3次启动.txt"),
            preamble(3) + u'\n' + heading(1, current) + currentText + u'\n' + heading(2, older)
                + QStringLiteral("older line 1\nolder line 2\n") + u'\n' + heading(3, oldest)
                + QStringLiteral("oldest\n")},
        {2, QStringLiteral("诺维澜笺-诊断日志-最近2次启动.txt"),
            preamble(2) + u'\n' + heading(1, current) + currentText + u'\n' + heading(2, older)
                + QStringLiteral("older line 1\nolder line 2\n")},
        {0, QStringLiteral("诺维澜笺-诊断日志-最近1次启动.txt"), preamble(0) + QStringLiteral("\n\n（暂无已记录的启动日志）")},
        {-3, QStringLiteral("诺维澜笺-诊断日志-最近1次启动.txt"), preamble(0) + QStringLiteral("\n\n（暂无已记录的启动日志）")},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.maxRuns);
        const QUrl url = diagnostics.exportRecentRunsURL(entry.maxRuns);
        ASSERT_TRUE(url.isLocalFile());
        EXPECT_EQ(url.toLocalFile(), exportFolder() + u'/' + entry.expectedName);
        EXPECT_EQ(exportedText(url), entry.expectedText);
        EXPECT_EQ(permissions(url.toLocalFile()), mode_t(0600));
    }
    EXPECT_EQ(permissions(exportFolder()), mode_t(0700));
    // No temporary file is left behind, and the same name is replaced rather than added to.
    EXPECT_EQ(filesIn(exportFolder()),
        (QStringList {QStringLiteral("诺维澜笺-诊断日志-最近1次启动.txt"), QStringLiteral("诺维澜笺-诊断日志-最近2次启动.txt"),
            QStringLiteral("诺维澜笺-诊断日志-最近3次启动.txt")}));
}

TEST_F(RunDiagnosticsExportTest, WithoutAnyRunTheSummarySaysSo)
{
    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    const QUrl url = diagnostics.exportRecentRunsURL(10);

    EXPECT_EQ(QFileInfo(url.toLocalFile()).fileName(), QStringLiteral("诺维澜笺-诊断日志-最近1次启动.txt"));
    EXPECT_EQ(exportedText(url), preamble(0) + QStringLiteral("\n\n（暂无已记录的启动日志）"));
}

TEST_F(RunDiagnosticsExportTest, EachRunGivesAtMostItsLastBytes)
{
    constexpr qint64 limit = RunDiagnostics::maxExportedBytesPerRun;
    ASSERT_EQ(limit, 262144);
    // 100000 three-byte characters: the cut falls two bytes into a character.
    const QString longText(100000, u'汉');
    const QByteArray exact(limit, 'x');
    const struct {
        const char* name;
        QByteArray bytes;
        QString expectedSection;
    } cases[] = {
        {"longer than the limit", longText.toUtf8(),
            QStringLiteral("…（日志较长，已截断前 37856 字节，仅保留末尾）…\n") + QChar(QChar::ReplacementCharacter)
                + QString(87381, u'汉')},
        {"exactly the limit", exact, QString::fromLatin1(exact)},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        writeBytes(folder.path() + QStringLiteral("/run-20240101-000000.log"), entry.bytes);

        RunDiagnostics diagnostics(folder.path(), exportFolder(), clock());
        const QString text = exportedText(diagnostics.exportRecentRunsURL(10));

        const QString expectedEnd = heading(1, QStringLiteral("run-20240101-000000.log")) + entry.expectedSection;
        EXPECT_TRUE(text.endsWith(expectedEnd));
        EXPECT_EQ(text.size(), preamble(1).size() + 1 + expectedEnd.size());
    }
}

TEST_F(RunDiagnosticsExportTest, AFailedWriteIsThrown)
{
    writeBytes(exportFolder(), "a file, not a folder");
    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());

    try {
        diagnostics.exportRecentRunsURL(10);
        FAIL() << "the export did not fail";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), QStringLiteral("POSIX"));
        EXPECT_EQ(error.code(), ENOTDIR);
    }
}

TEST(RunDiagnosticsLocationTest, SharedLogUsesApplicationSupportAndExportsPrivately)
{
    EXPECT_EQ(RunDiagnostics::shared().logFolder(),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Norvelia/Diagnostics"));
    EXPECT_EQ(&RunDiagnostics::shared(), &RunDiagnostics::shared());

    const QString privateFolder = PrivateFolder::location();
    EXPECT_EQ(privateFolder, qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/Norvelia"));
    EXPECT_TRUE(privateFolder.startsWith(TestEnvironment::homePath()));
}

TEST(PrivateFolderTest, MakesAnOwnerOnlyFolderAndRefusesImpostors)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());

    const QString fresh = root.path() + QStringLiteral("/a/b/Norvelia");
    EXPECT_TRUE(PrivateFolder::make(fresh));
    EXPECT_EQ(permissions(fresh), mode_t(0700));

    const QString loose = root.path() + QStringLiteral("/loose");
    ASSERT_EQ(::mkdir(QFile::encodeName(loose).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(loose).constData(), 0777), 0);
    EXPECT_TRUE(PrivateFolder::make(loose));
    EXPECT_EQ(permissions(loose), mode_t(0700));

    const QString link = root.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(loose, link));
    EXPECT_FALSE(PrivateFolder::make(link));

    const QString file = root.path() + QStringLiteral("/file");
    writeBytes(file, "x");
    EXPECT_FALSE(PrivateFolder::make(file));
    EXPECT_EQ(errno, ENOTDIR);
}

}
