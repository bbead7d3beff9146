#pragma once

#include "Norvelia/Document/DocumentFileWriter.h"

namespace Norvelia {

// The writer of the program. The bytes go to a hidden temporary file beside the manuscript, which is
// synchronised to disk and then renamed over it, and the folder is synchronised after the rename: a failed or
// interrupted save never leaves half a manuscript behind, and a save reported as done survives a power cut.
// The file keeps its permissions (a new one gets 0666 less the umask), and a manuscript reached through a
// symbolic link is written at the link's target, the link staying a link. A file the author may not write
// (read-only for them, or with no write bit at all) is refused as a write in place would be, although the
// rename could replace it. Any failure (no permission, a full disk, a size limit, a refused synchronisation)
// is thrown as "无法写入“<file name>”：<reason>"; up to the rename the old file stays untouched.
class AtomicFileWriter final : public DocumentFileWriter {
public:
    std::optional<Kestrine::FileStamp> write(const QString& path, const QByteArray& bytes) override;
};

}
