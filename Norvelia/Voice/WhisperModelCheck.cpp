/*
 * Decides whether a model file matches its catalog entry, using a small record file to avoid
 * repeated hashing. checkFile compares the size, then asks recordedStamp whether an earlier check
 * still holds, and hashes only if it does not; writeRecord stores the stamp for next time.
 * recordCheck writes the same record for a caller that already has the hash.
 */
#include "Norvelia/Voice/WhisperModelCheck.h"

#include "Kestrine/Files/AtomicWrite.h"
#include "Kestrine/Files/FileStamp.h"
#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Voice/WhisperModelError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia::WhisperModelCheck {

namespace {

// A record with another first line counts as none, so a change to the layout needs a new header
// text here.
constexpr QByteArrayView recordHeader = "whisper-model-check 1";
// Far more than a record takes; a larger file is no record.
constexpr qint64 recordLimit = 512;

// The order of these fields must match the order in which recordedStamp parses them.
QByteArray recordBytes(const QByteArray& sha256, const FileStamp& stamp)
{
    return recordHeader.toByteArray() + '\n' + sha256 + '\n' + QByteArray::number(stamp.device) + ' '
        + QByteArray::number(stamp.inode) + ' ' + QByteArray::number(stamp.size) + ' '
        + QByteArray::number(stamp.modifiedNanoseconds) + ' ' + QByteArray::number(stamp.changedNanoseconds)
        + '\n';
}

void writeRecord(const QString& path, const QByteArray& sha256, const FileStamp& stamp)
{
    try {
        AtomicWrite::replaceFile(path, recordBytes(sha256, stamp),
            {.temporaryPrefix = u".model-check-"_s, .permissions = 0600});
    } catch (const Error&) {
        // Without a record the next load hashes again; the model itself is sound.
    }
}

// The stamp a record vouches for under the SHA-256; none for a missing, foreign or damaged record.
std::optional<FileStamp> recordedStamp(const QString& path, const QByteArray& sha256)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte beyond the limit is requested so that a file of 512 bytes can be told from a longer
    // one.
    const QByteArray bytes = file.read(recordLimit + 1);
    if (bytes.size() > recordLimit)
        return std::nullopt;
    const QList<QByteArray> lines = bytes.split('\n');
    // Three lines that each end in a newline split into four parts, the last one empty. A
    // truncated or extended record fails this test.
    if (lines.size() != 4 || lines[0] != recordHeader || lines[1] != sha256 || !lines[3].isEmpty())
        return std::nullopt;
    const QList<QByteArray> fields = lines[2].split(' ');
    if (fields.size() != 5)
        return std::nullopt;
    bool isValid[5] = {};
    const FileStamp stamp {fields[0].toULongLong(&isValid[0]), fields[1].toULongLong(&isValid[1]),
        fields[2].toLongLong(&isValid[2]), fields[3].toLongLong(&isValid[3]), fields[4].toLongLong(&isValid[4])};
    // A failed conversion yields 0, which could pass for a real value, so each field's flag is
    // checked.
    if (!std::all_of(std::begin(isValid), std::end(isValid), [](bool valid) { return valid; }))
        return std::nullopt;
    return stamp;
}

}

std::optional<QByteArray> sha256(QIODevice& device, const Progress& onProgress)
{
    // A piece small enough for many reports on a model of hundreds of megabytes, large enough that reading
    // costs no more than in one go.
    constexpr qint64 pieceSize = 1 << 20;
    // A sequential device has no known length; the total of 0 then switches reporting off and
    // avoids a division by zero.
    const qint64 total = device.isSequential() ? 0 : device.size() - device.pos();
    const auto report = [&](qint64 done) {
        if (onProgress && total > 0)
            onProgress(std::min(1.0, double(done) / double(total)));
    };
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray piece(pieceSize, Qt::Uninitialized);
    qint64 done = 0;
    report(done);
    qint64 read = 0;
    // With 2.5 MiB left, the reports are 0, 0.4, 0.8 and 1.
    while ((read = device.read(piece.data(), pieceSize)) > 0) {
        hash.addData(QByteArrayView(piece.constData(), read));
        done += read;
        report(done);
    }
    // The loop ends both at the end of the data and on a read error; atEnd tells the two apart.
    if (!device.atEnd())
        return std::nullopt;
    return hash.result().toHex();
}

QString recordPath(const QString& modelPath)
{
    return modelPath + u".checked"_s;
}

// The checks run from cheap to costly. Both stamps and the hash go through the one open
// descriptor, so they concern the same file even if the path is replaced meanwhile.
void checkFile(const QString& path, const WhisperModelFile& expected, const Hasher& hash, const Progress& onProgress)
{
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        throw WhisperModelError(WhisperModelError::Case::missingFile, expected.name);
    const std::optional<FileStamp> before = FileStamp::ofDescriptor(file.handle());
    if (!before)
        throw WhisperModelError(WhisperModelError::Case::missingFile, expected.name);
    if (before->size != expected.size) {
        throw WhisperModelError(WhisperModelError::Case::sizeMismatch,
            QString::number(before->size) + u" / "_s + QString::number(expected.size) + u" 字节"_s);
    }
    const QString record = recordPath(path);
    // `before` holds a value here, so a missing record, which gives none, cannot compare equal.
    if (recordedStamp(record, expected.sha256) == before)
        return;
    // A hash that could not be read to the end is none, which also differs from the expected value
    // and is thrown as a mismatch.
    if (hash(file, onProgress) != expected.sha256)
        throw WhisperModelError(WhisperModelError::Case::checksumMismatch, expected.name);
    // A file that changed while it was hashed is not recorded: its next load hashes it again.
    if (FileStamp::ofDescriptor(file.handle()) != before)
        return;
    writeRecord(record, expected.sha256, *before);
}

void recordCheck(const QString& modelPath, int descriptor, const QByteArray& sha256)
{
    // Without a stamp for the descriptor nothing is written, and any record already there stays.
    if (const std::optional<FileStamp> stamp = FileStamp::ofDescriptor(descriptor))
        writeRecord(recordPath(modelPath), sha256, *stamp);
}

}
