// The recovery draft's JSON: reading arbitrary bytes either gives a record or throws DraftDecodingError, and
// a record read back from its own JSON equals it, whatever its name and text hold (a leading U+FEFF, lone
// surrogates, controls).
//
// Input: the whole input is first read as JSON. Then: an encoding byte, six bytes of a signed time in
// milliseconds, sixteen bytes of the id, a byte for the name's length, and UTF-16 units of the name and
// the text. The text revision is the time's bits, so the seeds keep the fields they were found with.

#include "FuzzSupport.h"

#include "Kestrine/Drafts/DraftDecodingError.h"
#include "Kestrine/Drafts/DraftRecord.h"

#include <QDateTime>
#include <QUuid>

using namespace Kestrine;
using namespace Kestrine::Fuzzing;

namespace {

void requireRoundTrip(const DraftRecord& record)
{
    FUZZ_REQUIRE(DraftRecord::fromJson(record.toJson()) == record);
}

void checkReadBytes(QByteArrayView bytes)
{
    std::optional<DraftRecord> record;
    try {
        record = DraftRecord::fromJson(bytes);
    } catch (const DraftDecodingError&) {
        return;
    }
    requireRoundTrip(*record);
}

// Milliseconds from a signed 48-bit count: about 4,500 years either side of 1970, well within what the
// stored seconds hold exactly.
qint64 takeMilliseconds(FuzzInput& input)
{
    quint64 bits = 0;
    for (int shift = 0; shift < 48; shift += 8)
        bits |= quint64(input.takeByte()) << shift;
    return qint64(bits << 16) >> 16;
}

QUuid takeUuid(FuzzInput& input)
{
    QByteArray bytes(16, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(input.takeByte());
    return QUuid::fromRfc4122(bytes);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkReadBytes(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));

    FuzzInput input(data, size);
    const DocumentFile::Encoding encoding = input.takeEncoding();
    const qint64 milliseconds = takeMilliseconds(input);
    const QDateTime updatedAt = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
    // Below 2^63, as far as the stored form holds a text revision exactly.
    const quint64 textRevision = quint64(milliseconds) >> 1;
    const QUuid id = takeUuid(input);
    const QString name = input.takeText(input.takeByte());
    const QString text = input.takeRemainingText();
    requireRoundTrip(DraftRecord(id, name, text, encoding, updatedAt, textRevision));
    return 0;
}
