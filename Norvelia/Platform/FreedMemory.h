#pragma once

namespace Norvelia {

// Hands the memory the allocator keeps after frees back to the system (glibc's malloc_trim). The allocator
// keeps freed pages for reuse, so a process that held a large text stays large after letting it go. It walks
// the whole heap: call it rarely. Does nothing where the C library has no such call.
void returnFreedMemoryToSystem();

}
