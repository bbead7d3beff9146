/*
 * Checks the ZIP container that holds a Word document, from single bytes up to what the unzip
 * program makes of it. Entries are stored uncompressed: addEntry appends a local header and the
 * data to the bytes and remembers the entry, and finishArchive adds the central directory and the
 * end record built from those entries. The tests work out the expected offsets on their own and
 * compare them with the result. The last three push names, part sizes and the entry count to the
 * edge of their 16-bit and 32-bit fields.
 */
#include "Kestrine/ManuscriptExport/ManuscriptExportError.h"
#include "Kestrine/ManuscriptExport/WordArchive.h"

#include "ExportTestSupport.h"
#include "KestrinePrinters.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <functional>

#include <sys/mman.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;

using namespace ExportTestSupport;

namespace {

// An exit code of -1 means the program did not run to a normal end, and output then holds the
// reason instead of what the program printed.
struct ProcessResult {
    int exitCode = -1;
    QString output;
};

ProcessResult run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Error messages land in the same output, so a failed check can show them. They would also
    // break the exact comparison of extracted text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // unzip shows UTF-8 names only under a UTF-8 locale.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // The wait also fails when the program could not be started or takes longer than a minute. The
    // exit code has a meaning just after a normal exit, so a crash is sorted out here too.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, u"%1 did not run: %2"_s.arg(program, process.errorString())};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

// Succeeds when the action throws this error with the case tooLarge. An exception of another type
// is not caught here and fails the test in GoogleTest itself.
void expectTooLarge(const std::function<void()>& action)
{
    try {
        action();
        ADD_FAILURE() << "expected ManuscriptExportError tooLarge";
    } catch (const ManuscriptExportError& error) {
        EXPECT_EQ(error.errorCase(), ManuscriptExportError::Case::tooLarge);
    }
}

// A read-only view of `size` zero bytes that costs no memory until read: the kernel maps untouched
// pages to its shared zero page.
class ZeroPages {
public:
    // An anonymous mapping has no file behind it, hence the descriptor -1. MAP_NORESERVE asks the
    // kernel not to set swap space aside for the full size, which matters for the 4 GiB used
    // below.
    explicit ZeroPages(size_t size)
        : length(size)
        , address(::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0))
    {
    }
    ~ZeroPages()
    {
        // A failed mmap returns MAP_FAILED, which is not a null pointer, so a null check would not
        // catch it.
        if (address != MAP_FAILED)
            ::munmap(address, length);
    }
    // A copy would unmap the same pages a second time, so the object stays the single owner of its
    // mapping.
    ZeroPages(const ZeroPages&) = delete;
    ZeroPages& operator=(const ZeroPages&) = delete;

    bool isValid() const { return address != MAP_FAILED; }
    // Borrows the pages: the view is good just while this object lives, and just after isValid has
    // returned true.
    QByteArrayView view() const { return QByteArrayView(static_cast<const char*>(address), qsizetype(length)); }

private:
    size_t length;
    void* address;
};

}

TEST(WordArchiveTest, ChecksumIsTheStandardZipCrc32)
{
    // 0xCBF43926 for "123456789" is the usual check value of this CRC. A single zero byte must not
    // give 0 like empty data does, which catches a sum started from the wrong initial value.
    const struct {
        QByteArray data;
        quint32 crc;
    } cases[] = {
        {QByteArray(), 0},
        {"123456789"_ba, 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog"_ba, 0x414FA339},
        {QByteArray(1, '\0'), 0xD202EF8D},
        {QByteArray("a"), 0xE8B7BE43},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.data.toHex().toStdString());
        EXPECT_EQ(WordArchive::checksum(testCase.data), testCase.crc);
    }
}

