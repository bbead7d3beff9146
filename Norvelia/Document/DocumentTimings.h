#pragma once

#include <chrono>

namespace Norvelia {

// The delays of the document layer, kept in one place. The program keeps these values; tests shorten them
// so that no test waits seconds. Read and written on the main thread only.
struct DocumentTimings {
    // A recovery copy is written at most this often while the text differs from the file.
    std::chrono::milliseconds recoveryCopyDelay {700};
    // An edited document that has a file is saved in place this long after its first unsaved change.
    std::chrono::milliseconds autosaveDelay {5000};
};

}
