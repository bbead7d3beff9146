#include "Diagnostics/RunDiagnostics.h"

#include "Diagnostics/CrashHandler.h"
#include "Diagnostics/PrivateFolder.h"
#include "ApplicationInfo.h"
#include "Texts/LegalCompliance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cxxabi.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <typeinfo>
#include <unistd.h>

namespace {

bool isMainThread()
{
    if (const QCoreApplication* application = QCoreApplication::instance())
        return QThread::currentThread() == application->thread();
    return ::syscall(SYS_gettid) == ::getpid();
}

// Writes all bytes, retrying after interruptions and partial writes; false on any other failure.
bool writeAll(int descriptor, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (count > 0) {
            written += count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count == 0)
            errno = EIO;
        return false;
    }
    return true;
}

QString typeName(const std::type_info& type)
{
    int status = -1;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    return name;
}

QString physicalMemoryText()
{
    const double bytes = double(::sysconf(_SC_PHYS_PAGES)) * double(::sysconf(_SC_PAGESIZE));
    return QString::number(bytes / double(Q_INT64_C(1) << 30), 'f', 1) + QStringLiteral(" GB");
}

QString orUnknown(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("?") : text;
}

// The run's text for the summary: the whole file, or its last maxExportedBytesPerRun bytes after a note on
// how many were cut.
QString readLogTail(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(读取失败)");
    constexpr qint64 limit = RunDiagnostics::maxExportedBytesPerRun;
    const qint64 size = file.size();
    if (size > limit && file.seek(size - limit)) {
        // A character cut at the start decodes to replacement characters.
        return QStringLiteral("…（日志较长，已截断前 ") + QString::number(size - limit)
            + QStringLiteral(" 字节，仅保留末尾）…\n") + QString::fromUtf8(file.read(limit));
    }
    file.seek(0);
    return QString::fromUtf8(file.readAll());
}

// Replaces folder/name with the bytes in one step: an owner-only temporary file, synchronised, then renamed.
void writePrivateFileAtomically(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString action = QStringLiteral("写入诊断日志汇总");
    if (!PrivateFolder::make(folder))
        throw Error::posix(errno, action);
    QByteArray temporaryPath = QFile::encodeName(folder + QStringLiteral("/.export-XXXXXX"));
    const int descriptor = ::mkostemp(temporaryPath.data(), O_CLOEXEC);
    if (descriptor < 0)
        throw Error::posix(errno, action);
    const bool isWritten = writeAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    const int writeError = errno;
    const bool isClosed = ::close(descriptor) == 0;
    const int closeError = errno;
    if (!isWritten || !isClosed) {
        ::unlink(temporaryPath.constData());
        throw Error::posix(!isWritten ? writeError : closeError, action);
    }
    if (::rename(temporaryPath.constData(), QFile::encodeName(folder + u'/' + name).constData()) != 0) {
        const int renameError = errno;
        ::unlink(temporaryPath.constData());
        throw Error::posix(renameError, action);
    }
}

}

