#pragma once

#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Document/DocumentFileWriter.h"

namespace Norvelia {

// The writer of the program. The bytes go to a hidden temporary file beside the manuscript, which is
// synchronised to disk and then renamed over it, and the folder is synchronised after the rename: a failed or
// interrupted save never leaves half a manuscript behind, and a save reported as done survives a power cut.
// The file keeps its permissions (a new one, or one that replaces a symbolic link, gets the permissions asked
// for, else 0666 less the umask). A save holds a lock on its temporary file, so that a clean-up, in this
// process or another, removes only the temporaries of saves that died.
// A file the author may not write (read-only for them, or with no write bit at all) is refused as a write in
// place would be, although the rename could replace it. Any failure (no permission, a full disk, a size
// limit, a refused synchronisation) is thrown as writeFailure says; up to the rename the old file stays
// untouched.
class AtomicFileWriter final : public DocumentFileWriter {
public:
    std::optional<Kestrine::FileStamp> write(
        int folder, const QString& name, const QByteArray& bytes, std::optional<mode_t> newFilePermissions) override;
    void removeLeftoverTemporaries(int folder) override;

    // A save of the file `name` that failed with the errno `code`: "无法写入“<file name>”：<reason>".
    static Kestrine::Error writeFailure(int code, const QString& name);
};

}
