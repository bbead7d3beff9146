#pragma once

#include "Kestrine/Files/FileStamp.h"

namespace Kestrine {

// The file that a path led to when it was last read or written: the file's stamp, and whether the path was a
// symbolic link (or a chain of them) to it. A save follows a link at the path only when one was there then
// and it still leads to that very file; a link that appeared later, or now leads elsewhere, is another
// program's doing.
struct ReachedFile {
    FileStamp stamp;
    bool isThroughLink = false;

    friend bool operator==(const ReachedFile&, const ReachedFile&) = default;
};

}