TEST(WordArchiveTest, LocalHeadersCentralDirectoryAndEndRecordAreLaidOutByteForByte)
{
    WordArchive archive;
    archive.addEntry(u"a.txt"_s, u"123456789"_s);
    archive.addEntry(u"目录/空.xml"_s, QString());
    const QByteArray bytes = archive.finishArchive();

    const QByteArray secondName = u"目录/空.xml"_s.toUtf8();
    const qsizetype firstLocal = 0;
    // A local record is 30 fixed bytes plus name and data, a central one 46 plus name. The second
    // name takes 14 bytes in UTF-8, so the second record starts at 44, the directory at 88, its
    // second entry at 139 and the end record at 199, for 221 bytes in total.
    const qsizetype secondLocal = 30 + 5 + 9;
    const qsizetype directory = secondLocal + 30 + secondName.size();
    const qsizetype secondCentral = directory + 46 + 5;
    const qsizetype end = secondCentral + 46 + secondName.size();
    // Stops the test on a wrong size, since the reads below use fixed offsets and could run past
    // the end.
    ASSERT_EQ(bytes.size(), end + 22);

    const struct {
        qsizetype local;
        QByteArray name;
        QByteArray data;
        quint32 crc;
    } parts[] = {
        {firstLocal, "a.txt"_ba, "123456789"_ba, 0xCBF43926},
        {secondLocal, secondName, QByteArray(), 0},
    };
    for (const auto& part : parts) {
        SCOPED_TRACE(part.name.toStdString());
        const qsizetype at = part.local;
        EXPECT_EQ(read32(bytes, at), 0x04034B50u);
        EXPECT_EQ(read16(bytes, at + 4), 20);
        // Bit 11 marks the name as UTF-8. The method after it is 0 for stored data, and the date
        // 33 is 1 January 1980 (month 1 times 32, plus day 1), so the same content gives the same
        // bytes at any time.
        EXPECT_EQ(read16(bytes, at + 6), 0x0800);
        EXPECT_EQ(read16(bytes, at + 8), 0);
        EXPECT_EQ(read16(bytes, at + 10), 0);
        EXPECT_EQ(read16(bytes, at + 12), 33);
        EXPECT_EQ(read32(bytes, at + 14), part.crc);
        EXPECT_EQ(read32(bytes, at + 18), quint32(part.data.size()));
        EXPECT_EQ(read32(bytes, at + 22), quint32(part.data.size()));
        // The length counts bytes, not characters: 14 for the second name, which has 8 characters.
        EXPECT_EQ(read16(bytes, at + 26), part.name.size());
        EXPECT_EQ(read16(bytes, at + 28), 0);
        EXPECT_EQ(bytes.mid(at + 30, part.name.size()), part.name);
        EXPECT_EQ(bytes.mid(at + 30 + part.name.size(), part.data.size()), part.data);
    }

    const struct {
        qsizetype central;
        qsizetype local;
        QByteArray name;
        quint32 size;
        quint32 crc;
    } centrals[] = {
        {directory, firstLocal, "a.txt"_ba, 9, 0xCBF43926},
        {secondCentral, secondLocal, secondName, 0, 0},
    };
    for (const auto& central : centrals) {
        SCOPED_TRACE(central.name.toStdString());
        const qsizetype at = central.central;
        EXPECT_EQ(read32(bytes, at), 0x02014B50u);
        EXPECT_EQ(read16(bytes, at + 4), 20);
        EXPECT_EQ(read16(bytes, at + 6), 20);
        EXPECT_EQ(read16(bytes, at + 8), 0x0800);
        EXPECT_EQ(read16(bytes, at + 10), 0);
        EXPECT_EQ(read16(bytes, at + 12), 0);
        EXPECT_EQ(read16(bytes, at + 14), 33);
        EXPECT_EQ(read32(bytes, at + 16), central.crc);
        EXPECT_EQ(read32(bytes, at + 20), central.size);
        EXPECT_EQ(read32(bytes, at + 24), central.size);
        EXPECT_EQ(read16(bytes, at + 28), central.name.size());
        for (qsizetype field : {30, 32, 34, 36})
            EXPECT_EQ(read16(bytes, at + field), 0) << "field at " << field;
        EXPECT_EQ(read32(bytes, at + 38), 0u);
        // This offset ties a directory entry to its local header. A reader starts from the
        // directory, so a wrong value here would hide a correct local record.
        EXPECT_EQ(read32(bytes, at + 42), quint32(central.local));
        EXPECT_EQ(bytes.mid(at + 46, central.name.size()), central.name);
    }

    EXPECT_EQ(read32(bytes, end), 0x06054B50u);
    EXPECT_EQ(read16(bytes, end + 4), 0);
    EXPECT_EQ(read16(bytes, end + 6), 0);
    EXPECT_EQ(read16(bytes, end + 8), 2);
    EXPECT_EQ(read16(bytes, end + 10), 2);
    // The size covers the two directory entries without the end record: 199 - 88 = 111.
    EXPECT_EQ(read32(bytes, end + 12), quint32(end - directory));
    EXPECT_EQ(read32(bytes, end + 16), quint32(directory));
    EXPECT_EQ(read16(bytes, end + 20), 0);
}

TEST(WordArchiveTest, EntriesKeepTheOrderOfWritingWithTheirOffsets)
{
    WordArchive archive;
    // Deliberately not in alphabetical order, so that sorting the entries would fail the test.
    const QStringList names = {u"z.xml"_s, u"a.xml"_s, u"m/n.xml"_s};
    const QStringList texts = {u"<z/>"_s, u"甲乙"_s, QString()};
    for (qsizetype index = 0; index < names.size(); ++index)
        archive.addEntry(names[index], texts[index]);

    ASSERT_EQ(archive.entries().size(), 3);
    quint32 expectedOffset = 0;
    for (qsizetype index = 0; index < names.size(); ++index) {
        SCOPED_TRACE(names[index].toStdString());
        const WordArchive::Entry& entry = archive.entries()[index];
        const QByteArray data = texts[index].toUtf8();
        EXPECT_EQ(entry.name, names[index].toUtf8());
        EXPECT_EQ(entry.size, quint32(data.size()));
        EXPECT_EQ(entry.checksum, WordArchive::checksum(data));
        EXPECT_EQ(entry.offset, expectedOffset);
        EXPECT_EQ(read32(archive.bytes(), entry.offset), 0x04034B50u);
        // The offsets come out as 0, 39 and 80, and the total as 117. The text 甲乙 counts as 6
        // bytes, so a size taken in characters would move the third entry.
        expectedOffset += 30 + entry.name.size() + entry.size;
    }
    // The archive is not finished yet, so the bytes hold the local records and nothing else.
    EXPECT_EQ(archive.bytes().size(), qsizetype(expectedOffset));
}

