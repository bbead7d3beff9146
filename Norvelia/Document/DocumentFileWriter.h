#pragma once

#include "Kestrine/Files/FileStamp.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Norvelia {

// Puts the bytes of a saved manuscript into its file. Documents call it on their own worker thread, one save
// at a time per document; tests put a slow or failing writer in its place.
class DocumentFileWriter {
public:
    virtual ~DocumentFileWriter() = default;

    // Replaces the file's content with exactly these bytes and answers the stamp of the file written (none
    // when the writer cannot tell; the document's next save in place then checks nothing), or throws Error
    // and leaves the file as it was.
    virtual std::optional<Kestrine::FileStamp> write(const QString& path, const QByteArray& bytes) = 0;
};

}
