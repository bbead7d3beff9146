#pragma once

namespace Norvelia {

// Qt keeps a document's blocks and fragments in tables that grow by reallocation. Left on the heap, a table
// of megabytes is copied to its new place into freshly faulted pages: at every doubling of a long
// manuscript's lines while it loads, one step of the main thread stalls for tens of milliseconds. Taken
// straight from the system, a block of a megabyte or more is moved by remapping its pages instead. Called
// once, at the start of the program, before the first window.
void mapLargeAllocations();

}
