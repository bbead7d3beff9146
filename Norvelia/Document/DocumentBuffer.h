#pragma once

#include "Files/DocumentFile.h"

#include <QString>
#include <QtGlobal>

#include <mutex>

// The text of one document, with its encoding and line break, and a revision number that grows with every
// change. It is the one piece of document state that leaves the main thread: a save copies it on a worker
// while the author goes on typing. `lock` guards `file` and `revision` and is held only for a copy or an
// assignment, never across a call out.
class DocumentBuffer final {
public:
    // What the buffer holds at one moment.
    struct Snapshot {
        DocumentFile file;
        quint64 revision;
    };

    DocumentBuffer();
    DocumentBuffer(const DocumentBuffer&) = delete;
    DocumentBuffer& operator=(const DocumentBuffer&) = delete;

    // Call with `lock` held. Replaces the text when it differs in any code unit (no Unicode normalisation),
    // keeping the encoding and line break, and counts one revision (wrapping); answers whether it did.
    bool setText(const QString& text);

    // Copies the file and revision under the lock.
    Snapshot snapshot() const;
    // Reads the revision under the lock.
    quint64 currentRevision() const;

    mutable std::mutex lock;
    DocumentFile file;
    quint64 revision = 0;
};
