#pragma once

#include "Kestrine/Files/DocumentFile.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <mutex>
#include <optional>

namespace Norvelia {

// The text of one document, with its encoding and line break, and a revision number that grows with every
// change. It is the one piece of document state that leaves the main thread: a save copies it on a worker
// while the author goes on typing. Every method takes the buffer's lock itself, holds it only for a copy
// or an assignment and never across a call out, so any thread may call any of them.
class DocumentBuffer final {
public:
    // What the buffer holds at one moment.
    struct Snapshot {
        Kestrine::DocumentFile file;
        quint64 revision;
    };

    // `length` code units of the text at `position` become `text`.
    struct Replacement {
        qsizetype position = 0;
        qsizetype length = 0;
        QString text;
    };

    DocumentBuffer();
    DocumentBuffer(const DocumentBuffer&) = delete;
    DocumentBuffer& operator=(const DocumentBuffer&) = delete;

    // Replaces the text when it differs in any code unit (no Unicode normalisation), keeping the encoding
    // and line break, and counts one revision (wrapping); the new revision, or none when nothing changed.
    std::optional<quint64> replaceText(const QString& text);

    // Makes the replacements in order, in place, while the buffer is still at `revision` and they leave a
    // text of `resultLength`; counts one revision and returns it. Changes nothing and returns none when there
    // are none, the buffer has moved on or a replacement does not fit the text. For an editor that keeps the buffer in
    // step a key at a time, where handing over the whole text would cost a copy of it per key.
    std::optional<quint64> replaceRanges(quint64 revision, const QList<Replacement>& replacements,
                                         qsizetype resultLength);

    // Replaces the whole file (text, encoding and line break) and counts one revision; the new revision.
    quint64 replaceFile(Kestrine::DocumentFile file);

    // As replaceFile, but only while the buffer holds no text; none when it holds some.
    std::optional<quint64> fillIfEmpty(Kestrine::DocumentFile file);

    Snapshot snapshot() const;
    quint64 currentRevision() const;
    QString preferredNewline() const;
    bool isEmpty() const;

private:
    mutable std::mutex lock;
    Kestrine::DocumentFile file;
    quint64 revision = 0;
};

}
