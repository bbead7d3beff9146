/*
 * Builds an uncompressed ZIP archive in memory. Each added entry appends its local header, name
 * and data to one growing buffer and is remembered with its checksum, size and offset. Finishing
 * walks those records to write the central directory and the end record. Sizes and offsets are
 * 32-bit and counts 16-bit, so anything larger throws tooLarge.
 */
#include "Kestrine/ManuscriptExport/WordArchive.h"

#include "Kestrine/ManuscriptExport/ManuscriptExportError.h"

#include <QtEndian>

#include <zlib.h>

namespace Kestrine {

namespace {

constexpr quint32 localHeaderSignature = 0x04034B50;
constexpr quint32 centralHeaderSignature = 0x02014B50;
constexpr quint32 endRecordSignature = 0x06054B50;
constexpr quint16 zipVersion = 20;
constexpr quint16 utf8NameFlag = 0x0800;
constexpr quint16 storedMethod = 0;
constexpr quint16 dosTime = 0;
// 1 January 1980 in the DOS date format (year 0, month 1, day 1).
constexpr quint16 dosDate = 0x0021;

constexpr qint64 max32 = 0xFFFFFFFF;
constexpr qint64 max16 = 0xFFFF;

[[noreturn]] void throwTooLarge()
{
    throw ManuscriptExportError(ManuscriptExportError::Case::tooLarge);
}

void append16(QByteArray& bytes, quint16 value)
{
    const quint16 little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// ZIP fields are little-endian whatever the host: 0x04034B50 is stored as the bytes 50 4B 03 04.
void append32(QByteArray& bytes, quint32 value)
{
    const quint32 little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// The run of fields that an entry's local header and its central directory record share, from the version
// needed to extract to the length of the (empty) extra field.
void appendSharedHeaderFields(QByteArray& bytes, const WordArchive::Entry& entry)
{
    append16(bytes, zipVersion);
    append16(bytes, utf8NameFlag);
    append16(bytes, storedMethod);
    append16(bytes, dosTime);
    append16(bytes, dosDate);
    append32(bytes, entry.checksum);
    // Compressed size, then uncompressed size: equal because the data is stored as it is.
    append32(bytes, entry.size);
    append32(bytes, entry.size);
    append16(bytes, static_cast<quint16>(entry.name.size()));
    append16(bytes, 0);
}

}

void WordArchive::addEntry(const QString& name, const QString& text)
{
    // Both UTF-8 temporaries live until the call returns, so the views stay valid.
    addEntry(QByteArrayView(name.toUtf8()), QByteArrayView(text.toUtf8()));
}

void WordArchive::addEntry(QByteArrayView name, QByteArrayView data)
{
    // Checked before the narrowing casts below, which would otherwise silently wrap.
    if (data.size() > max32 || archiveBytes.size() > max32 || name.size() > max16)
        throwTooLarge();

    Entry entry;
    entry.name = name.toByteArray();
    entry.checksum = checksum(data);
    entry.size = static_cast<quint32>(data.size());
    // Taken before the header is appended, because the directory must point at the header's start.
    // After a first entry with a 5-byte name and 10 data bytes, the next offset is 30 + 5 + 10 =
    // 45.
    entry.offset = static_cast<quint32>(archiveBytes.size());

    append32(archiveBytes, localHeaderSignature);
    appendSharedHeaderFields(archiveBytes, entry);
    archiveBytes.append(name);
    archiveBytes.append(data);

    archiveEntries.append(std::move(entry));
}

// Call once, after the last entry: the directory is appended to the same buffer that holds the
// entries.
QByteArray WordArchive::finishArchive()
{
    const qint64 directoryStart = archiveBytes.size();
    if (directoryStart > max32 || archiveEntries.size() > max16)
        throwTooLarge();

    for (const Entry& entry : std::as_const(archiveEntries)) {
        append32(archiveBytes, centralHeaderSignature);
        // Version made by.
        append16(archiveBytes, zipVersion);
        appendSharedHeaderFields(archiveBytes, entry);
        // Comment length, starting disk and internal attributes, then the 32-bit external
        // attributes, all zero.
        append16(archiveBytes, 0);
        append16(archiveBytes, 0);
        append16(archiveBytes, 0);
        append32(archiveBytes, 0);
        append32(archiveBytes, entry.offset);
        archiveBytes.append(entry.name);
    }

    const qint64 directorySize = archiveBytes.size() - directoryStart;
    const quint16 entryCount = static_cast<quint16>(archiveEntries.size());
    append32(archiveBytes, endRecordSignature);
    // This disk and the directory's disk are both 0, so the per-disk and total entry counts below
    // are equal.
    append16(archiveBytes, 0);
    append16(archiveBytes, 0);
    append16(archiveBytes, entryCount);
    append16(archiveBytes, entryCount);
    append32(archiveBytes, static_cast<quint32>(directorySize));
    append32(archiveBytes, static_cast<quint32>(directoryStart));
    append16(archiveBytes, 0);

    // Also covers the directory size cast above: a directory too big for 32 bits makes the whole
    // archive too big.
    if (archiveBytes.size() > max32)
        throwTooLarge();
    return archiveBytes;
}

quint32 WordArchive::checksum(QByteArrayView data)
{
    // crc32_z takes a size_t length, so parts past 4 GiB are never truncated on the way in.
    return static_cast<quint32>(
        crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<z_size_t>(data.size())));
}

}
