#pragma once

#include "Kestrine/Files/FileStamp.h"

#include <QString>

#include <optional>

namespace Kestrine {

// The file that a path led to when it was last read or written: the file's stamp, and when the path was a
// symbolic link (or a chain of them), the path of the file the link named. A save follows a link at the path
// only while it still names that file: the file there is then the author's, also when another program
// replaced it by a rename. A link that appeared later, or now names another file, is another program's doing.
struct ReachedFile {
    FileStamp stamp;
    // As FileOperations::linkedFile answers it; none when the path was no link.
    std::optional<QString> linkedFile;

    friend bool operator==(const ReachedFile&, const ReachedFile&) = default;
};

}
