#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace Kestrine {

// The ZIP archive of a Word package, written byte by byte: every part is stored uncompressed behind its
// local header, and finishing appends the central directory and the end record. Names are flagged as
// UTF-8 and every entry is dated 1 January 1980, 00:00, so the same parts always give the same bytes.
// An archive lives for one export: add each part once, in order, then finish once.
class WordArchive {
public:
    struct Entry {
        QByteArray name;
        quint32 checksum = 0;
        quint32 size = 0;
        // Position of the entry's local header in the archive.
        quint32 offset = 0;
    };

    // Appends the local header, the name and the text as UTF-8. Throws ManuscriptExportError tooLarge when
    // the part, the name or the archive so far does not fit the ZIP's 32-bit and 16-bit fields.
    void addEntry(const QString& name, const QString& text);
    void addEntry(QByteArrayView name, QByteArrayView data);

    // Appends the central directory and the end record and returns the archive. Throws tooLarge when the
    // archive passes 4 GiB or holds 65536 entries or more.
    QByteArray finishArchive();

    const QByteArray& bytes() const { return archiveBytes; }
    const QList<Entry>& entries() const { return archiveEntries; }

    // The ZIP CRC-32 (reflected polynomial 0xEDB88320); 0 for no bytes.
    static quint32 checksum(QByteArrayView data);

private:
    QByteArray archiveBytes;
    QList<Entry> archiveEntries;
};

}
