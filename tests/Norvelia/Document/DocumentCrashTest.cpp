/*
 * Runs an editing program in a child process, kills it with SIGKILL once it reports that its text
 * is copied, and checks what can be recovered. Every test gets the id of the copy from
 * editAndKill, then has a second process list the copies, so the text can reach it only through
 * what is on disk. The test process looks into the same recovery folder, which SetUp empties
 * beforehand so that the expected counts hold. The order matters: a kill before the report could
 * come before the last text is copied.
 */
#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/ManuscriptDocument.h"

#include "DocumentTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

using namespace DocumentTestSupport;

namespace {

const QString program = QString::fromUtf8(NORVELIA_TEST_PROGRAMS_DIR "/DocumentCrashProgram");

// Reads the program's output line by line until a line that starts with `prefix`.
std::optional<QString> readLineStartingWith(QProcess& process, const QString& prefix)
{
    // One deadline covers the whole search, so a program that keeps printing other lines cannot
    // stretch the wait.
    const QDeadlineTimer deadline(30s);
    while (!deadline.hasExpired()) {
        while (process.canReadLine()) {
            // canReadLine() promises a complete line, so the character chopped off is its line
            // break.
            const QString line = QString::fromUtf8(process.readLine()).chopped(1);
            // Lines that don't match are used up, so callers must ask for prefixes in the order
            // they are printed. A bare "copied" gives an empty string, which still differs from
            // nullopt.
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        }
        if (process.state() != QProcess::Running || !process.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    return std::nullopt;
}

struct ListedCopy {
    QString id;
    QString name;
    QString text;
    QString encoding;
};

// What a new run of the program offers to recover.
std::vector<ListedCopy> listInANewProcess(QString& warning)
{
    QProcess lister;
    lister.start(program, {u"list"_s});
    EXPECT_TRUE(lister.waitForFinished(30000));
    EXPECT_EQ(lister.exitCode(), 0) << lister.readAllStandardError().toStdString();
    std::vector<ListedCopy> copies;
    // The output ends in a line break, so split() yields an empty last piece. It parses to an
    // empty object and is skipped below.
    for (const QByteArray& line : lister.readAllStandardOutput().split('\n')) {
        // "warning " is 8 bytes long. Without such a line the caller's string stays as it was,
        // which is how a test sees that nothing was reported.
        if (line.startsWith("warning ")) {
            warning = QString::fromUtf8(line.mid(8));
            continue;
        }
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.isEmpty())
            continue;
        copies.push_back({object.value(u"id"_s).toString(), object.value(u"name"_s).toString(),
            object.value(u"text"_s).toString(), object.value(u"encoding"_s).toString()});
    }
    return copies;
}

class DocumentCrashTest : public testing::Test {
protected:
    void SetUp() override { QDir(recoveryFolder()).removeRecursively(); }

    // Starts the program editing, waits until it reports the copy of its last text, and kills it.
    QUuid editAndKill(const QStringList& arguments)
    {
        QProcess editor;
        editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        editor.start(program, QStringList {u"edit"_s} + arguments);
        // A function that returns a value cannot use ASSERT, so after a failure here it runs on to
        // the end.
        EXPECT_TRUE(editor.waitForStarted(30000));
        const std::optional<QString> id = readLineStartingWith(editor, u"id "_s);
        const std::optional<QString> copied = readLineStartingWith(editor, u"copied"_s);
        EXPECT_TRUE(id && copied);
        // The program must still be alive, or the test would examine a normal exit. SIGKILL cannot
        // be caught, so no cleanup of the program runs.
        EXPECT_EQ(editor.state(), QProcess::Running);

        ::kill(pid_t(editor.processId()), SIGKILL);
        EXPECT_TRUE(editor.waitForFinished(30000));
        EXPECT_EQ(editor.exitStatus(), QProcess::CrashExit);
        // Without an id this gives a null QUuid, which matches no listed copy.
        return QUuid::fromString(id.value_or(QString()));
    }

    QTemporaryDir folder {TestEnvironment::homePath() + u"/documents-XXXXXX"_s};
};

TEST_F(DocumentCrashTest, AKilledEditorLeavesACopyOfExactlyTheEditedText)
{
    const QString finalText = u"!内景 客厅 夜\n@林默\n#你终于回来了。"_s;
    const QUuid id = editAndKill({u"standard"_s, u"!内景"_s, u"!内景 客厅 夜\n@林"_s,
        finalText});
    ASSERT_FALSE(id.isNull());

    const std::optional<DraftRecord> copy = storedCopy(id);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->text(), finalText);
    EXPECT_EQ(copy->name(), u"未命名"_s);
    EXPECT_TRUE(temporaryCopies().isEmpty());

    QString warning;
    const std::vector<ListedCopy> listed = listInANewProcess(warning);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(QUuid::fromString(listed[0].id), id);
    EXPECT_EQ(listed[0].text, finalText);
    EXPECT_TRUE(warning.isEmpty());

    DocumentController controller(std::make_shared<ScriptedPrompter>());
    const QList<DraftRecord> unopened = controller.unopenedRecoveryCopies();
    ASSERT_EQ(unopened.size(), 1);
    EXPECT_EQ(unopened[0].id(), id);
    EXPECT_EQ(unopened[0].text(), finalText);
}

TEST_F(DocumentCrashTest, AKilledEditorOfAFileKeepsItsEncodingAndLineBreaks)
{
    const QString path = folder.filePath(u"第二集.md"_s);
    {
        // The inner scope closes the file, so its bytes are written out before the other process
        // opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The encoder writes no byte order mark by default, so FF FE is put in front by hand.
        QStringEncoder encoder(QStringConverter::Utf16LE);
        file.write(QByteArray("\xFF\xFE") + QByteArray(encoder.encode(u"!外景 码头 晨\r\n"_s)));
    }
    const QString finalText = u"!外景 码头 晨\r\n+雾很大。\r\n@苏晴\r\n#船还没来？"_s;
    const QUuid id = editAndKill({u"30"_s, path, u"!外景 码头 晨\r\n+雾"_s, finalText});

    QString warning;
    const std::vector<ListedCopy> listed = listInANewProcess(warning);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(QUuid::fromString(listed[0].id), id);
    EXPECT_EQ(listed[0].name, u"第二集.md"_s);
    EXPECT_EQ(listed[0].text, finalText);
    EXPECT_EQ(listed[0].encoding, u"utf16LittleEndian"_s);

    // The file itself was never touched.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(DocumentFile(file.readAll()).text(), u"!外景 码头 晨\r\n"_s);
}

TEST_F(DocumentCrashTest, ACopyThatCannotBeReadIsReportedByTheNextRun)
{
    const QUuid id = editAndKill({u"30"_s, u"甲"_s});
    // A fresh id keeps the broken copy from overwriting the one the killed editor left.
    const QString broken = DraftStore::local().draftPath(QUuid::createUuid());
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The JSON breaks off after the key, so it cannot be parsed. The good copy must still be
        // listed, and the warning must count 1.
        file.write("{\"id\":");
    }

    QString warning;
    const std::vector<ListedCopy> listed = listInANewProcess(warning);

    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(QUuid::fromString(listed[0].id), id);
    EXPECT_EQ(warning, u"有 1 份恢复副本读取失败，原文件仍在恢复目录。"_s);
}

}
