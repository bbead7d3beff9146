#include "Diagnostics/RunDiagnostics.h"

#include "KestrinePrinters.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <exception>
#include <functional>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

struct CrashOutcome {
    bool isKilledBySignal = false;
    int signalNumber = 0;
    QString log;
};

// Set in the child once its session has started, so a clock can crash on the next line it stamps.
std::atomic<bool> isClockArmed {false};

[[noreturn]] void crashInsideTheClock()
{
    ::raise(SIGSEGV);
    std::abort();
}

// Starts a session in a forked child, lets the child crash on purpose and returns how it ended and its log.
CrashOutcome crashInChild(const std::function<void(RunDiagnostics&)>& crash)
{
    QTemporaryDir folder;
    EXPECT_TRUE(folder.isValid());
    const QString logFolder = folder.path() + u"/Diagnostics"_s;

    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return {};
    }
    if (child == 0) {
        // A child stuck in a deadlock ends by SIGALRM instead of hanging the test run.
        ::alarm(60);
        RunDiagnostics diagnostics(logFolder, folder.path() + u"/Private"_s, [] {
            if (isClockArmed.load())
                crashInsideTheClock();
            return QDateTime::currentDateTime();
        });
        diagnostics.startSession(u"Linux"_s);
        crash(diagnostics);
        ::_exit(0);
    }

    CrashOutcome outcome;
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    outcome.isKilledBySignal = WIFSIGNALED(status);
    outcome.signalNumber = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    const QStringList runs = QDir(logFolder).entryList({u"run-*.log"_s}, QDir::Files);
    EXPECT_EQ(runs.size(), 1);
    if (!runs.isEmpty()) {
        QFile file(logFolder + u'/' + runs.first());
        if (file.open(QIODevice::ReadOnly))
            outcome.log = QString::fromUtf8(file.readAll());
    }
    return outcome;
}

// An exception leaving a noexcept function calls std::terminate with that exception still active, before the
// test framework's own catch can see it.
void runWithoutHandler(const std::function<void()>& body) noexcept
{
    body();
}

// A page that may not be touched, mapped in the parent before forking so both know its address. (A null
// pointer would not do: the undefined-behaviour sanitizer stops the child before the fault.)
void* guardPage()
{
    static void* const page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return page;
}

struct CrashCase {
    const char* name;
    std::function<void(RunDiagnostics&)> crash;
    int expectedSignal;
    QString expectedThread;
    QString expectedMessage;
};

class RunDiagnosticsCrashTest : public testing::TestWithParam<CrashCase> { };

TEST_P(RunDiagnosticsCrashTest, WritesOneCrashEntryWithACallStackAndEndsTheProcess)
{
    const CrashCase& entry = GetParam();
    ASSERT_NE(guardPage(), MAP_FAILED);
    const QString expectedMessage = QString(entry.expectedMessage)
                                        .replace(u"{guardPage}"_s,
                                            u"0x"_s + QString::number(quintptr(guardPage()), 16));
    const CrashOutcome outcome = crashInChild(entry.crash);

    ASSERT_TRUE(outcome.isKilledBySignal);
    EXPECT_EQ(outcome.signalNumber, entry.expectedSignal) << strsignal(outcome.signalNumber);
    EXPECT_TRUE(outcome.log.endsWith(u'\n'));

    const QStringList lines = outcome.log.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4) << outcome.log.toStdString();
    for (int index = 0; index < 3; ++index)
        EXPECT_TRUE(lines[index].contains(u"] [main] [APP] "_s)) << lines[index].toStdString();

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
        EXPECT_FALSE(frame.startsWith(u'[')) << frame.toStdString();
        EXPECT_TRUE(frame.contains(u"[0x"_s)) << frame.toStdString();
    }
}

