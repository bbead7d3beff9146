/*
 * Tests how RunDiagnostics writes a log for each launch, deletes old logs and gathers recent ones
 * into a text summary, using real files in temporary folders. The fixture hands it an adjustable
 * clock, so file names, line times and the summary's date can be compared exactly. A typical test
 * calls startSession before log or logError, then parses the log with readLines, where three
 * header lines come before the test's own. The export tests add builders for the expected text,
 * and the last test looks at the shared instance and its default locations.
 */
#include "Kestrine/Diagnostics/PrivateFolder.h"
#include "Kestrine/Diagnostics/RunDiagnostics.h"
#include "Kestrine/Release/ApplicationInfo.h"
#include "Kestrine/Texts/LegalCompliance.h"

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
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

// The single-digit fields show the zero padding in both derived forms: the file name
// run-20240305-070809.log and the line time 07:08:09.123.
const QDateTime launchTime(QDate(2024, 3, 5), QTime(7, 8, 9, 123));

struct LogLine {
    QString time;
    QString thread;
    QString level;
    QString message;
};

// Compiled once, on the first call. The level group takes everything up to the closing bracket, so
// ERROR/APP fits as well as UI. The dot does not match a line feed, so a message must sit on one
// line to be parsed here.
const QRegularExpression& linePattern()
{
    static const QRegularExpression pattern = [] {
        QRegularExpression expression(
            u"^\\[(\\d{2}:\\d{2}:\\d{2}\\.\\d{3})\\] \\[(main|bg)\\] \\[([^\\]]+)\\] (.*)$"_s);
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

// ASSERT_* needs a function that returns void, and a failure leaves this helper alone: the calling
// test carries on with the file missing or incomplete.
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
    // ASSERT cannot be used in a function that returns a value. An empty text passes here, so
    // callers also check the number of lines.
    EXPECT_TRUE(text.isEmpty() || text.endsWith(u'\n')) << "the last line lacks its line feed";
    std::vector<LogLine> lines;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = linePattern().match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        lines.push_back({match.captured(1), match.captured(2), match.captured(3), match.captured(4)});
    }
    return lines;
}

// lstat describes a symbolic link itself rather than its target. The mask drops the file type but
// keeps the set-id and sticky bits, so a comparison with 0700 also fails if one of those is set. A
// path that cannot be examined gives 0.
mode_t permissions(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

// Hidden and System bring in dot files and special entries, so a stray temporary file shows up in
// the comparisons. A missing folder gives an empty list, just like a folder without files.
QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

QString runName(const QDateTime& time)
{
    return u"run-"_s + time.toString(u"yyyyMMdd-HHmmss"_s) + u".log"_s;
}

// Gives each test its own temporary root and a clock that starts at launchTime. The two folders
// are named here but not created, so RunDiagnostics has to make them unless a test puts something
// there first.
class RunDiagnosticsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    // The returned function reads now on every call, so a test moves time by assigning to it, even
    // after passing the clock on. It holds this, so the fixture must outlive its user. Nothing
    // guards now, so it must not change while other threads are logging.
    RunDiagnostics::Clock clock()
    {
        return [this] { return now; };
    }

    QString logFolder() const { return root.path() + u"/Diagnostics"_s; }
    QString exportFolder() const { return root.path() + u"/Private"_s; }

    QTemporaryDir root;
    QDateTime now = launchTime;
};

