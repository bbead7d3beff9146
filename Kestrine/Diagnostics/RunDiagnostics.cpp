/*
 * Keeps one log file per launch and gathers the recent ones into a summary for export. After
 * startSession has opened the file, log and both logError forms end in writeLine, which formats,
 * writes and synchronises one line. A single mutex guards the current path, the descriptor and the
 * started flag; it is not recursive, so code holding it calls writeLine and never log. The
 * descriptor is also lent to CrashHandler, which must let go of it before it closes.
 */
#include "Kestrine/Diagnostics/RunDiagnostics.h"

#include "Kestrine/Diagnostics/CrashHandler.h"
#include "Kestrine/Diagnostics/PrivateFolder.h"
#include "Kestrine/Files/AtomicWrite.h"
#include "Kestrine/Files/FileOperations.h"
#include "Kestrine/Files/Threads.h"
#include "Kestrine/Release/ApplicationInfo.h"
#include "Kestrine/Texts/LegalCompliance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Kestrine {

namespace {

// Demangles a type name for the log, so St13runtime_error reads as std::runtime_error; a failed
// demangling falls back to the raw name.
QString typeName(const std::type_info& type)
{
    int status = -1;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type.name());
    // The demangled buffer comes from malloc and is freed only after the QString has copied it;
    // freeing null after a failure does nothing.
    std::free(demangled);
    return name;
}

QString physicalMemoryText()
{
    // Both factors become doubles first, so the product cannot overflow an integer. For example,
    // 4194304 pages of 4096 bytes are 17179869184 bytes, shown as 16.0 GB.
    const double bytes = double(::sysconf(_SC_PHYS_PAGES)) * double(::sysconf(_SC_PAGESIZE));
    return QString::number(bytes / double(Q_INT64_C(1) << 30), 'f', 1) + u" GB"_s;
}

QString orUnknown(const QString& text)
{
    return text.isEmpty() ? u"?"_s : text;
}

// The run's text for the summary: the whole file, or its last maxExportedBytesPerRun bytes after a note on
// how many were cut.
QString readLogTail(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return u"(读取失败)"_s;
    constexpr qint64 limit = RunDiagnostics::maxExportedBytesPerRun;
    const qint64 size = file.size();
    // A file of 300000 bytes is read from offset 37856, and the note gives 37856 as the bytes cut.
    // If the seek fails, the whole file is read below instead.
    if (size > limit && file.seek(size - limit)) {
        // A character cut at the start decodes to replacement characters.
        return u"…（日志较长，已截断前 "_s + QString::number(size - limit)
            + u" 字节，仅保留末尾）…\n"_s + QString::fromUtf8(file.read(limit));
    }
    file.seek(0);
    return QString::fromUtf8(file.readAll());
}

}

RunDiagnostics& RunDiagnostics::shared()
{
    // The initialiser runs once even when several threads arrive together. The instance is never
    // deleted, so code running during process exit can still log.
    static RunDiagnostics* const instance = [] {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QString logFolder = data.isEmpty() ? PrivateFolder::location() + u"/Diagnostics"_s
                                                 : data + u"/Norvelia/Diagnostics"_s;
        return new RunDiagnostics(logFolder, PrivateFolder::location());
    }();
    return *instance;
}

RunDiagnostics::RunDiagnostics(QString logFolder, QString exportFolder, Clock clock)
    : folder(std::move(logFolder))
    , exportFolder(std::move(exportFolder))
    , clock(std::move(clock))
{
}

RunDiagnostics::~RunDiagnostics()
{
    // The crash handler holds just the descriptor's number. It must drop it before logFile is
    // destroyed after this body, or a later crash could write into another file that had been
    // given the same number.
    if (logFile.isOpen())
        CrashHandler::uninstall(logFile.get());
}

void RunDiagnostics::startSession(const QString& platform)
{
    std::lock_guard guard(lock);
    if (isStarted)
        return;
    // Set before the file is opened, so a failed open is not tried again during this launch.
    isStarted = true;
    ensureFolder();
    currentFile = folder + u"/run-"_s + clock().toString(u"yyyyMMdd-HHmmss"_s)
        + u".log"_s;
    // A launch in the same second as the previous one empties and reuses its file.
    logFile = FileDescriptor(::open(QFile::encodeName(currentFile).constData(),
        O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600));
    // The mode passed to open applies only to a newly created file, so a reused one needs its
    // permissions set here.
    if (logFile.isOpen())
        ::fchmod(logFile.get(), 0600);
    pruneOldRuns();
    for (const QString& line : headerLines(platform))
        writeLine(u"APP"_s, line);
    if (logFile.isOpen())
        CrashHandler::install(logFile.get());
}

void RunDiagnostics::log(const QString& level, const QString& message)
{
    std::lock_guard guard(lock);
    writeLine(level, message);
}

void RunDiagnostics::logError(const QString& category, const QString& context, const Error& error)
{
    const QString message = context + u": ["_s + error.domain() + u" code="_s
        + QString::number(error.code()) + u"] "_s + error.description();
    log(u"ERROR/"_s + category, message);
}

void RunDiagnostics::logError(const QString& category, const QString& context, const std::exception& error)
{
    // Overloads are chosen by static type, so an Error caught as std::exception arrives here; the
    // cast hands it to the other overload, which keeps its domain and code.
    if (const auto* known = dynamic_cast<const Error*>(&error)) {
        logError(category, context, *known);
        return;
    }
    // typeid on a polymorphic reference gives the real type, so a std::runtime_error passed as
    // std::exception is logged under its own name.
    logError(category, context, Error(typeName(typeid(error)), 0, QString::fromUtf8(error.what())));
}

