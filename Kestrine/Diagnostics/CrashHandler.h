#pragma once

namespace Kestrine {

// Records a crash in the open run log and ends the process. It is a std::terminate handler (uncaught C++
// exceptions) and a handler of the fatal signals SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT. Each writes one
// "CRASH" line, with the exception's type and message or the signal and a call stack, straight to the log's
// file descriptor, then ends the process with the signal's default action. The crash path never takes the
// log's lock (the crashing thread may hold it) and, on the signal path, uses async-signal-safe calls only.
namespace CrashHandler {

// Installs the handlers (once; later calls only change the descriptor) and sends crash entries to
// logDescriptor, a descriptor open for appending that stays open while installed.
void install(int logDescriptor);

// Puts back the handlers that install replaced, when logDescriptor is the one installed.
void uninstall(int logDescriptor);

// The local time's offset from UTC in seconds, which the signal path cannot look up itself.
void setUtcOffset(int seconds);

}

}