TEST_F(RunDiagnosticsTest, StartSessionNamesTheRunAfterTheLaunchAndWritesTheHeader)
{
    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    diagnostics.startSession(u"Linux"_s);

    const QString expectedPath = logFolder() + u"/run-20240305-070809.log"_s;
    EXPECT_EQ(diagnostics.currentFilePath(), expectedPath);
    EXPECT_EQ(filesIn(logFolder()), QStringList {u"run-20240305-070809.log"_s});
    EXPECT_EQ(permissions(expectedPath), mode_t(0600));
    EXPECT_EQ(permissions(logFolder()), mode_t(0700));

    const std::vector<LogLine> lines = readLines(expectedPath);
    // The header is three lines long, which is why later tests find their own first line at index
    // 3. ASSERT stops a wrong count before the indexing below.
    ASSERT_EQ(lines.size(), 3u);
    for (const LogLine& line : lines) {
        EXPECT_EQ(line.time, u"07:08:09.123"_s);
        EXPECT_EQ(line.thread, u"main"_s);
        EXPECT_EQ(line.level, u"APP"_s);
    }
    EXPECT_EQ(lines[0].message,
        u"=== Session Start (Linux) v"_s + ApplicationInfo::version() + u" (Build "_s + ApplicationInfo::build()
            + u") ==="_s);
    EXPECT_TRUE(QRegularExpression(u"^Bundle: Norvelia \\| OS: .+ \\| Locale: \\S+$"_s)
                    .match(lines[1].message)
                    .hasMatch())
        << lines[1].message.toStdString();
    EXPECT_TRUE(QRegularExpression(u"^Hardware: [1-9]\\d* cores \\| RAM: \\d+\\.\\d GB$"_s)
                    .match(lines[2].message)
                    .hasMatch())
        << lines[2].message.toStdString();
}

TEST_F(RunDiagnosticsTest, OnlyTheFirstStartSessionCounts)
{
    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    diagnostics.startSession(u"Linux"_s);
    // Five seconds later a second session would be named run-20240305-070814.log and show up in
    // the listing. Three lines rather than six rule out a second header in the first file.
    now = launchTime.addSecs(5);
    diagnostics.startSession(u"Other"_s);

    EXPECT_EQ(filesIn(logFolder()), QStringList {u"run-20240305-070809.log"_s});
    EXPECT_EQ(readLines(diagnostics.currentFilePath()).size(), 3u);
}

TEST_F(RunDiagnosticsTest, LoggingBeforeTheSessionWritesNothing)
{
    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    diagnostics.log(u"UI"_s, u"focusMode=true"_s);
    diagnostics.logError(u"APP"_s, u"新建"_s, std::runtime_error("lost"));

    EXPECT_TRUE(diagnostics.currentFilePath().isEmpty());
    EXPECT_TRUE(filesIn(logFolder()).isEmpty());
}

TEST_F(RunDiagnosticsTest, ALaunchInTheSameSecondEmptiesTheEarlierRun)
{
    ASSERT_TRUE(QDir().mkpath(logFolder()));
    // 07:08:09.000 and 07:08:09.123 share a second and therefore a file name. Appending would
    // leave four lines; the three expected below mean the old content was dropped.
    writeBytes(logFolder() + u'/' + runName(launchTime), "[07:08:09.000] [main] [APP] earlier launch\n");

    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    diagnostics.startSession(u"Linux"_s);

    const std::vector<LogLine> lines = readLines(diagnostics.currentFilePath());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].message.startsWith(u"=== Session Start (Linux)"_s));
}

TEST_F(RunDiagnosticsTest, AnUnopenableRunLogSilencesLoggingWithoutFailing)
{
    // A regular file where the folder should be: neither the folder nor the run log can be made.
    writeBytes(logFolder(), "not a folder");

    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    diagnostics.startSession(u"Linux"_s);
    diagnostics.log(u"UI"_s, u"focusMode=true"_s);
    diagnostics.logError(u"APP"_s, u"新建"_s, std::runtime_error("lost"));

    EXPECT_EQ(readBytes(logFolder()), QByteArray("not a folder"));
    const QString summary = QString::fromUtf8(readBytes(diagnostics.exportRecentRunsURL(10).toLocalFile()));
    EXPECT_TRUE(summary.endsWith(u"\n\n（暂无已记录的启动日志）"_s));
}

