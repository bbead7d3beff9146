/*
 * Exercises the document buffer through its public calls and reads the outcome back from
 * snapshots. An accepted change raises the revision by one and returns the new number, while a
 * refused or empty change returns nullopt and leaves the text alone. Each case works on a fresh
 * buffer, so expected revisions can be counted from zero. The last test adds a second thread that
 * reads during the writes.
 */
#include "Norvelia/Document/DocumentBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

namespace {

TEST(DocumentBufferTest, StartsEmptyInUtf8AtRevisionZero)
{
    const DocumentBuffer buffer;
    const DocumentBuffer::Snapshot snapshot = buffer.snapshot();
    EXPECT_TRUE(snapshot.file.text().isEmpty());
    EXPECT_EQ(snapshot.file.encoding(), DocumentFile::Encoding::utf8);
    EXPECT_EQ(snapshot.file.preferredNewline(), u"\n"_s);
    EXPECT_EQ(snapshot.revision, 0u);
}

TEST(DocumentBufferTest, CountsARevisionOnlyForADifferentText)
{
    struct Case {
        const char* name;
        QString before;
        QString after;
        bool isChange;
    };
    const std::vector<Case> cases {
        {"same text", u"!内景 客厅 夜"_s, u"!内景 客厅 夜"_s, false},
        {"one character more", u"@林默"_s, u"@林默 "_s, true},
        {"composed against decomposed", u"caf\u00e9"_s, u"cafe\u0301"_s, true},
        {"other line break", u"甲\n乙"_s, u"甲\r\n乙"_s, true},
        {"emptied", u"甲"_s, QString(), true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DocumentBuffer buffer;
        buffer.replaceText(testCase.before);
        // This is 1 here, since filling an empty buffer with a non-empty text is itself a change;
        // a changed case must then answer 2.
        const quint64 before = buffer.currentRevision();
        const std::optional<quint64> changed = buffer.replaceText(testCase.after);
        EXPECT_EQ(changed, testCase.isChange ? std::optional<quint64>(before + 1) : std::nullopt);
        EXPECT_EQ(buffer.currentRevision(), changed.value_or(before));
        EXPECT_EQ(buffer.snapshot().file.text(), testCase.after);
    }
}

TEST(DocumentBufferTest, KeepsEncodingAndLineBreakWhenTheTextChanges)
{
    DocumentBuffer buffer;
    const quint64 replaced = buffer.replaceFile(DocumentFile(u"甲\r\n乙"_s, DocumentFile::Encoding::utf16BigEndian));
    EXPECT_EQ(replaced, 1u);
    // The new text has only a bare \n, yet the preferred line break must stay the \r\n taken from
    // the replaced file.
    buffer.replaceText(u"丙\n丁"_s);
    const DocumentBuffer::Snapshot snapshot = buffer.snapshot();
    EXPECT_EQ(snapshot.file.encoding(), DocumentFile::Encoding::utf16BigEndian);
    EXPECT_EQ(snapshot.file.preferredNewline(), u"\r\n"_s);
    EXPECT_EQ(snapshot.revision, 2u);
}

TEST(DocumentBufferTest, ReplacesRangesInOrderOnlyOnTheRevisionTheyWereMadeFor)
{
    using Replacements = QList<DocumentBuffer::Replacement>;
    struct Case {
        const char* name;
        quint64 revision;
        Replacements replacements;
        // The length the caller expects after all replacements. Positions refer to the text left
        // by the earlier replacements: in the first case 4 units become 5, then 4 once index 4 is
        // removed, then 7 with the insertion at the end. In the negative length case 4 + 1 + 1
        // gives the stated 6, so only the check of the range itself can refuse it.
        qsizetype resultLength;
        QString result;
    };
    // The buffer holds "甲\r\n乙" at revision 1.
    const std::vector<Case> cases {
        {"in order", 1, Replacements {{0, 1, u"丙丁"_s}, {4, 1, QString()}, {4, 0, u"\r\n戊"_s}}, 7,
         u"丙丁\r\n\r\n戊"_s},
        {"older revision", 0, Replacements {{0, 1, u"丙"_s}}, 4, u"甲\r\n乙"_s},
        {"past the end", 1, Replacements {{3, 2, u"丙"_s}}, 4, u"甲\r\n乙"_s},
        {"negative length", 1, Replacements {{1, -1, u"丙"_s}}, 6, u"甲\r\n乙"_s},
        {"another result length", 1, Replacements {{0, 1, u"丙"_s}}, 5, u"甲\r\n乙"_s},
        // A later replacement that no longer fits refuses the earlier ones too.
        {"second past the end", 1, Replacements {{0, 4, QString()}, {1, 0, u"丙"_s}}, 1, u"甲\r\n乙"_s},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DocumentBuffer buffer;
        buffer.replaceFile(DocumentFile(u"甲\r\n乙"_s, DocumentFile::Encoding::utf8));
        // A reader holding the text keeps it as it was.
        const DocumentBuffer::Snapshot before = buffer.snapshot();
        const bool isChange = testCase.result != before.file.text();
        const std::optional<quint64> changed =
            buffer.replaceRanges(testCase.revision, testCase.replacements, testCase.resultLength);
        // Loading the file took revision 1, so an accepted list of replacements gives 2 however
        // many it holds.
        EXPECT_EQ(changed, isChange ? std::optional<quint64>(2) : std::nullopt);
        EXPECT_EQ(buffer.snapshot().file.text(), testCase.result);
        EXPECT_EQ(buffer.snapshot().file.preferredNewline(), u"\r\n"_s);
        EXPECT_EQ(before.file.text(), u"甲\r\n乙"_s);
    }
}

TEST(DocumentBufferTest, FillsOnlyAnEmptyBuffer)
{
    DocumentBuffer buffer;
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(buffer.fillIfEmpty(DocumentFile(u"模板"_s, DocumentFile::Encoding::utf8BOM)), 1u);
    EXPECT_FALSE(buffer.isEmpty());
    EXPECT_EQ(buffer.fillIfEmpty(DocumentFile(u"另一份"_s, DocumentFile::Encoding::utf8)), std::nullopt);
    EXPECT_EQ(buffer.snapshot().file.text(), u"模板"_s);
    EXPECT_EQ(buffer.snapshot().file.encoding(), DocumentFile::Encoding::utf8BOM);
}

TEST(DocumentBufferTest, ReadersOnOtherThreadsSeeWholeTextsWhileTheTextChanges)
{
    DocumentBuffer buffer;
    std::atomic<bool> isDone = false;
    std::thread reader([&] {
        while (!isDone) {
            const DocumentBuffer::Snapshot snapshot = buffer.snapshot();
            const QString& text = snapshot.file.text();
            // Every text written repeats a single character, so a mixture of two texts would show
            // as unequal characters. The empty check comes first because the reader may run before
            // the first write, when front() has nothing to read.
            EXPECT_TRUE(text.isEmpty() || text == QString(text.size(), text.front()));
        }
    });
    // Neighbouring rounds differ in round % 3, so no round repeats the previous text and all 2000
    // count as revisions. Round 49 writes 50 characters and round 50 writes one.
    for (int round = 0; round < 2000; ++round)
        buffer.replaceText(QString(1 + round % 50, QChar(u'甲' + round % 3)));
    // Must be set before the join, or the reader would loop for ever.
    isDone = true;
    reader.join();
    EXPECT_EQ(buffer.currentRevision(), 2000u);
}

}