const CrashCase crashCases[] = {
    {"UncaughtStdException",
        [](RunDiagnostics&) { runWithoutHandler([] { throw std::runtime_error("磁盘已满"); }); },
        SIGABRT, u"main"_s, u"Uncaught exception: std::runtime_error — 磁盘已满"_s},
    {"UncaughtError",
        [](RunDiagnostics&) {
            runWithoutHandler([] { throw Error(u"Norvelia.Export"_s, 1, u"无法导出"_s); });
        },
        SIGABRT, u"main"_s, u"Uncaught exception: Kestrine::Error — [Norvelia.Export code=1] 无法导出"_s},
    {"UncaughtErrorWithoutDescription",
        [](RunDiagnostics&) { runWithoutHandler([] { throw Error(u"Norvelia.Export"_s, 1, QString()); }); },
        SIGABRT, u"main"_s, u"Uncaught exception: Kestrine::Error — [Norvelia.Export code=1] no reason"_s},
    {"UncaughtExceptionWithoutReason",
        [](RunDiagnostics&) { runWithoutHandler([] { throw std::runtime_error(""); }); },
        SIGABRT, u"main"_s, u"Uncaught exception: std::runtime_error — no reason"_s},
    {"UncaughtNonStandardException",
        [](RunDiagnostics&) { runWithoutHandler([] { throw 42; }); },
        SIGABRT, u"main"_s, u"Uncaught exception: int — no reason"_s},
    {"UncaughtExceptionOnABackgroundThread",
        [](RunDiagnostics&) { std::thread([] { throw std::logic_error("worker"); }).join(); },
        SIGABRT, u"bg"_s, u"Uncaught exception: std::logic_error — worker"_s},
    {"TerminateWithoutException",
        [](RunDiagnostics&) { std::terminate(); },
        SIGABRT, u"main"_s,
        u"Uncaught exception: (none) — std::terminate was called without an active exception"_s},
    {"RaisedSegmentationFault",
        [](RunDiagnostics&) { ::raise(SIGSEGV); },
        SIGSEGV, u"main"_s, u"Fatal signal: SIGSEGV (11)"_s},
    {"WriteToAnInaccessiblePage",
        [](RunDiagnostics&) { *static_cast<volatile char*>(guardPage()) = 1; },
        SIGSEGV, u"main"_s, u"Fatal signal: SIGSEGV (11) at address {guardPage}"_s},
    {"RaisedBusError",
        [](RunDiagnostics&) { ::raise(SIGBUS); },
        SIGBUS, u"main"_s, u"Fatal signal: SIGBUS (7)"_s},
    {"RaisedFloatingPointError",
        [](RunDiagnostics&) { ::raise(SIGFPE); },
        SIGFPE, u"main"_s, u"Fatal signal: SIGFPE (8)"_s},
    {"RaisedIllegalInstruction",
        [](RunDiagnostics&) { ::raise(SIGILL); },
        SIGILL, u"main"_s, u"Fatal signal: SIGILL (4)"_s},
    {"Abort",
        [](RunDiagnostics&) { std::abort(); },
        SIGABRT, u"main"_s, u"Fatal signal: SIGABRT (6)"_s},
    {"SignalOnABackgroundThread",
        [](RunDiagnostics&) { std::thread([] { ::raise(SIGSEGV); }).join(); },
        SIGSEGV, u"bg"_s, u"Fatal signal: SIGSEGV (11)"_s},
    // The clock runs while the log's lock is held: the crash entry must not wait for that lock.
    {"SignalWhileTheLogLockIsHeld",
        [](RunDiagnostics& diagnostics) {
            isClockArmed.store(true);
            diagnostics.log(u"UI"_s, u"never written"_s);
        },
        SIGSEGV, u"main"_s, u"Fatal signal: SIGSEGV (11)"_s},
};

INSTANTIATE_TEST_SUITE_P(Crashes, RunDiagnosticsCrashTest, testing::ValuesIn(crashCases),
    [](const testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

TEST(RunDiagnosticsHandlerTest, ReleasingTheLogPutsBackTheEarlierHandlers)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGSEGV, nullptr, &before), 0);
    const std::terminate_handler terminateBefore = std::get_terminate();
    {
        RunDiagnostics diagnostics(folder.path(), folder.path() + u"/Private"_s);
        diagnostics.startSession(u"Linux"_s);
        struct sigaction during {};
        ASSERT_EQ(::sigaction(SIGSEGV, nullptr, &during), 0);
        EXPECT_NE(reinterpret_cast<void*>(during.sa_sigaction), reinterpret_cast<void*>(before.sa_sigaction));
        EXPECT_NE(std::get_terminate(), terminateBefore);
    }
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGSEGV, nullptr, &after), 0);
    EXPECT_EQ(reinterpret_cast<void*>(after.sa_sigaction), reinterpret_cast<void*>(before.sa_sigaction));
    EXPECT_EQ(after.sa_flags, before.sa_flags);
    EXPECT_EQ(std::get_terminate(), terminateBefore);
}

}
