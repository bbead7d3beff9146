#pragma once

#include "Kestrine/Files/FileStamp.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Norvelia {

// Puts the bytes of a saved manuscript into its file. Documents call it on their own worker thread, one save
// at a time per document, with the folder their save target opened; tests put a slow or failing writer in
// its place.
class DocumentFileWriter {
public:
    virtual ~DocumentFileWriter() = default;

    // Replaces the file `name` in the open folder with exactly these bytes (a symbolic link of that name is
    // replaced, never followed) and answers the stamp of the file written (none when the writer cannot
    // tell; the document's next save in place then checks nothing), or throws Error and leaves the file as
    // it was. The folder stays the caller's.
    virtual std::optional<Kestrine::FileStamp> write(int folder, const QString& name, const QByteArray& bytes) = 0;
};

}