QUrl RunDiagnostics::exportRecentRunsURL(int maxRuns)
{
    QStringList runs;
    {
        std::lock_guard guard(lock);
        ensureFolder();
        // A negative count is raised to 0, because mid takes a negative length to mean everything
        // up to the end.
        runs = runLogsNewestFirst().mid(0, std::max(maxRuns, 0));
        if (logFile.isOpen())
            ::fdatasync(logFile.get());
    }

    QStringList parts {
        u"诺维澜笺 诊断与报错日志汇总（导出时间："_s
            + clock().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u"，包含最近 "_s
            + QString::number(runs.size()) + u" 次启动）"_s,
        u"说明：本日志仅包含启动环境、运行状态与报错/崩溃排查信息，绝不包含任何剧本正文或语音内容。"_s,
        u"官方发布与反馈频道："_s + LegalCompliance::officialChannelURLString,
    };
    // The lock is already released, so other threads can log while the files are read. Section 1
    // is the newest run.
    for (qsizetype index = 0; index < runs.size(); ++index) {
        parts.append(u"\n==================== 第 "_s + QString::number(index + 1)
            + u" 次启动（"_s + runs.at(index) + u"）====================\n"_s
            + readLogTail(folder + u'/' + runs.at(index)));
    }
    if (runs.isEmpty())
        parts.append(u"\n（暂无已记录的启动日志）"_s);

    const QString name = u"诺维澜笺-诊断日志-最近"_s + QString::number(std::max<qsizetype>(runs.size(), 1))
        + u"次启动.txt"_s;
    const QString path = exportFolder + u'/' + name;
    try {
        FileOperations::makeOwnerOnlyFolder(exportFolder);
        AtomicWrite::replaceFile(path, parts.join(u'\n').toUtf8(),
            {.temporaryPrefix = u".export-"_s, .permissions = 0600});
    } catch (const Error& error) {
        throw Error::posix(int(error.code()), u"无法写入诊断日志汇总"_s);
    }
    return QUrl::fromLocalFile(path);
}

QString RunDiagnostics::currentFilePath() const
{
    std::lock_guard guard(lock);
    return currentFile;
}

// Owner-only, like the run logs in it; a failure shows later as an unopenable log and is not reported here.
void RunDiagnostics::ensureFolder() const
{
    try {
        FileOperations::makeOwnerOnlyFolder(folder);
    } catch (const Error&) {
    }
}

QStringList RunDiagnostics::runLogsNewestFirst() const
{
    QStringList runs;
    // pruneOldRuns deletes from this list, so the name filter also keeps other files in the folder
    // from being removed.
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        if (name.startsWith(u"run-"_s) && QFileInfo(name).suffix() == u"log"_s)
            runs.append(name);
    }
    // The launch time in the name orders the runs.
    std::sort(runs.begin(), runs.end(), std::greater<>());
    return runs;
}

// Keeps this launch's log whatever its name says (the clock may have gone back) and the newest others up to
// maxStoredRuns in all.
void RunDiagnostics::pruneOldRuns()
{
    QStringList others = runLogsNewestFirst();
    // With 12 runs listed, this one included, 11 others remain and keptOthers is 9, so indexes 9
    // and 10, the two oldest, are deleted and ten files stay. If this launch's file is not listed,
    // ten others are kept.
    const bool isCurrentListed = others.removeAll(QFileInfo(currentFile).fileName()) > 0;
    const qsizetype keptOthers = maxStoredRuns - (isCurrentListed ? 1 : 0);
    for (qsizetype index = keptOthers; index < others.size(); ++index)
        QFile::remove(folder + u'/' + others.at(index));
}

QStringList RunDiagnostics::headerLines(const QString& platform) const
{
    return {
        u"=== Session Start ("_s + platform + u") v"_s
            + ApplicationInfo::version() + u" (Build "_s + ApplicationInfo::build()
            + u") ==="_s,
        u"Bundle: "_s + orUnknown(QCoreApplication::applicationName()) + u" | OS: "_s
            + QSysInfo::prettyProductName() + u" ("_s + QSysInfo::kernelType() + u' '
            + QSysInfo::kernelVersion() + u") | Locale: "_s + QLocale::system().name(),
        u"Hardware: "_s + QString::number(QThread::idealThreadCount()) + u" cores | RAM: "_s
            + physicalMemoryText(),
    };
}

// Called with the lock held. One write per line on an append-only descriptor, so lines never interleave, then
// a synchronisation to disk; failures drop the line.
void RunDiagnostics::writeLine(const QString& level, const QString& message)
{
    if (!logFile.isOpen())
        return;
    const QDateTime now = clock();
    // Refreshed with every line, so a crash entry uses the offset of the last line written, even
    // after a daylight saving change.
    CrashHandler::setUtcOffset(now.offsetFromUtc());
    const QString line = u'[' + now.toString(u"HH:mm:ss.zzz"_s) + u"] ["_s
        + (Threads::isMainThread() ? u"main"_s : u"bg"_s) + u"] ["_s + level
        + u"] "_s + message + u'\n';
    if (FileOperations::writeAll(logFile.get(), line.toUtf8()))
        ::fdatasync(logFile.get());
}

}