RunDiagnostics& RunDiagnostics::shared()
{
    static RunDiagnostics* const instance = [] {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QString logFolder = data.isEmpty() ? PrivateFolder::location() + QStringLiteral("/Diagnostics")
                                                 : data + QStringLiteral("/Norvelia/Diagnostics");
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
    if (fileDescriptor >= 0) {
        CrashHandler::uninstall(fileDescriptor);
        ::close(fileDescriptor);
    }
}

void RunDiagnostics::startSession(const QString& platform)
{
    std::lock_guard guard(lock);
    if (isStarted)
        return;
    isStarted = true;
    ensureFolder();
    currentFile = folder + QStringLiteral("/run-") + clock().toString(QStringLiteral("yyyyMMdd-HHmmss"))
        + QStringLiteral(".log");
    // A launch in the same second as the previous one empties and reuses its file.
    fileDescriptor = ::open(QFile::encodeName(currentFile).constData(),
        O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fileDescriptor >= 0)
        ::fchmod(fileDescriptor, 0600);
    pruneOldRuns();
    for (const QString& line : headerLines(platform))
        writeLine(QStringLiteral("APP"), line);
    if (fileDescriptor >= 0)
        CrashHandler::install(fileDescriptor);
}

void RunDiagnostics::log(const QString& level, const QString& message)
{
    std::lock_guard guard(lock);
    writeLine(level, message);
}

void RunDiagnostics::logError(const QString& category, const QString& context, const Error& error)
{
    const QString message = context + QStringLiteral(": [") + error.domain() + QStringLiteral(" code=")
        + QString::number(error.code()) + QStringLiteral("] ") + error.description();
    log(QStringLiteral("ERROR/") + category, message);
}

void RunDiagnostics::logError(const QString& category, const QString& context, const std::exception& error)
{
    if (const auto* known = dynamic_cast<const Error*>(&error)) {
        logError(category, context, *known);
        return;
    }
    logError(category, context, Error(typeName(typeid(error)), 0, QString::fromUtf8(error.what())));
}

QUrl RunDiagnostics::exportRecentRunsURL(int maxRuns)
{
    QStringList runs;
    {
        std::lock_guard guard(lock);
        ensureFolder();
        runs = runLogsNewestFirst().mid(0, std::max(maxRuns, 0));
        if (fileDescriptor >= 0)
            ::fdatasync(fileDescriptor);
    }

    QStringList parts {
        QStringLiteral("诺维澜笺 诊断与报错日志汇总（导出时间：")
            + clock().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("，包含最近 ")
            + QString::number(runs.size()) + QStringLiteral(" 次启动）"),
        QStringLiteral("说明：本日志仅包含启动环境、运行状态与报错/崩溃排查信息，绝不包含任何剧本正文或语音内容。"),
        QStringLiteral("官方发布与反馈频道：") + LegalCompliance::officialChannelURLString,
    };
    for (qsizetype index = 0; index < runs.size(); ++index) {
        parts.append(QStringLiteral("\n==================== 第 ") + QString::number(index + 1)
            + QStringLiteral(" 次启动（") + runs.at(index) + QStringLiteral("）====================\n")
            + readLogTail(folder + u'/' + runs.at(index)));
    }
    if (runs.isEmpty())
        parts.append(QStringLiteral("\n（暂无已记录的启动日志）"));

    const QString name = QStringLiteral("诺维澜笺-诊断日志-最近") + QString::number(std::max<qsizetype>(runs.size(), 1))
        + QStringLiteral("次启动.txt");
    writePrivateFileAtomically(exportFolder, name, parts.join(u'\n').toUtf8());
    return QUrl::fromLocalFile(exportFolder + u'/' + name);
}

QString RunDiagnostics::currentFilePath() const
{
    std::lock_guard guard(lock);
    return currentFile;
}

// Owner-only, like the run logs in it; a failure shows later as an unopenable log and is not reported here.
void RunDiagnostics::ensureFolder() const
{
    PrivateFolder::make(folder);
}

QStringList RunDiagnostics::runLogsNewestFirst() const
{
    QStringList runs;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        if (name.startsWith(QStringLiteral("run-")) && QFileInfo(name).suffix() == QStringLiteral("log"))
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
    const bool isCurrentListed = others.removeAll(QFileInfo(currentFile).fileName()) > 0;
    const qsizetype keptOthers = maxStoredRuns - (isCurrentListed ? 1 : 0);
    for (qsizetype index = keptOthers; index < others.size(); ++index)
        QFile::remove(folder + u'/' + others.at(index));
}

QStringList RunDiagnostics::headerLines(const QString& platform) const
{
    return {
        QStringLiteral("=== Session Start (") + platform + QStringLiteral(") v")
            + orUnknown(QCoreApplication::applicationVersion()) + QStringLiteral(" (Build ") + orUnknown(ApplicationInfo::build())
            + QStringLiteral(") ==="),
        QStringLiteral("Bundle: ") + orUnknown(QCoreApplication::applicationName()) + QStringLiteral(" | OS: ")
            + QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + u' '
            + QSysInfo::kernelVersion() + QStringLiteral(") | Locale: ") + QLocale::system().name(),
        QStringLiteral("Hardware: ") + QString::number(QThread::idealThreadCount()) + QStringLiteral(" cores | RAM: ")
            + physicalMemoryText(),
    };
}

// Called with the lock held. One write per line on an append-only descriptor, so lines never interleave, then
// a synchronisation to disk; failures drop the line.
void RunDiagnostics::writeLine(const QString& level, const QString& message)
{
    if (fileDescriptor < 0)
        return;
    const QDateTime now = clock();
    CrashHandler::setUtcOffset(now.offsetFromUtc());
    const QString line = u'[' + now.toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("] [")
        + (isMainThread() ? QStringLiteral("main") : QStringLiteral("bg")) + QStringLiteral("] [") + level
        + QStringLiteral("] ") + message + u'\n';
    if (writeAll(fileDescriptor, line.toUtf8()))
        ::fdatasync(fileDescriptor);
}
