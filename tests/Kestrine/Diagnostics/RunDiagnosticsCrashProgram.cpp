// Starts a run log and crashes on purpose, for the crash handler's test.
//
//   RunDiagnosticsCrashProgram <crash> <log folder> <export folder>
//     maps a page that may not be touched and prints "guardPage 0x<address>", starts a session of a run log
//     in the log folder, then crashes the way the crash's name says (see crashes below). It ends by the
//     crash; exit code 64 means an unknown crash, 0 a crash that did not happen.

#include "Kestrine/Diagnostics/RunDiagnostics.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

// Set once the session has started, so the clock crashes on the next line it stamps.
std::atomic<bool> isClockArmed {false};

[[noreturn]] void crashInsideTheClock()
{
    ::raise(SIGSEGV);
    std::abort();
}

// An exception leaving a noexcept function calls std::terminate with that exception still active, before
// anything could catch it.
void runWithoutHandler(const std::function<void()>& body) noexcept
{
    body();
}

// A page that may not be touched. (A null pointer would not do: the undefined-behaviour sanitizer stops the
// program before the fault.)
void* guardPage()
{
    static void* const page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return page;
}

const std::map<std::string, std::function<void(RunDiagnostics&)>> crashes {
    {"UncaughtStdException",
        [](RunDiagnostics&) { runWithoutHandler([] { throw std::runtime_error("磁盘已满"); }); }},
    {"UncaughtError",
        [](RunDiagnostics&) { runWithoutHandler([] { throw Error(u"Norvelia.Export"_s, 1, u"无法导出"_s); }); }},
    {"UncaughtErrorWithoutDescription",
        [](RunDiagnostics&) { runWithoutHandler([] { throw Error(u"Norvelia.Export"_s, 1, QString()); }); }},
    {"UncaughtExceptionWithoutReason",
        [](RunDiagnostics&) { runWithoutHandler([] { throw std::runtime_error(""); }); }},
    {"UncaughtNonStandardException", [](RunDiagnostics&) { runWithoutHandler([] { throw 42; }); }},
    {"UncaughtExceptionOnABackgroundThread",
        [](RunDiagnostics&) { std::thread([] { throw std::logic_error("worker"); }).join(); }},
    {"TerminateWithoutException", [](RunDiagnostics&) { std::terminate(); }},
    {"RaisedSegmentationFault", [](RunDiagnostics&) { ::raise(SIGSEGV); }},
    {"WriteToAnInaccessiblePage", [](RunDiagnostics&) { *static_cast<volatile char*>(guardPage()) = 1; }},
    {"RaisedBusError", [](RunDiagnostics&) { ::raise(SIGBUS); }},
    {"RaisedFloatingPointError", [](RunDiagnostics&) { ::raise(SIGFPE); }},
    {"RaisedIllegalInstruction", [](RunDiagnostics&) { ::raise(SIGILL); }},
    {"Abort", [](RunDiagnostics&) { std::abort(); }},
    {"SignalOnABackgroundThread", [](RunDiagnostics&) { std::thread([] { ::raise(SIGSEGV); }).join(); }},
    // The clock runs while the log's lock is held: the crash entry must not wait for that lock.
    {"SignalWhileTheLogLockIsHeld",
        [](RunDiagnostics& diagnostics) {
            isClockArmed.store(true);
            diagnostics.log(u"UI"_s, u"never written"_s);
        }},
};

}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 4 || !crashes.contains(argv[1]) || guardPage() == MAP_FAILED)
        return 64;
    std::printf("guardPage 0x%llx\n", (unsigned long long)(quintptr(guardPage())));
    std::fflush(stdout);

    // A program stuck in a deadlock ends by SIGALRM instead of hanging the test run.
    ::alarm(60);
    RunDiagnostics diagnostics(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), [] {
        if (isClockArmed.load())
            crashInsideTheClock();
        return QDateTime::currentDateTime();
    });
    diagnostics.startSession(u"Linux"_s);
    crashes.at(argv[1])(diagnostics);
    return 0;
}