TEST_F(RunDiagnosticsTest, PruningKeepsTheNewestRunsAndAlwaysThisLaunch)
{
    // Makes names one second apart, oldest first, so mid(n) drops the n oldest. The index becomes
    // the seconds of a QTime, so count must not exceed 60.
    const auto series = [](int year, int count) {
        QStringList names;
        for (int index = 0; index < count; ++index)
            names.append(runName(QDateTime(QDate(year, 1, 1), QTime(0, 0, index))));
        return names;
    };
    // Near misses of the run name: wrong extension, wrong prefix, capital letter, extra suffix,
    // leading dot. They must be neither deleted nor counted. Those dated 2099 would rank as newest
    // and push real runs out if taken for runs.
    const QStringList otherFiles {
        u"notes.txt"_s,
        u"run-20990101-000000.txt"_s,
        u"crash-20990101-000000.log"_s,
        u"Run-20990101-000000.log"_s,
        u"run-20990101-000000.log.bak"_s,
        u".run-20990101-000000.log"_s,
    };
    // Ten runs stay, this launch included. With twelve older ones, mid(3) leaves indices 3 to 11,
    // which makes nine, plus the launch. In the last case the launch reuses index 1, so there are
    // twelve files in all: index 1 stays because it is current, 3 to 11 as the newest others, and
    // 0 and 2 go.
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
        diagnostics.startSession(u"Linux"_s);

        QStringList expected = entry.expectedRuns + otherFiles;
        expected.sort();
        EXPECT_EQ(filesIn(folder.path()), expected);
        EXPECT_TRUE(QFileInfo::exists(diagnostics.currentFilePath()));
    }
}

TEST_F(RunDiagnosticsTest, LinesCarryTimeThreadLevelAndMessage)
{
    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    diagnostics.startSession(u"Linux"_s);
    // The 7 milliseconds must come out as 007. The clock is read again for a new line, while the
    // file keeps the name it got at launch.
    now = QDateTime(QDate(2024, 3, 5), QTime(23, 59, 58, 7));
    diagnostics.log(u"UI"_s, u"isFocusMode=true"_s);
    std::thread([&] { diagnostics.log(u"UI"_s, u"后台=false"_s); }).join();

    const std::vector<LogLine> lines = readLines(diagnostics.currentFilePath());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3].time, u"23:59:58.007"_s);
    EXPECT_EQ(lines[3].thread, u"main"_s);
    EXPECT_EQ(lines[3].level, u"UI"_s);
    EXPECT_EQ(lines[3].message, u"isFocusMode=true"_s);
    EXPECT_EQ(lines[4].thread, u"bg"_s);
    EXPECT_EQ(lines[4].message, u"后台=false"_s);
}

TEST_F(RunDiagnosticsTest, LinesWithTheSystemClockMatchTheFormat)
{
    RunDiagnostics diagnostics(logFolder(), exportFolder());
    diagnostics.startSession(u"Linux"_s);
    diagnostics.log(u"UI"_s, u"wantsLibrary=false"_s);

    EXPECT_TRUE(QFileInfo(diagnostics.currentFilePath())
                    .fileName()
                    .contains(QRegularExpression(u"^run-\\d{8}-\\d{6}\\.log$"_s)));
    EXPECT_EQ(readLines(diagnostics.currentFilePath()).size(), 4u);
}

TEST_F(RunDiagnosticsTest, ConcurrentLinesNeverInterleave)
{
    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    diagnostics.startSession(u"Linux"_s);
    // Each character takes three bytes in UTF-8, so a message has 6000 bytes, which gives
    // unguarded writes more chance to mix. The file then holds 3 + 4 * 25 = 103 lines.
    const QString longMessage(2000, u'字');
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int line = 0; line < 25; ++line)
                diagnostics.log(u"UI"_s, longMessage);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const std::vector<LogLine> lines = readLines(diagnostics.currentFilePath());
    ASSERT_EQ(lines.size(), 103u);
    for (std::size_t index = 3; index < lines.size(); ++index) {
        EXPECT_EQ(lines[index].thread, u"bg"_s);
        EXPECT_EQ(lines[index].message, longMessage);
    }
}

