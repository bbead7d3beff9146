#include "Document/DocumentBuffer.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(DocumentBufferTest, startsEmptyInUtf8AtRevisionZero)
{
    const DocumentBuffer buffer;
    const DocumentBuffer::Snapshot snapshot = buffer.snapshot();
    EXPECT_TRUE(snapshot.file.text().isEmpty());
    EXPECT_EQ(snapshot.file.encoding(), DocumentFile::Encoding::utf8);
    EXPECT_EQ(snapshot.file.preferredNewline(), QStringLiteral("\n"));
    EXPECT_EQ(snapshot.revision, 0u);
}

TEST(DocumentBufferTest, countsARevisionOnlyForADifferentText)
{
    struct Case {
        const char* name;
        QString before;
        QString after;
        bool isChange;
    };
    const std::vector<Case> cases {
        {"same text", QStringLiteral("!内景 客厅 夜"), QStringLiteral("!内景 客厅 夜"), false},
        {"one character more", QStringLiteral("@林默"), QStringLiteral("@林默 "), true},
        {"composed against decomposed", QStringLiteral("caf\u00e9"), QStringLiteral("cafe\u0301"), true},
        {"other line break", QStringLiteral("甲\n乙"), QStringLiteral("甲\r\n乙"), true},
        {"emptied", QStringLiteral("甲"), QString(), true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DocumentBuffer buffer;
        const std::lock_guard guard(buffer.lock);
        buffer.setText(testCase.before);
        const quint64 revision = buffer.revision;
        EXPECT_EQ(buffer.setText(testCase.after), testCase.isChange);
        EXPECT_EQ(buffer.revision, testCase.isChange ? revision + 1 : revision);
        EXPECT_EQ(buffer.file.text(), testCase.after);
    }
}

TEST(DocumentBufferTest, keepsEncodingAndLineBreakWhenTheTextChanges)
{
    DocumentBuffer buffer;
    const std::lock_guard guard(buffer.lock);
    buffer.file = DocumentFile(QStringLiteral("甲\r\n乙"), DocumentFile::Encoding::utf16BigEndian);
    buffer.setText(QStringLiteral("丙\n丁"));
    EXPECT_EQ(buffer.file.encoding(), DocumentFile::Encoding::utf16BigEndian);
    EXPECT_EQ(buffer.file.preferredNewline(), QStringLiteral("\r\n"));
}

TEST(DocumentBufferTest, revisionWrapsAround)
{
    DocumentBuffer buffer;
    const std::lock_guard guard(buffer.lock);
    buffer.revision = std::numeric_limits<quint64>::max();
    EXPECT_TRUE(buffer.setText(QStringLiteral("甲")));
    EXPECT_EQ(buffer.revision, 0u);
}

}
