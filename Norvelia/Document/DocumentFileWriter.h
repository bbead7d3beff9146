#pragma once

#include "Kestrine/Files/FileStamp.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

namespace Norvelia {

// Puts the bytes of a saved manuscript into its file, and clears away what its saves cut short left. Documents
// call it on their own worker thread, one call at a time per document, with the folder their save target
// opened; tests put a slow or failing writer in its place.
class DocumentFileWriter {
public:
    virtual ~DocumentFileWriter() = default;

    // Puts the document's text in its recovery copy; throws Error when it cannot.
    using RecoveryCopyWrite = std::function<void()>;

    // Puts exactly these bytes in the file `name` of the open folder (a symbolic link of that name is
    // replaced, never followed) and answers the stamp of the file written (none when the writer cannot
    // tell; the document's next save in place then checks nothing), or throws Error. The file keeps the
    // owner, group, mode and names of the regular file it replaces; where there is none, it gets
    // `newFilePermissions`, or 0666 less the umask without them. A file that cannot be replaced so is
    // written in place: `writeRecoveryCopy` runs first, and when it throws nothing is written; a failure
    // after it that leaves the file changed (part written, or grown and cut back) is thrown as
    // Kestrine::ChangedFileError, with the file as it was left. Any other failure leaves the file as it was.
    // The folder stays the caller's.
    virtual std::optional<Kestrine::FileStamp> write(int folder, const QString& name, const QByteArray& bytes,
        std::optional<mode_t> newFilePermissions, const RecoveryCopyWrite& writeRecoveryCopy)
        = 0;
    // Removes from the open folder the temporary files of this writer's saves that were cut short (the
    // program killed during a save), never one that a save is still writing. Throws Error when the folder
    // cannot be read or a file not removed. The folder stays the caller's.
    virtual void removeLeftoverTemporaries(int folder) = 0;
};

}
