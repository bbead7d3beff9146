/*
 * Identifies threads by kernel id, which on the process's first thread equals the process id.
 */
#include "Kestrine/Files/Threads.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace Kestrine::Threads {

long currentThreadId() noexcept
{
    return long(::syscall(SYS_gettid));
}

bool isMainThread() noexcept
{
    return currentThreadId() == long(::getpid());
}

}