TEST(WordArchiveTest, AnEmptyArchiveIsJustTheEndRecord)
{
    const QByteArray bytes = WordArchive().finishArchive();
    ASSERT_EQ(bytes.size(), 22);
    EXPECT_EQ(read32(bytes, 0), 0x06054B50u);
    EXPECT_EQ(read16(bytes, 8), 0);
    EXPECT_EQ(read32(bytes, 12), 0u);
    EXPECT_EQ(read32(bytes, 16), 0u);
}

TEST(WordArchiveTest, UnzipTestsListsAndExtractsTheArchive)
{
    // ASCII names only: the entries say "made by MS-DOS", for which unzip re-codes non-ASCII names.
    WordArchive archive;
    archive.addEntry(u"[Content_Types].xml"_s, u"<Types/>"_s);
    archive.addEntry(u"word/script.xml"_s, u"剧本 🎬"_s);
    archive.addEntry(u"empty"_s, QString());
    const QString path = writeToHome(u"archive.zip"_s, archive.finishArchive());

    // With -t unzip reads each entry and recomputes its CRC, which checks the checksums with code
    // independent of WordArchive.
    const ProcessResult test = run(u"unzip"_s, {u"-t"_s, path});
    EXPECT_EQ(test.exitCode, 0) << test.output.toStdString();
    EXPECT_TRUE(test.output.contains(u"No errors detected"_s)) << test.output.toStdString();

    // zipinfo with decimal times: "-rw---- 2.0 fat 8 b- stor 19800101.000000 [Content_Types].xml".
    const ProcessResult listing = run(u"unzip"_s, {u"-Z"_s, u"-T"_s, path});
    ASSERT_EQ(listing.exitCode, 0) << listing.output.toStdString();
    EXPECT_EQ(storedNamesIn(listing.output), QStringList({u"[Content_Types].xml"_s, u"word/script.xml"_s, u"empty"_s}));

    const ProcessResult content = run(u"unzip"_s, {u"-p"_s, path, u"word/script.xml"_s});
    EXPECT_EQ(content.exitCode, 0);
    EXPECT_EQ(content.output, u"剧本 🎬"_s);
}

TEST(WordArchiveTest, LimitsOfTheZipFieldsThrowTooLarge)
{
    // The longest name a 16-bit field holds is accepted; one byte more is refused before anything is
    // written.
    WordArchive longestName;
    longestName.addEntry(QByteArray(0xFFFF, 'n'), QByteArrayView("x"));
    EXPECT_EQ(longestName.entries().size(), 1);

    WordArchive tooLongName;
    expectTooLarge([&] { tooLongName.addEntry(QByteArray(0x10000, 'n'), QByteArrayView("x")); });
    // The length has to be checked before the header is appended; otherwise a refused entry would
    // leave a broken record in the archive.
    EXPECT_TRUE(tooLongName.bytes().isEmpty());
    EXPECT_TRUE(tooLongName.entries().isEmpty());
}

TEST(WordArchiveTest, APartPastFourGibibytesIsRefusedBeforeItIsRead)
{
    // 4294967296 bytes is the first size that a 32-bit field cannot hold. The cast comes before
    // the addition because 0xFFFFFFFF + 1 would wrap to 0 in 32-bit arithmetic.
    const ZeroPages pages(size_t(0xFFFFFFFF) + 1);
    ASSERT_TRUE(pages.isValid());
    WordArchive archive;
    expectTooLarge([&] { archive.addEntry(QByteArrayView("big.xml"), pages.view()); });
    EXPECT_TRUE(archive.bytes().isEmpty());
    EXPECT_TRUE(archive.entries().isEmpty());
}

TEST(WordArchiveTest, SixtyFiveThousandFiveHundredThirtySixEntriesAreTooManyForTheEndRecord)
{
    // Repeated names are accepted, so one name will do. Each record takes 31 bytes, about 2 MB in
    // total, which leaves the entry count as the one limit that can be reached.
    const auto fill = [](WordArchive& archive, int count) {
        for (int index = 0; index < count; ++index)
            archive.addEntry(QByteArrayView("e"), QByteArrayView());
    };

    WordArchive most;
    fill(most, 0xFFFF);
    const QByteArray bytes = most.finishArchive();
    // The end record is the last 22 bytes, so its two counters are found from the back.
    EXPECT_EQ(read16(bytes, bytes.size() - 22 + 8), 0xFFFF);
    EXPECT_EQ(read16(bytes, bytes.size() - 22 + 10), 0xFFFF);

    WordArchive tooMany;
    fill(tooMany, 0x10000);
    // The count is checked on finishing, not on adding: the fill above stands outside
    // expectTooLarge and has to succeed with 65536 entries.
    expectTooLarge([&] { tooMany.finishArchive(); });
}