TEST_F(RunDiagnosticsTest, ErrorsNameTheirDomainCodeAndDescription)
{
    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    diagnostics.startSession(u"Linux"_s);

    diagnostics.logError(u"APP"_s, u"导出诊断日志"_s,
        Error(u"Norvelia.Export"_s, 1, u"无法覆盖正在编辑的文稿。"_s));
    diagnostics.logError(u"VOICE"_s, u"录音"_s, Error::posix(ENOSPC));
    diagnostics.logError(u"UI"_s, u"打开样例"_s, std::runtime_error("sample missing"));
    // Here the error arrives as a const std::exception&. Its domain and code are still expected in
    // the line, so they have to come from the object's dynamic type, not from the reference's.
    try {
        throw Error(u"DocumentFile.ReadError"_s, 1, u"二进制数据"_s);
    } catch (const std::exception& caught) {
        diagnostics.logError(u"APP"_s, u"恢复草稿"_s, caught);
    }

    const std::vector<LogLine> lines = readLines(diagnostics.currentFilePath());
    ASSERT_EQ(lines.size(), 7u);
    const struct {
        QString level;
        QString message;
    } expected[] = {
        {u"ERROR/APP"_s, u"导出诊断日志: [Norvelia.Export code=1] 无法覆盖正在编辑的文稿。"_s},
        {u"ERROR/VOICE"_s, u"录音: [POSIX code=%1] 磁盘空间不足"_s.arg(ENOSPC)},
        {u"ERROR/UI"_s, u"打开样例: [std::runtime_error code=0] sample missing"_s},
        {u"ERROR/APP"_s, u"恢复草稿: [DocumentFile.ReadError code=1] 二进制数据"_s},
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
    diagnostics.startSession(u"Linux"_s);
    diagnostics.log(u"UI"_s, u"first\nsecond"_s);

    // Raw bytes are compared because readLines would reject the second line, which has no time,
    // thread or level in front of it.
    EXPECT_TRUE(QString::fromUtf8(readBytes(diagnostics.currentFilePath()))
                    .endsWith(u"] [main] [UI] first\nsecond\n"_s));
}

class RunDiagnosticsExportTest : public RunDiagnosticsTest {
protected:
    QString exportedText(const QUrl& url) const { return QString::fromUtf8(readBytes(url.toLocalFile())); }

    static QString heading(int number, const QString& name)
    {
        return u"\n==================== 第 %1 次启动（%2）====================\n"_s.arg(number).arg(name);
    }

    // The export time is written out as launchTime, so this fits only while a test leaves now
    // alone. It ends without a line feed; callers add the one that precedes a heading.
    static QString preamble(int runs)
    {
        return u"诺维澜笺 诊断与报错日志汇总（导出时间：2024-03-05 07:08:09，包含最近 %1 次启动）\n"_s.arg(runs)
            + u"说明：本日志仅包含启动环境、运行状态与报错/崩溃排查信息，绝不包含任何剧本正文或语音内容。\n"_s
            + u"官方发布与反馈频道："_s + LegalCompliance::officialChannelURLString;
    }
};

TEST_F(RunDiagnosticsExportTest, SummaryListsTheNewestRunsInOrder)
{
    ASSERT_TRUE(QDir().mkpath(logFolder()));
    const QString older = u"run-20240301-100000.log"_s;
    const QString oldest = u"run-20240201-100000.log"_s;
    writeBytes(logFolder() + u'/' + older, "older line 1\nolder line 2\n");
    writeBytes(logFolder() + u'/' + oldest, "oldest\n");
    writeBytes(logFolder() + u"/run-20990101-000000.txt"_s, "not a run\n");

    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    diagnostics.startSession(u"Linux"_s);
    diagnostics.log(u"UI"_s, u"diagnosticsExport"_s);
    const QString current = QFileInfo(diagnostics.currentFilePath()).fileName();
    // Taken once, before the exports. The first two cases both expect this text, so exporting must
    // not itself add a line to the current log.
    const QString currentText = QString::fromUtf8(readBytes(diagnostics.currentFilePath()));

    // Asking for 10 gives the 3 runs that exist; asking for 2 leaves out the oldest. For 0 and -3
    // the text reports 0 runs while the file name says 1. Those two share a name, so four exports
    // leave three files.
    const struct {
        int maxRuns;
        QString expectedName;
        QString expectedText;
    } cases[] = {
        {10, u"诺维澜笺-诊断日志-最近3次启动.txt"_s,
            preamble(3) + u'\n' + heading(1, current) + currentText + u'\n' + heading(2, older)
                + u"older line 1\nolder line 2\n"_s + u'\n' + heading(3, oldest)
                + u"oldest\n"_s},
        {2, u"诺维澜笺-诊断日志-最近2次启动.txt"_s,
            preamble(2) + u'\n' + heading(1, current) + currentText + u'\n' + heading(2, older)
                + u"older line 1\nolder line 2\n"_s},
        {0, u"诺维澜笺-诊断日志-最近1次启动.txt"_s, preamble(0) + u"\n\n（暂无已记录的启动日志）"_s},
        {-3, u"诺维澜笺-诊断日志-最近1次启动.txt"_s, preamble(0) + u"\n\n（暂无已记录的启动日志）"_s},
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
        (QStringList {u"诺维澜笺-诊断日志-最近1次启动.txt"_s, u"诺维澜笺-诊断日志-最近2次启动.txt"_s,
            u"诺维澜笺-诊断日志-最近3次启动.txt"_s}));
}

TEST_F(RunDiagnosticsExportTest, WithoutAnyRunTheSummarySaysSo)
{
    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());
    const QUrl url = diagnostics.exportRecentRunsURL(10);

    EXPECT_EQ(QFileInfo(url.toLocalFile()).fileName(), u"诺维澜笺-诊断日志-最近1次启动.txt"_s);
    EXPECT_EQ(exportedText(url), preamble(0) + u"\n\n（暂无已记录的启动日志）"_s);
}

