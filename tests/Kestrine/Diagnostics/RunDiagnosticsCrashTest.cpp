/*
 * Checks what a run log leaves behind when its process dies, and that its crash handlers go away
 * with it. Each crash case runs in a separate helper program, since the crash ends the process;
 * the test then compares the signal that ended it and the log file with the case's expectations.
 * The log must hold three ordinary lines, one crash line and a call stack, in that order. A last
 * test stays inside the test process and compares the signal and terminate handlers before, during
 * and after the life of a log.
 */
#include "Kestrine/Diagnostics/RunDiagnostics.h"

#include "KestrinePrinters.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <exception>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

struct CrashOutcome {
    bool isKilledBySignal = false;
    // Stays 0 when the program exited by itself, for instance with code 64 for an unknown crash
    // name.
    int signalNumber = 0;
    // The address of the program's page that may not be touched.
    QString guardPage;
    // The whole file as text, or empty when no log could be read.
    QString log;
};

// Starts a session in RunDiagnosticsCrashProgram, lets it crash on purpose and returns how it ended and its
// log.
CrashOutcome crashInProgram(const char* crash)
{
    QTemporaryDir folder;
    // EXPECT is used throughout this function because GoogleTest's ASSERT macros return without a
    // value, which a function with a result does not allow.
    EXPECT_TRUE(folder.isValid());
    const QString logFolder = folder.path() + u"/Diagnostics"_s;

    QProcess program;
    // Errors pass straight through to the test's own output, while standard output is kept apart
    // so that the guard page's address can be read from it.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QString::fromUtf8(NORVELIA_TEST_PROGRAMS_DIR "/RunDiagnosticsCrashProgram"),
        {QString::fromUtf8(crash), logFolder, folder.path() + u"/Private"_s});
    // Longer than the program's own 60-second alarm, so a deadlock shows up as an end by SIGALRM,
    // not as a timeout here.
    EXPECT_TRUE(program.waitForFinished(90000));

    CrashOutcome outcome;
    // A crashed process's exit code is the number of the signal that ended it.
    outcome.isKilledBySignal = program.exitStatus() == QProcess::CrashExit;
    outcome.signalNumber = outcome.isKilledBySignal ? program.exitCode() : 0;
    const QByteArray output = program.readAllStandardOutput();
    // The prefix is 10 characters long, so "guardPage 0x7f00" followed by a line break leaves
    // "0x7f00".
    if (output.startsWith("guardPage "))
        outcome.guardPage = QString::fromUtf8(output.mid(10)).trimmed();
    const QStringList runs = QDir(logFolder).entryList({u"run-*.log"_s}, QDir::Files);
    EXPECT_EQ(runs.size(), 1);
    if (!runs.isEmpty()) {
        // The log is copied into the outcome here because the temporary folder is deleted when
        // this function returns.
        QFile file(logFolder + u'/' + runs.first());
        if (file.open(QIODevice::ReadOnly))
            outcome.log = QString::fromUtf8(file.readAll());
    }
    return outcome;
}

// A crash of the program, named as the program knows it, and the entry it must leave.
struct CrashCase {
    // Must equal a key in the helper program's table. It also becomes part of the test's name, so
    // it may hold only letters, digits and underscores.
    const char* name;
    int expectedSignal;
    QString expectedThread;
    // May contain {guardPage}, which the test replaces with the address the program printed, as
    // that address is known only at run time.
    QString expectedMessage;
};

class RunDiagnosticsCrashTest : public testing::TestWithParam<CrashCase> { };

TEST_P(RunDiagnosticsCrashTest, WritesOneCrashEntryWithACallStackAndEndsTheProcess)
{
    const CrashCase& entry = GetParam();
    const CrashOutcome outcome = crashInProgram(entry.name);
    const QString expectedMessage = QString(entry.expectedMessage).replace(u"{guardPage}"_s, outcome.guardPage);

    ASSERT_TRUE(outcome.isKilledBySignal);
    EXPECT_EQ(outcome.signalNumber, entry.expectedSignal) << strsignal(outcome.signalNumber);
    EXPECT_TRUE(outcome.log.endsWith(u'\n'));

    const QStringList lines = outcome.log.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4) << outcome.log.toStdString();
    // These lines come from starting the session, so the crash entry is expected at index 3.
    for (int index = 0; index < 3; ++index)
        EXPECT_TRUE(lines[index].contains(u"] [main] [APP] "_s)) << lines[index].toStdString();

    // Captures the thread tag first and the message second; the time must have the form
    // 12:34:56.789.
    static const QRegularExpression crashLine(
        u"^\\[\\d{2}:\\d{2}:\\d{2}\\.\\d{3}\\] \\[(main|bg)\\] \\[CRASH\\] (.*)$"_s);
    const QRegularExpressionMatch match = crashLine.match(lines[3]);
    ASSERT_TRUE(match.hasMatch()) << lines[3].toStdString();
    EXPECT_EQ(match.captured(1), entry.expectedThread);
    EXPECT_EQ(match.captured(2), expectedMessage);

    // The rest of the entry is the call stack, one frame per line, and nothing else was written.
    const QStringList frames = lines.mid(4);
    EXPECT_GE(frames.size(), 2);
    for (const QString& frame : frames) {
        // Log entries start with a bracket, so this catches a second one. An uncaught exception
        // ends in SIGABRT, which is also logged when raised by itself, yet only one entry may
        // appear.
        EXPECT_FALSE(frame.startsWith(u'[')) << frame.toStdString();
        EXPECT_TRUE(frame.contains(u"[0x"_s)) << frame.toStdString();
    }
}

