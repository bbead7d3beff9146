/*
 * Converts a draft record to and from its JSON form. fromJson parses the bytes and passes each
 * member through a typed reader; these readers build on member, which separates a missing key from
 * a null value, and throw DraftDecodingError with the key at fault. A record is therefore built
 * only when every required member is valid. toJson writes the same keys, with times as seconds
 * from the reference date.
 */
#include "Kestrine/Drafts/DraftRecord.h"

#include "Kestrine/Drafts/DraftDecodingError.h"
#include "Kestrine/Drafts/UuidText.h"
#include "Kestrine/Foundation/JsonText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

using namespace Qt::StringLiterals;

namespace Kestrine {

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since the Unix epoch: the zero of the stored times.
constexpr qint64 referenceDateMSecs = 978307200000;

// Stored times beyond this many seconds cannot be held as milliseconds in 64 bits.
constexpr double largestStoredSeconds = 9.0e15;

// These are the names in the stored files, shared by reading and writing. Changing a required one
// makes existing drafts fail with keyNotFound.
constexpr auto idKey = "id"_L1;
constexpr auto nameKey = "name"_L1;
constexpr auto textKey = "text"_L1;
constexpr auto encodingKey = "encoding"_L1;
constexpr auto updatedAtKey = "updatedAt"_L1;
constexpr auto revisionKey = "revision"_L1;
constexpr auto textRevisionKey = "textRevision"_L1;

using Case = DraftDecodingError::Case;

QJsonValue member(const QJsonObject& object, QLatin1StringView key)
{
    const auto found = object.constFind(key);
    if (found == object.constEnd())
        throw DraftDecodingError(Case::keyNotFound, key);
    if (found->isNull())
        throw DraftDecodingError(Case::valueNotFound, key);
    return *found;
}

QString stringMember(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = member(object, key);
    if (!value.isString())
        throw DraftDecodingError(Case::typeMismatch, key);
    return value.toString();
}

QUuid uuidMember(const QJsonObject& object, QLatin1StringView key)
{
    // A value that is not a string has already thrown typeMismatch, so dataCorrupted here means a
    // string that is not an accepted UUID.
    const std::optional<QUuid> uuid = UuidText::parse(stringMember(object, key));
    if (!uuid)
        throw DraftDecodingError(Case::dataCorrupted, key);
    return *uuid;
}

DocumentFile::Encoding encodingMember(const QJsonObject& object)
{
    const std::optional<DocumentFile::Encoding> encoding
        = DocumentFile::encodingFromRawValue(stringMember(object, encodingKey));
    if (!encoding)
        throw DraftDecodingError(Case::dataCorrupted, encodingKey);
    return *encoding;
}

QDateTime dateMember(const QJsonObject& object)
{
    const QJsonValue value = member(object, updatedAtKey);
    if (!value.isDouble())
        throw DraftDecodingError(Case::typeMismatch, updatedAtKey);
    const double seconds = value.toDouble();
    // The limit leaves room for the arithmetic below: 9.0e15 seconds are 9.0e18 milliseconds, and
    // adding the reference date still stays under the 64-bit maximum of about 9.22e18.
    if (!std::isfinite(seconds) || std::fabs(seconds) > largestStoredSeconds)
        throw DraftDecodingError(Case::dataCorrupted, updatedAtKey);
    // Rounds to the nearest millisecond, so a stored 1.5 becomes 978307201500 and binary fractions
    // do not lose a millisecond by truncation.
    return QDateTime::fromMSecsSinceEpoch(referenceDateMSecs + std::llround(seconds * 1000.0), Qt::UTC);
}

// Absent from the copies written before copies were ordered.
std::optional<quint64> textRevisionMember(const QJsonObject& object)
{
    // Only a missing key counts as absent; a key that is present with null goes on to member and
    // throws valueNotFound.
    if (!object.contains(textRevisionKey))
        return std::nullopt;
    const QJsonValue value = member(object, textRevisionKey);
    if (!value.isDouble())
        throw DraftDecodingError(Case::typeMismatch, textRevisionKey);
    // Fractions and numbers beyond 64 bits give the default.
    const qint64 number = value.toInteger(-1);
    // Rejects real negative numbers together with the -1 default, so both -3 and 1.5 end as
    // dataCorrupted.
    if (number < 0)
        throw DraftDecodingError(Case::dataCorrupted, textRevisionKey);
    return static_cast<quint64>(number);
}

}

// For a newly made copy: each call draws a fresh random revision, so two records with equal
// content still differ in it. The other constructor takes the revision as given, which lets
// fromJson keep the stored one.
DraftRecord::DraftRecord(const QUuid& id, QString name, QString text, DocumentFile::Encoding encoding,
    const QDateTime& updatedAt, quint64 textRevision)
    : DraftRecord(id, std::move(name), std::move(text), encoding, updatedAt, QUuid::createUuid(), textRevision)
{
}

DraftRecord::DraftRecord(const QUuid& id, QString name, QString text, DocumentFile::Encoding encoding,
    const QDateTime& updatedAt, const QUuid& revision, std::optional<quint64> textRevision)
    : recordId(id)
    , recordName(std::move(name))
    , recordText(std::move(text))
    , recordEncoding(encoding)
    , updateTime(updatedAt.toUTC())
    , recordRevision(revision)
    , recordTextRevision(textRevision)
{
}

DraftRecord DraftRecord::fromJson(QByteArrayView json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw DraftDecodingError(Case::dataCorrupted, QString());
    // Valid JSON with an array at the top gets here; the empty key marks the whole content as at
    // fault.
    if (!document.isObject())
        throw DraftDecodingError(Case::typeMismatch, QString());
    const QJsonObject object = document.object();
    // C++ does not fix the order in which these arguments are evaluated, so when several members
    // are bad, which one the error names is not certain.
    return DraftRecord(uuidMember(object, idKey), stringMember(object, nameKey), stringMember(object, textKey),
        encodingMember(object), dateMember(object), uuidMember(object, revisionKey), textRevisionMember(object));
}

QByteArray DraftRecord::toJson() const
{
    // The inverse of dateMember: 978307201500 milliseconds since the Unix epoch are stored as 1.5.
    const double seconds = static_cast<double>(updateTime.toMSecsSinceEpoch() - referenceDateMSecs) / 1000.0;
    QJsonObject object {
        {idKey, UuidText::upperCase(recordId)},
        {nameKey, recordName},
        {textKey, recordText},
        {encodingKey, DocumentFile::rawValue(recordEncoding)},
        {updatedAtKey, seconds},
        {revisionKey, UuidText::upperCase(recordRevision)},
    };
    // Left out when the record has none, so a draft read without this member is written back
    // without it.
    if (recordTextRevision)
        object.insert(textRevisionKey, static_cast<qint64>(*recordTextRevision));
    return JsonText::compact(QJsonDocument(object));
}

}
