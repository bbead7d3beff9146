#pragma once

#include "Kestrine/Files/FileStamp.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace Norvelia {

// Puts the bytes of a saved manuscript into its file, and clears away what its saves cut short left. Documents
// call it on their own worker thread, one call at a time per document, with the folder their save target
// opened; tests put a slow or failing writer in its place.
class DocumentFileWriter {
public:
    virtual ~DocumentFileWriter() = default;

    // Replaces the file `name` in the open folder with exactly these bytes (a symbolic link of that name is
    // replaced, never followed) and answers the stamp of the file written (none when the writer cannot
    // tell; the document's next save in place then checks nothing), or throws Error and leaves the file as
    // it was. The file keeps the mode of the regular file it replaces; where there is none, it gets
    // `newFilePermissions`, or 0666 less the umask without them. The folder stays the caller's.
    virtual std::optional<Kestrine::FileStamp> write(
        int folder, const QString& name, const QByteArray& bytes, std::optional<mode_t> newFilePermissions)
        = 0;
    // Removes from the open folder the temporary files of this writer's saves that were cut short (the
    // program killed during a save), never one that a save is still writing. Throws Error when the folder
    // cannot be read or a file not removed. The folder stays the caller's.
    virtual void removeLeftoverTemporaries(int folder) = 0;
};

}
