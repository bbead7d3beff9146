#pragma once

namespace Kestrine {

// Which thread a call runs on, asked the same way by the run log and by the crash handler. Both answers are
// async-signal-safe: they take no lock and allocate nothing.
namespace Threads {

// The kernel's id of the calling thread.
long currentThreadId() noexcept;

// True on the process's first thread, the one that runs the application's main loop.
bool isMainThread() noexcept;

}

}
