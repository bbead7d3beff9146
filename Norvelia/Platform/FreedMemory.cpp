#include "Norvelia/Platform/FreedMemory.h"

// Brings in the C library's own macros, __GLIBC__ among them.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Norvelia {

void returnFreedMemoryToSystem()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}