TEST_F(RunDiagnosticsExportTest, EachRunGivesAtMostItsLastBytes)
{
    constexpr qint64 limit = RunDiagnostics::maxExportedBytesPerRun;
    ASSERT_EQ(limit, 262144);
    // 100000 three-byte characters: the cut falls two bytes into a character.
    const QString longText(100000, u'汉');
    // A log exactly at the limit is given whole, without the notice. The longer one has 300000
    // bytes, so 37856 are skipped: 12618 characters and 2 bytes. The split character's last byte
    // decodes to one replacement character, and the other 262143 bytes are 87381 whole characters.
    const QByteArray exact(limit, 'x');
    const struct {
        const char* name;
        QByteArray bytes;
        QString expectedSection;
    } cases[] = {
        {"longer than the limit", longText.toUtf8(),
            u"…（日志较长，已截断前 37856 字节，仅保留末尾）…\n"_s + QChar(QChar::ReplacementCharacter)
                + QString(87381, u'汉')},
        {"exactly the limit", exact, QString::fromLatin1(exact)},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        writeBytes(folder.path() + u"/run-20240101-000000.log"_s, entry.bytes);

        RunDiagnostics diagnostics(folder.path(), exportFolder(), clock());
        const QString text = exportedText(diagnostics.exportRecentRunsURL(10));

        const QString expectedEnd = heading(1, u"run-20240101-000000.log"_s) + entry.expectedSection;
        EXPECT_TRUE(text.endsWith(expectedEnd));
        // endsWith alone would accept extra text between preamble and heading; the length rules it
        // out. The 1 is the line feed between them.
        EXPECT_EQ(text.size(), preamble(1).size() + 1 + expectedEnd.size());
    }
}

TEST_F(RunDiagnosticsExportTest, AFailedWriteIsThrown)
{
    // With a plain file in place of the export folder, nothing can be created below it, and the
    // system reports ENOTDIR.
    writeBytes(exportFolder(), "a file, not a folder");
    RunDiagnostics diagnostics(logFolder(), exportFolder(), clock());

    try {
        diagnostics.exportRecentRunsURL(10);
        FAIL() << "the export did not fail";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), u"POSIX"_s);
        EXPECT_EQ(error.code(), ENOTDIR);
    }
}

TEST(RunDiagnosticsLocationTest, SharedLogUsesApplicationSupportAndExportsPrivately)
{
    EXPECT_EQ(RunDiagnostics::shared().logFolder(),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Norvelia/Diagnostics"_s);
    EXPECT_EQ(&RunDiagnostics::shared(), &RunDiagnostics::shared());

    const QString privateFolder = PrivateFolder::location();
    // The private folder follows the environment variable, and the next check fails if that
    // variable points outside the test home.
    EXPECT_EQ(privateFolder, qEnvironmentVariable("XDG_RUNTIME_DIR") + u"/Norvelia"_s);
    EXPECT_TRUE(privateFolder.startsWith(TestEnvironment::homePath()));
}

}
