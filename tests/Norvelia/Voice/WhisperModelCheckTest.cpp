/*
 * Checks a model file against its pinned size and SHA-256, and covers the record that lets a later
 * check skip the hashing. The fixture hands checkFile a hashing function that counts its calls, so
 * a rise in the count means that the record was not believed. Several tests share one pattern:
 * write a model, check it to leave a record, disturb the file or the record, then check again and
 * compare the count. One test stands apart and compares the catalog's file sizes with the sizes
 * named in the titles.
 */
#include "KestrinePrinters.h"
#include "Norvelia/Voice/WhisperModelCheck.h"
#include "Norvelia/Voice/WhisperModelError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

namespace {

// Thirty bytes. Bytes that must fail on their digest and not on their size need exactly this
// length.
const QByteArray modelBytes = "model bytes of a checked model";

WhisperModelFile pinned(const QByteArray& bytes)
{
    return {u"model.bin"_s, bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()};
}

// Truncates and rewrites the existing file, so the path keeps its inode, unlike a replacement by
// rename.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool setModificationTime(const QString& path, qint64 seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

struct timespec modificationTime(const QString& path)
{
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mtim;
}

// A model file in a temporary folder, checked with a hashing function that counts its calls.
class WhisperModelCheckTest : public testing::Test {
protected:
    QString modelPath() const { return folder.filePath(u"model.bin"_s); }

    // Leaves the verdict to checkFile, which returns on a match and throws WhisperModelError on a
    // mismatch; the count of hashes is the second thing a test reads.
    void check(const WhisperModelFile& expected)
    {
        WhisperModelCheck::checkFile(modelPath(), expected,
            [this](QIODevice& device, const WhisperModelCheck::Progress& onProgress) {
                ++hashes;
                return WhisperModelCheck::sha256(device, onProgress);
            });
    }

    QTemporaryDir folder;
    int hashes = 0;
};

}

TEST(WhisperModelCatalog, EachTierIsAboutTheSizeItsTitleGives)
{
    const WhisperModelCatalog catalog = WhisperModelCatalog::standard();
    for (const WhisperModelTier tier : allWhisperModelTiers) {
        SCOPED_TRACE(whisperModelTierRawValue(tier).toStdString());
        const QRegularExpressionMatch size = QRegularExpression(u"约 (\\d+) MB"_s).match(whisperModelTierTitle(tier));
        ASSERT_TRUE(size.hasMatch());
        // A megabyte is a million bytes here. With a title of 200 MB, a file passes between 170
        // and 230 MB.
        const double titleBytes = size.captured(1).toDouble() * 1e6;
        const double fileBytes = double(catalog.entry(tier).file.size);
        EXPECT_LT(std::abs(fileBytes - titleBytes) / titleBytes, 0.15) << fileBytes;
    }
    EXPECT_EQ(catalog.entry(WhisperModelTier::small).file.name, u"ggml-small-q8_0.bin"_s);
}

TEST_F(WhisperModelCheckTest, AHashReportsHowFarItHasReadPieceByPiece)
{
    // Two and a half pieces of a mebibyte.
    QByteArray bytes(5 << 19, '\0');
    for (qsizetype index = 0; index < bytes.size(); ++index)
        bytes[index] = char(index * 7);
    ASSERT_TRUE(writeFile(modelPath(), bytes));
    std::vector<double> reports;
    WhisperModelCheck::checkFile(modelPath(), pinned(bytes), WhisperModelCheck::sha256,
        [&](double fraction) { reports.push_back(fraction); });
    // One mebibyte of 2.5 is 0.4 and two are 0.8; the last half piece brings the total to 1. The
    // leading 0 says that nothing has been read yet.
    EXPECT_EQ(reports, (std::vector<double> {0, 0.4, 0.8, 1}));

    // A record vouches for the file: nothing is read, nothing reported.
    reports.clear();
    WhisperModelCheck::checkFile(modelPath(), pinned(bytes), WhisperModelCheck::sha256,
        [&](double fraction) { reports.push_back(fraction); });
    EXPECT_TRUE(reports.empty());
}

