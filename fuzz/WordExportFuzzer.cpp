// The Word export: the package is a valid ZIP of stored parts (local headers in order, each CRC-32 matching
// its bytes, a central directory that repeats every local header and an end record that points at it), and
// every XML part is well-formed.
//
// Input: UTF-16 units of a manuscript text.

#include "FuzzSupport.h"

#include "Kestrine/ManuscriptExport/ManuscriptExport.h"

#include <QList>
#include <QSet>
#include <QXmlStreamReader>
#include <QtEndian>

#include <zlib.h>

using namespace Kestrine;
using namespace Kestrine::Fuzzing;

namespace {

// As little-endian numbers, these match records whose first two bytes are "PK".
constexpr quint32 localHeaderSignature = 0x04034B50;
constexpr quint32 centralHeaderSignature = 0x02014B50;
constexpr quint32 endRecordSignature = 0x06054B50;
// Sizes of the fixed portions only; the names, extra fields and comments that follow have lengths
// stored in the headers.
constexpr qsizetype localHeaderSize = 30;
constexpr qsizetype centralHeaderSize = 46;
constexpr qsizetype endRecordSize = 22;
// The run that a local header (from its offset 4) and a central header (from its offset 6) share: version
// needed, flags, method, time, date, CRC-32, both sizes, name length and extra length.
constexpr qsizetype sharedFieldsSize = 26;

// Little-endian fields read from a package, failing the run on any read past its end.
class PackageReader {
public:
    // Keeps a view and copies nothing, so the package bytes must outlive the reader and every
    // slice taken from it.
    explicit PackageReader(QByteArrayView bytes)
        : bytes(bytes)
    {
    }

    quint16 field16(qsizetype position) const
    {
        FUZZ_REQUIRE(position >= 0 && position + 2 <= bytes.size());
        return qFromLittleEndian<quint16>(bytes.data() + position);
    }

    quint32 field32(qsizetype position) const
    {
        FUZZ_REQUIRE(position >= 0 && position + 4 <= bytes.size());
        return qFromLittleEndian<quint32>(bytes.data() + position);
    }

    QByteArrayView slice(qsizetype position, qsizetype length) const
    {
        // The bounds are required before the call because sliced() itself demands a valid range; a
        // corrupt length thus ends the run as a broken invariant.
        FUZZ_REQUIRE(position >= 0 && length >= 0 && position + length <= bytes.size());
        return bytes.sliced(position, length);
    }

private:
    QByteArrayView bytes;
};

// One entry as its local header describes it. The name is a copy, but the data is a view into the
// package and is valid only as long as the package is.
struct Part {
    qsizetype offset = 0;
    QByteArray name;
    quint32 checksum = 0;
    QByteArrayView data;
};

// Walks the local headers from the start of the package, using each part's lengths to find the
// next header, and stops at the central directory.
QList<Part> readLocalParts(const PackageReader& package, qsizetype directoryStart)
{
    QList<Part> parts;
    qsizetype position = 0;
    while (position < directoryStart) {
        FUZZ_REQUIRE(package.field32(position) == localHeaderSignature);
        // Method 0 means stored without compression, which is why the two sizes must agree and the
        // CRC can be computed on the bytes as they lie.
        FUZZ_REQUIRE(package.field16(position + 8) == 0);
        const quint32 compressedSize = package.field32(position + 18);
        const quint32 size = package.field32(position + 22);
        FUZZ_REQUIRE(compressedSize == size);
        const quint16 nameLength = package.field16(position + 26);
        const quint16 extraLength = package.field16(position + 28);
        Part part;
        part.offset = position;
        part.checksum = package.field32(position + 14);
        part.name = package.slice(position + localHeaderSize, nameLength).toByteArray();
        part.data = package.slice(position + localHeaderSize + nameLength + extraLength, size);
        // The inner call with a null buffer returns zlib's starting value for a CRC-32.
        const uLong computed = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(part.data.data()),
                                     uInt(part.data.size()));
        FUZZ_REQUIRE(computed == part.checksum);
        parts.append(part);
        // A part of 100 bytes named "[Content_Types].xml" (19 bytes), with no extra field,
        // advances the position by 30 + 19 + 0 + 100 = 149.
        position += localHeaderSize + nameLength + extraLength + size;
    }
    // A last part that ran into the directory would also end the loop, but with the position
    // beyond it; only an exact landing passes.
    FUZZ_REQUIRE(position == directoryStart);
    return parts;
}

