#include "Norvelia/Platform/LargeAllocations.h"

#include <malloc.h>

namespace Norvelia {

namespace {

// Fixed rather than left to the allocator, which raises its threshold to the size of every large block freed
// (a long text's copy) and so puts the next tables back on the heap.
constexpr int mappedFrom = 1 << 20;

}

void mapLargeAllocations()
{
    mallopt(M_MMAP_THRESHOLD, mappedFrom);
}

}
