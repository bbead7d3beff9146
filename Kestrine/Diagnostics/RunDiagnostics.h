#pragma once

#include "Kestrine/Files/FileDescriptor.h"
#include "Kestrine/Foundation/Error.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>
#include <mutex>

namespace Kestrine {

// The program's only log: one file per launch ("run-yyyyMMdd-HHmmss.log") in the diagnostics folder, the
// newest ten kept, each line synchronised to disk before the call returns so a crash right after still leaves
// it there. Starting the session also installs the crash handler, which adds a "CRASH" entry. The export
// gathers the recent runs into one summary file in the user's private folder. It records the start-up
// environment, state changes and errors; never script or dictated text. Any thread may log.
class RunDiagnostics {
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int maxStoredRuns = 10;
    static constexpr qint64 maxExportedBytesPerRun = 262144;

    // The process-wide log: the user's data folder's "Norvelia/Diagnostics" (or the private folder's
    // "Diagnostics" when there is no data location), exports in the private folder, the system clock.
    static RunDiagnostics& shared();

    // A log of its own in logFolder, exporting into exportFolder, reading the time from clock.
    RunDiagnostics(QString logFolder, QString exportFolder, Clock clock = &QDateTime::currentDateTime);
    ~RunDiagnostics();
    RunDiagnostics(const RunDiagnostics&) = delete;
    RunDiagnostics& operator=(const RunDiagnostics&) = delete;


    // Once per log: opens this launch's file, prunes old runs, writes the three "APP" header lines and
    // installs the crash handler. Later calls do nothing. Never fails: without a file, lines are dropped.
    void startSession(const QString& platform);

    // Appends "[HH:mm:ss.zzz] [main|bg] [level] message"; nothing before the session or without a file.
    void log(const QString& level, const QString& message);

    // Logs at "ERROR/" + category: context + ": [" + domain + " code=" + code + "] " + description.
    void logError(const QString& category, const QString& context, const Error& error);
    // Any other exception counts as domain = its type name, code 0, description = what().
    void logError(const QString& category, const QString& context, const std::exception& error);

    // Writes the summary of the newest maxRuns run logs (the last maxExportedBytesPerRun bytes of each) to
    // "诺维澜笺-诊断日志-最近<n>次启动.txt" in the export folder and returns its URL; throws Error when it
    // cannot be written.
    QUrl exportRecentRunsURL(int maxRuns);

    // This launch's run log; empty before the session.
    QString currentFilePath() const;
    const QString& logFolder() const { return folder; }

private:
    void ensureFolder() const;
    QStringList runLogsNewestFirst() const;
    void pruneOldRuns();
    QStringList headerLines(const QString& platform) const;
    void writeLine(const QString& level, const QString& message);

    const QString folder;
    const QString exportFolder;
    const Clock clock;

    // Guards the session start, every line and the export's listing.
    mutable std::mutex lock;
    QString currentFile;
    FileDescriptor logFile;
    bool isStarted = false;
};

}