// Expects one central header per part, in the same order as the local ones, and requires the last
// to finish exactly at the end record.
void checkCentralDirectory(const PackageReader& package, const QList<Part>& parts, qsizetype directoryStart,
                           qsizetype directoryEnd)
{
    qsizetype position = directoryStart;
    for (const Part& part : parts) {
        FUZZ_REQUIRE(package.field32(position) == centralHeaderSignature);
        // The shared run covers bytes 6 to 31 here and 4 to 29 in the local header. Equal runs
        // mean the checksum, sizes and name length read earlier hold for this header too.
        FUZZ_REQUIRE(package.slice(position + 6, sharedFieldsSize) == package.slice(part.offset + 4, sharedFieldsSize));
        const quint16 nameLength = package.field16(position + 28);
        const quint16 extraLength = package.field16(position + 30);
        const quint16 commentLength = package.field16(position + 32);
        FUZZ_REQUIRE(package.field16(position + 34) == 0);
        // The stored offset must lead back to the local header that this entry repeats.
        FUZZ_REQUIRE(package.field32(position + 42) == part.offset);
        FUZZ_REQUIRE(package.slice(position + centralHeaderSize, nameLength) == part.name);
        position += centralHeaderSize + nameLength + extraLength + commentLength;
    }
    FUZZ_REQUIRE(position == directoryEnd);
}

QList<Part> readPackage(QByteArrayView bytes)
{
    const PackageReader package(bytes);
    // The end record is looked for at one fixed place, without a search, which works only because
    // its comment must be empty, as checked below.
    const qsizetype endRecord = bytes.size() - endRecordSize;
    FUZZ_REQUIRE(endRecord > 0);
    FUZZ_REQUIRE(package.field32(endRecord) == endRecordSignature);
    FUZZ_REQUIRE(package.field16(endRecord + 4) == 0 && package.field16(endRecord + 6) == 0);
    const quint16 entriesHere = package.field16(endRecord + 8);
    FUZZ_REQUIRE(entriesHere == package.field16(endRecord + 10));
    const qsizetype directorySize = package.field32(endRecord + 12);
    const qsizetype directoryStart = package.field32(endRecord + 16);
    FUZZ_REQUIRE(package.field16(endRecord + 20) == 0);
    // The directory must end where the end record begins, so no stray bytes fit between them.
    FUZZ_REQUIRE(directoryStart + directorySize == endRecord);

    // The local parts are read first because the directory is checked against their offsets and
    // names.
    const QList<Part> parts = readLocalParts(package, directoryStart);
    FUZZ_REQUIRE(parts.size() == entriesHere);
    checkCentralDirectory(package, parts, directoryStart, endRecord);
    return parts;
}

bool isWellFormedXml(QByteArrayView data)
{
    // The reader stops at the first error, which also makes atEnd() true, so the loop ends on
    // malformed input and hasError() tells the two endings apart.
    QXmlStreamReader reader(data.toByteArray());
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    // The package stays in a named variable because the parts' data points into it until the loop
    // below is done.
    const QByteArray package = ManuscriptExport::docx(input.takeRemainingText());
    const QList<Part> parts = readPackage(package);
    FUZZ_REQUIRE(!parts.isEmpty());
    QSet<QByteArray> names;
    for (const Part& part : parts) {
        // A repeated name would be ambiguous to whoever opens the package, and the header checks
        // above would not notice it.
        FUZZ_REQUIRE(!names.contains(part.name));
        names.insert(part.name);
        if (part.name.endsWith(".xml") || part.name.endsWith(".rels"))
            FUZZ_REQUIRE(isWellFormedXml(part.data));
    }
    FUZZ_REQUIRE(names.contains("[Content_Types].xml") && names.contains("word/document.xml"));
    return 0;
}