// Signals that are merely raised are expected without an address; only the real write to the
// inaccessible page must name the one it touched. The numbers in the messages are Linux signal
// numbers.
const CrashCase crashCases[] = {
    {"UncaughtStdException", SIGABRT, u"main"_s, u"Uncaught exception: std::runtime_error — 磁盘已满"_s},
    {"UncaughtError", SIGABRT, u"main"_s,
        u"Uncaught exception: Kestrine::Error — [Norvelia.Export code=1] 无法导出"_s},
    {"UncaughtErrorWithoutDescription", SIGABRT, u"main"_s,
        u"Uncaught exception: Kestrine::Error — [Norvelia.Export code=1] no reason"_s},
    {"UncaughtExceptionWithoutReason", SIGABRT, u"main"_s, u"Uncaught exception: std::runtime_error — no reason"_s},
    {"UncaughtNonStandardException", SIGABRT, u"main"_s, u"Uncaught exception: int — no reason"_s},
    {"UncaughtExceptionOnABackgroundThread", SIGABRT, u"bg"_s, u"Uncaught exception: std::logic_error — worker"_s},
    {"TerminateWithoutException", SIGABRT, u"main"_s,
        u"Uncaught exception: (none) — std::terminate was called without an active exception"_s},
    {"RaisedSegmentationFault", SIGSEGV, u"main"_s, u"Fatal signal: SIGSEGV (11)"_s},
    {"WriteToAnInaccessiblePage", SIGSEGV, u"main"_s, u"Fatal signal: SIGSEGV (11) at address {guardPage}"_s},
    {"RaisedBusError", SIGBUS, u"main"_s, u"Fatal signal: SIGBUS (7)"_s},
    {"RaisedFloatingPointError", SIGFPE, u"main"_s, u"Fatal signal: SIGFPE (8)"_s},
    {"RaisedIllegalInstruction", SIGILL, u"main"_s, u"Fatal signal: SIGILL (4)"_s},
    {"Abort", SIGABRT, u"main"_s, u"Fatal signal: SIGABRT (6)"_s},
    {"SignalOnABackgroundThread", SIGSEGV, u"bg"_s, u"Fatal signal: SIGSEGV (11)"_s},
    // The clock runs while the log's lock is held: the crash entry must not wait for that lock.
    {"SignalWhileTheLogLockIsHeld", SIGSEGV, u"main"_s, u"Fatal signal: SIGSEGV (11)"_s},
};

// Names each case after its crash instead of its index, so a single one can be picked with a test
// filter.
INSTANTIATE_TEST_SUITE_P(Crashes, RunDiagnosticsCrashTest, testing::ValuesIn(crashCases),
    [](const testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

TEST(RunDiagnosticsHandlerTest, ReleasingTheLogPutsBackTheEarlierHandlers)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct sigaction before {};
    // With a null new action, sigaction only reports the current handler and changes nothing.
    ASSERT_EQ(::sigaction(SIGSEGV, nullptr, &before), 0);
    const std::terminate_handler terminateBefore = std::get_terminate();
    {
        // The inner block matters: the log is destroyed at its closing brace, and that must
        // restore the handlers.
        RunDiagnostics diagnostics(folder.path(), folder.path() + u"/Private"_s);
        diagnostics.startSession(u"Linux"_s);
        struct sigaction during {};
        ASSERT_EQ(::sigaction(SIGSEGV, nullptr, &during), 0);
        // Without proof that the handlers really changed, the equalities after the block would
        // also hold for a log that installed none.
        EXPECT_NE(reinterpret_cast<void*>(during.sa_sigaction), reinterpret_cast<void*>(before.sa_sigaction));
        EXPECT_NE(std::get_terminate(), terminateBefore);
    }
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGSEGV, nullptr, &after), 0);
    EXPECT_EQ(reinterpret_cast<void*>(after.sa_sigaction), reinterpret_cast<void*>(before.sa_sigaction));
    // The flags are compared too, since they change how a signal is delivered even when the
    // handler is the same.
    EXPECT_EQ(after.sa_flags, before.sa_flags);
    EXPECT_EQ(std::get_terminate(), terminateBefore);
}

}
