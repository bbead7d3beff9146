#pragma once

#include <QByteArray>
#include <QString>

// Puts the bytes of a saved manuscript into its file. Documents call it on their own worker thread, one save
// at a time per document; tests put a slow or failing writer in its place.
class DocumentFileWriter {
public:
    virtual ~DocumentFileWriter() = default;

    // Replaces the file's content with exactly these bytes, or throws Error and leaves the file as it was.
    virtual void write(const QString& path, const QByteArray& bytes) = 0;
};
