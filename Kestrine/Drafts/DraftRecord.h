#pragma once

#include "Kestrine/Files/DocumentFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace Kestrine {

// One recovery draft: the whole text of a manuscript with the name and encoding it is to be reopened with,
// the document's recovery id that names its file, the time of the copy, the document's revision of the text
// it holds, and a revision that identifies this exact copy so that a removal can leave a newer copy of the
// same id alone. Every record built here draws a new random revision; a record with a known revision comes
// only from decoding its file. The text revision orders the copies of one id, which two workers of a
// document may write out of order; copies written before they carried one have none.
//
// The JSON form is one object: "id" and "revision" as upper-case UUID strings, "name", "text", "encoding"
// (the encoding's raw name), "updatedAt" (seconds since 1 January 2001 00:00:00 UTC, with fraction) and
// "textRevision" (a whole number, exact up to 2^63, which no document's revisions reach).
class DraftRecord {
public:
    DraftRecord(const QUuid& id, QString name, QString text, DocumentFile::Encoding encoding,
        const QDateTime& updatedAt, quint64 textRevision);

    // Throws DraftDecodingError when the bytes are not JSON, not an object, lack one of the six members of
    // every copy in its proper form, or hold "textRevision" in another form; further members are ignored.
    static DraftRecord fromJson(QByteArrayView json);

    // Compact JSON; never fails.
    QByteArray toJson() const;

    const QUuid& id() const { return recordId; }
    const QString& name() const { return recordName; }
    const QString& text() const { return recordText; }
    DocumentFile::Encoding encoding() const { return recordEncoding; }
    const QDateTime& updatedAt() const { return updateTime; }
    const QUuid& revision() const { return recordRevision; }
    const std::optional<quint64>& textRevision() const { return recordTextRevision; }

    bool operator==(const DraftRecord& other) const = default;

private:
    DraftRecord(const QUuid& id, QString name, QString text, DocumentFile::Encoding encoding,
        const QDateTime& updatedAt, const QUuid& revision, std::optional<quint64> textRevision);

    QUuid recordId;
    QString recordName;
    QString recordText;
    DocumentFile::Encoding recordEncoding;
    QDateTime updateTime;
    QUuid recordRevision;
    std::optional<quint64> recordTextRevision;
};

}