TEST_F(WhisperModelCheckTest, AnUnchangedModelIsHashedOnceAndItsRecordIsTheOwnersAlone)
{
    ASSERT_TRUE(writeFile(modelPath(), modelBytes));
    check(pinned(modelBytes));
    check(pinned(modelBytes));
    check(pinned(modelBytes));
    EXPECT_EQ(hashes, 1);

    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(WhisperModelCheck::recordPath(modelPath())).constData(), &status), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: read and write
    // for the owner, nothing for others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(WhisperModelCheckTest, AChangedFileIsHashedAgain)
{
    const QByteArray otherBytes = "other bytes, of another length";
    const QByteArray sameLengthBytes = "MODEL BYTES OF A CHECKED MODEL";
    // The passes field tells whether the changed file still matches nowPinned; either way the
    // change must cost a second hash.
    struct Case {
        const char* name;
        std::function<bool(const QString& path)> change;
        QByteArray nowPinned;
        bool passes;
    };
    const std::vector<Case> cases = {
        {"another size", [&](const QString& path) { return writeFile(path, otherBytes); }, otherBytes, true},
        {"another modification time", [](const QString& path) { return setModificationTime(path, 1'000'000'000); },
            modelBytes, true},
        {"replaced by a rename",
            [&](const QString& path) {
                const QString copy = path + u".new"_s;
                return writeFile(copy, modelBytes) && ::rename(QFile::encodeName(copy).constData(),
                                                          QFile::encodeName(path).constData()) == 0;
            },
            modelBytes, true},
        {"rewritten in place, its size and modification time kept",
            [&](const QString& path) {
                // Taken before the write, since writing sets a new modification time. With size
                // and time both as before, only a record that holds more than these two can tell
                // that the bytes changed.
                const struct timespec kept = modificationTime(path);
                const struct timespec times[2] = {kept, kept};
                return writeFile(path, sameLengthBytes)
                    && ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
            },
            modelBytes, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        hashes = 0;
        ASSERT_TRUE(writeFile(modelPath(), modelBytes));
        // The rewrite above outdates the record of the case before, so this check hashes once and
        // leaves a fresh one.
        check(pinned(modelBytes));
        ASSERT_EQ(hashes, 1);

        ASSERT_TRUE(testCase.change(modelPath()));
        if (testCase.passes) {
            EXPECT_NO_THROW(check(pinned(testCase.nowPinned)));
        } else {
            EXPECT_THROW(check(pinned(testCase.nowPinned)), WhisperModelError);
        }
        EXPECT_EQ(hashes, 2);
    }
}

TEST_F(WhisperModelCheckTest, ADamagedOrForeignRecordIsIgnoredAndReplaced)
{
    ASSERT_TRUE(writeFile(modelPath(), modelBytes));
    check(pinned(modelBytes));
    QFile recordFile(WhisperModelCheck::recordPath(modelPath()));
    ASSERT_TRUE(recordFile.open(QIODevice::ReadOnly));
    const QByteArray record = recordFile.readAll();
    recordFile.close();
    const QByteArray otherHash = QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex();

    struct Case {
        const char* name;
        QByteArray record;
    };
    // The field case swaps the first character after the last space for an x; the SHA-256 case
    // keeps the layout but speaks for other content. None of these may be believed, and none may
    // make the check fail.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"garbage", "\x01\x02 not a record \xff"},
        {"cut short", record.left(record.size() / 2)},
        {"a field that is no number", QByteArray(record).replace(record.lastIndexOf(' ') + 1, 1, "x")},
        {"another SHA-256", QByteArray(record).replace(pinned(modelBytes).sha256, otherHash)},
        {"overlong", record + QByteArray(1000, ' ')},
        {"a folder", {}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        hashes = 0;
        QFile::remove(recordFile.fileName());
        // A folder in the record's place can be neither read as a record nor overwritten by one,
        // yet the model itself must still pass.
        if (QByteArrayView(testCase.name) == "a folder")
            ASSERT_TRUE(QDir().mkdir(recordFile.fileName()));
        else
            ASSERT_TRUE(writeFile(recordFile.fileName(), testCase.record));

        EXPECT_NO_THROW(check(pinned(modelBytes)));
        EXPECT_EQ(hashes, 1);
        // QFile::remove at the top of the loop does not delete folders, so this does; on an
        // ordinary record file rmdir fails and changes nothing.
        QDir().rmdir(recordFile.fileName());
    }

    // A good record is written again after the last damaged one.
    check(pinned(modelBytes));
    check(pinned(modelBytes));
    // The folder case left the count at 1 and no record behind. The first of these checks hashes
    // and records, the second adds nothing.
    EXPECT_EQ(hashes, 2);
}

TEST_F(WhisperModelCheckTest, AFailedCheckIsNotRecorded)
{
    ASSERT_TRUE(writeFile(modelPath(), modelBytes));
    const WhisperModelFile other = pinned("other bytes of the same length");
    // With equal sizes the failure has to come from the digest.
    ASSERT_EQ(other.size, modelBytes.size());
    EXPECT_THROW(check(other), WhisperModelError);
    EXPECT_THROW(check(other), WhisperModelError);
    EXPECT_EQ(hashes, 2);
    EXPECT_FALSE(QFile::exists(WhisperModelCheck::recordPath(modelPath())));
}
