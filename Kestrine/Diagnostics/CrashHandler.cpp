#include "Kestrine/Diagnostics/CrashHandler.h"

#include "Kestrine/Files/FileOperations.h"
#include "Kestrine/Files/Threads.h"
#include "Kestrine/Foundation/Error.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace Kestrine::CrashHandler {

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int fatalSignalCount = sizeof(fatalSignals) / sizeof(fatalSignals[0]);
constexpr int maxFrames = 128;

std::atomic<int> logDescriptorInUse{-1};
std::atomic<int> utcOffsetSeconds{0};
std::atomic<long> crashingThread{0};

// Installation state; never touched on the crash path.
std::mutex installLock;
bool isInstalled = false;
struct sigaction previousActions[fatalSignalCount];
std::terminate_handler previousTerminate = nullptr;
alignas(16) char alternateStack[64 * 1024];

// A fixed buffer for the entry's first line: no allocation, so the signal path may use it.
class CrashText {
public:
    void append(const char* text)
    {
        while (*text && length < capacity)
            data[length++] = *text++;
    }

    void appendDecimal(unsigned long long value, int minimumDigits = 1)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value > 0 && count < int(sizeof(digits)));
        while (count < minimumDigits && count < int(sizeof(digits)))
            digits[count++] = '0';
        while (count > 0 && length < capacity)
            data[length++] = digits[--count];
    }

    void appendHex(std::uintptr_t value)
    {
        append("0x");
        char digits[2 * sizeof(value)];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value > 0);
        while (count > 0 && length < capacity)
            data[length++] = digits[--count];
    }

    // Ends the line (even when the text was cut short) and writes it with as few writes as the kernel allows;
    // a line the kernel refuses is lost, as nothing else can be done on the crash path.
    void writeLine(int descriptor)
    {
        data[length++] = '\n';
        [[maybe_unused]] const bool isWritten = FileOperations::writeAll(descriptor, QByteArrayView(data, length));
    }

private:
    static constexpr std::size_t capacity = 4095;
    char data[capacity + 1];
    std::size_t length = 0;
};

void appendLinePrefix(CrashText& text)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long local = (long long)now.tv_sec + utcOffsetSeconds.load();
    const long long secondOfDay = ((local % 86400) + 86400) % 86400;
    text.append("[");
    text.appendDecimal(secondOfDay / 3600, 2);
    text.append(":");
    text.appendDecimal(secondOfDay / 60 % 60, 2);
    text.append(":");
    text.appendDecimal(secondOfDay % 60, 2);
    text.append(".");
    text.appendDecimal(now.tv_nsec / 1000000, 3);
    text.append(Threads::isMainThread() ? "] [main] [CRASH] " : "] [bg] [CRASH] ");
}

const char* signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// Only the first crash is recorded. A second one on the same thread (a fault inside this handler) ends the
// process at once; one on another thread gives the first a moment to finish its entry, never waiting on a lock.
bool beginCrash()
{
    const long self = Threads::currentThreadId();
    long expected = 0;
    if (crashingThread.compare_exchange_strong(expected, self))
        return true;
    if (expected != self) {
        timespec pause {1, 0};
        ::nanosleep(&pause, nullptr);
    }
    return false;
}

// Writes the entry's first line, then the call stack (one frame per line) and synchronises the file.
void writeEntry(CrashText& text)
{
    const int descriptor = logDescriptorInUse.load();
    if (descriptor < 0)
        return;
    text.writeLine(descriptor);
    void* frames[maxFrames];
    const int frameCount = ::backtrace(frames, maxFrames);
    ::backtrace_symbols_fd(frames, frameCount, descriptor);
    ::fdatasync(descriptor);
}

[[noreturn]] void endProcess(int signalNumber)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
    ::raise(signalNumber);
    ::_exit(128 + signalNumber);
}

void appendCurrentException(CrashText& text)
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) {
        text.append("(none) — std::terminate was called without an active exception");
        return;
    }
    int status = -1;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    text.append(status == 0 && demangled ? demangled : type->name());
    std::free(demangled);
    text.append(" — ");
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const Error& error) {
        text.append("[");
        text.append(error.domain().toUtf8().constData());
        text.append(" code=");
        if (error.code() < 0)
            text.append("-");
        text.appendDecimal(error.code() < 0 ? 0ULL - (unsigned long long)error.code() : (unsigned long long)error.code());
        text.append("] ");
        text.append(*error.what() ? error.what() : "no reason");
    } catch (const std::exception& exception) {
        const char* reason = exception.what();
        text.append(reason && *reason ? reason : "no reason");
    } catch (...) {
        text.append("no reason");
    }
}

[[noreturn]] void handleTerminate()
{
    if (beginCrash()) {
        CrashText text;
        appendLinePrefix(text);
        text.append("Uncaught exception: ");
        appendCurrentException(text);
        writeEntry(text);
    }
    endProcess(SIGABRT);
}

void handleSignal(int signalNumber, siginfo_t* info, void*)
{
    if (beginCrash()) {
        CrashText text;
        appendLinePrefix(text);
        text.append("Fatal signal: ");
        text.append(signalName(signalNumber));
        text.append(" (");
        text.appendDecimal((unsigned long long)signalNumber);
        text.append(")");
        // A positive code means the kernel raised it for a faulting instruction, so the address is real.
        if (info && info->si_code > 0 && signalNumber != SIGABRT) {
            text.append(" at address ");
            text.appendHex(std::uintptr_t(info->si_addr));
        }
        writeEntry(text);
    }
    endProcess(signalNumber);
}

// Gives the installing thread a stack to report a stack overflow on, unless it already has one.
void prepareAlternateStack()
{
    stack_t current {};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;
    stack_t stack {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    ::sigaltstack(&stack, nullptr);
}

}

void install(int logDescriptor)
{
    std::lock_guard guard(installLock);
    logDescriptorInUse.store(logDescriptor);
    if (isInstalled)
        return;
    // The unwinder is loaded on its first use, which may allocate: do that now, not inside a signal handler.
    void* frame[1];
    ::backtrace(frame, 1);
    prepareAlternateStack();
    previousTerminate = std::set_terminate(handleTerminate);
    struct sigaction action {};
    action.sa_sigaction = handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    for (int index = 0; index < fatalSignalCount; ++index)
        ::sigaction(fatalSignals[index], &action, &previousActions[index]);
    isInstalled = true;
}

void uninstall(int logDescriptor)
{
    std::lock_guard guard(installLock);
    if (!isInstalled || logDescriptorInUse.load() != logDescriptor)
        return;
    logDescriptorInUse.store(-1);
    std::set_terminate(previousTerminate);
    for (int index = 0; index < fatalSignalCount; ++index)
        ::sigaction(fatalSignals[index], &previousActions[index], nullptr);
    isInstalled = false;
}

void setUtcOffset(int seconds)
{
    utcOffsetSeconds.store(seconds);
}

}
