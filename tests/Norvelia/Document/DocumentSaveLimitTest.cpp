#include "DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

using namespace DocumentTestSupport;

namespace {

const QString program = QString::fromUtf8(NORVELIA_TEST_PROGRAMS_DIR "/DocumentSaveLimitProgram");

// What the program printed, by the first word of each line.
struct SaveReport {
    QString id;
    QString outcome;
    QString status;
    QString edited;
    QStringList errors;
};

SaveReport reportOf(const QByteArray& output)
{
    SaveReport report;
    for (const QByteArray& line : output.split('\n')) {
        const QString text = QString::fromUtf8(line);
        const QString word = text.section(u' ', 0, 0);
        const QString rest = text.section(u' ', 1);
        if (word == u"id"_s)
            report.id = rest;
        else if (word == u"outcome"_s)
            report.outcome = rest;
        else if (word == u"status"_s)
            report.status = rest;
        else if (word == u"edited"_s)
            report.edited = rest;
        else if (word == u"error"_s)
            report.errors.append(rest);
    }
    return report;
}

// Runs the program on the file under a file-size limit of `limit` bytes: it saves `newText` over the file
// and prints how the save ended.
void saveUnderLimit(const QString& path, qsizetype limit, const QByteArray& newText, SaveReport& report)
{
    QProcess editor;
    editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    editor.start(program, {path, QString::number(limit)});
    ASSERT_TRUE(editor.waitForStarted(30000));
    editor.write(newText);
    editor.closeWriteChannel();
    ASSERT_TRUE(editor.waitForFinished(60000));
    ASSERT_EQ(editor.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(editor.exitCode(), 0);
    report = reportOf(editor.readAllStandardOutput());
}

struct LimitCase {
    const char* name;
    qsizetype characters;
};

void PrintTo(const LimitCase& limitCase, std::ostream* out)
{
    *out << limitCase.name;
}

class DocumentSaveLimitTest : public testing::TestWithParam<LimitCase> {
protected:
    void SetUp() override { QDir(recoveryFolder()).removeRecursively(); }

    QTemporaryDir folder {TestEnvironment::homePath() + u"/documents-XXXXXX"_s};
};

// A file-size limit refuses the bytes of the save, as a full disk would. Under about 16 KB the text fits in
// the write buffer of a buffered save file, whose late failure once went unnoticed: the manuscript was cut
// short, the save reported done and the recovery copy deleted.
TEST_P(DocumentSaveLimitTest, ARefusedSaveKeepsTheFileTheEditsAndTheRecoveryCopy)
{
    const QByteArray original = "!内景 客厅 夜\n@林默\n#你终于回来了。\n";
    const QString path = writeFile(folder, u"第一集.md"_s, original);
    const QString newText = u"!内景 客厅 夜\n@林默\n#"_s + QString(GetParam().characters, u'字');

    SaveReport report;
    ASSERT_NO_FATAL_FAILURE(saveUnderLimit(path, 1024, newText.toUtf8(), report));

    const QString reason = u"无法写入“第一集.md”：文件超出大小限制"_s;
    EXPECT_EQ(report.outcome, u"failed"_s);
    EXPECT_EQ(report.status, u"原稿保存失败，恢复副本已存 · "_s + reason);
    EXPECT_EQ(report.edited, u"yes"_s);
    EXPECT_EQ(report.errors, QStringList {reason});

    EXPECT_EQ(contents(path), original);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {u"第一集.md"_s});
    const std::optional<DraftRecord> copy = storedCopy(QUuid::fromString(report.id));
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->text(), newText);
}

// A file written in place gets its recovery copy first. The copy holds the text and its record, so a limit
// that the manuscript fits can refuse the copy: the author is told that it is the copy that failed, and why.
TEST(DocumentSaveCopyLimitTest, ARefusedCopyIsNamedAndTheFileIsLeftAsItWas)
{
    QDir(recoveryFolder()).removeRecursively();
    const QTemporaryDir folder(TestEnvironment::homePath() + u"/documents-XXXXXX"_s);
    const QByteArray original = "!内景 客厅 夜\n@林默\n#你终于回来了。\n";
    const QString path = writeFile(folder, u"第一集.md"_s, original);
    // A second name, so that the save writes the file in place.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(folder.filePath(u"另一个名字.md"_s)).constData()), 0);
    const QByteArray newText = (u"!内景 客厅 夜\n@林默\n#"_s + QString(20000, u'字')).toUtf8();

    SaveReport report;
    ASSERT_NO_FATAL_FAILURE(saveUnderLimit(path, newText.size() + 16, newText, report));

    const QString reason = u"没能先把文字存为恢复副本：文件超出大小限制。“第一集.md”没有改动。"_s;
    EXPECT_EQ(report.outcome, u"failed"_s);
    EXPECT_TRUE(report.status.endsWith(reason)) << report.status.toStdString();
    EXPECT_EQ(report.edited, u"yes"_s);
    EXPECT_EQ(report.errors, QStringList {reason});
    EXPECT_EQ(contents(path), original);
}

INSTANTIATE_TEST_SUITE_P(Texts, DocumentSaveLimitTest,
    testing::Values(LimitCase {"SmallText", 2000}, LimitCase {"LargeText", 100000}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// The program dies in the middle of a save and leaves what it wrote of the new text beside the manuscript.
// The manuscript stays whole, and the next time it is opened the leftover goes.
TEST(DocumentKilledSaveTest, TheNextOpenRemovesWhatTheKilledSaveLeft)
{
    QDir(recoveryFolder()).removeRecursively();
    const QTemporaryDir folder(TestEnvironment::homePath() + u"/documents-XXXXXX"_s);
    const QByteArray original = "!内景 客厅 夜\n@林默\n#你终于回来了。\n";
    const QString path = writeFile(folder, u"第一集.md"_s, original);
    const auto entries = [&] {
        return QDir(folder.path()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };

    QProcess editor;
    editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    editor.start(program, {path, u"65536"_s, u"killed"_s});
    ASSERT_TRUE(editor.waitForStarted(30000));
    editor.write((u"!内景 客厅 夜\n#"_s + QString(100000, u'字')).toUtf8());
    editor.closeWriteChannel();
    ASSERT_TRUE(editor.waitForFinished(60000));
    ASSERT_EQ(editor.exitStatus(), QProcess::CrashExit);
    ASSERT_EQ(entries().size(), 2);
    const QFileInfo leftover = entries().constFirst();
    EXPECT_TRUE(leftover.fileName().startsWith(u".norvelia-save-"_s));
    EXPECT_EQ(leftover.size(), 65536);
    EXPECT_EQ(contents(path), original);

    DocumentController controller(std::make_shared<ScriptedPrompter>());
    ManuscriptDocument& document = controller.openDocument(path, false);
    document.waitForPendingWrites();

    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {u"第一集.md"_s});
    EXPECT_EQ(contents(path), original);
    document.close();
}

}
