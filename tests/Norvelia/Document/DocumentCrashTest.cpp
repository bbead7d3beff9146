#include "Document/DocumentController.h"
#include "Document/ManuscriptDocument.h"

#include "DocumentTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <csignal>

using namespace DocumentTestSupport;

namespace {

const QString program = QStringLiteral(NORVELIA_TEST_PROGRAMS_DIR "/DocumentCrashProgram");

// Reads the program's output line by line until a line that starts with `prefix`.
std::optional<QString> readLineStartingWith(QProcess& process, const QString& prefix)
{
    const QDeadlineTimer deadline(30s);
    while (!deadline.hasExpired()) {
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).chopped(1);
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
    lister.start(program, {QStringLiteral("list")});
    EXPECT_TRUE(lister.waitForFinished(30000));
    EXPECT_EQ(lister.exitCode(), 0) << lister.readAllStandardError().toStdString();
    std::vector<ListedCopy> copies;
    for (const QByteArray& line : lister.readAllStandardOutput().split('\n')) {
        if (line.startsWith("warning ")) {
            warning = QString::fromUtf8(line.mid(8));
            continue;
        }
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.isEmpty())
            continue;
        copies.push_back({object.value(QStringLiteral("id")).toString(), object.value(QStringLiteral("name")).toString(),
            object.value(QStringLiteral("text")).toString(), object.value(QStringLiteral("encoding")).toString()});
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
        editor.start(program, QStringList {QStringLiteral("edit")} + arguments);
        EXPECT_TRUE(editor.waitForStarted(30000));
        const std::optional<QString> id = readLineStartingWith(editor, QStringLiteral("id "));
        const std::optional<QString> copied = readLineStartingWith(editor, QStringLiteral("copied"));
        EXPECT_TRUE(id && copied);
        EXPECT_EQ(editor.state(), QProcess::Running);

        ::kill(pid_t(editor.processId()), SIGKILL);
        EXPECT_TRUE(editor.waitForFinished(30000));
        EXPECT_EQ(editor.exitStatus(), QProcess::CrashExit);
        return QUuid::fromString(id.value_or(QString()));
    }

    QTemporaryDir folder {TestEnvironment::homePath() + QStringLiteral("/documents-XXXXXX")};
};

TEST_F(DocumentCrashTest, aKilledEditorLeavesACopyOfExactlyTheEditedText)
{
    const QString finalText = QStringLiteral("!内景 客厅 夜\n@林默\n#你终于回来了。");
    const QUuid id = editAndKill({QStringLiteral("designed"), QStringLiteral("!内景"), QStringLiteral("!内景 客厅 夜\n@林"),
        finalText});
    ASSERT_FALSE(id.isNull());

    const std::optional<DraftRecord> copy = storedCopy(id);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->text(), finalText);
    EXPECT_EQ(copy->name(), QStringLiteral("未命名"));
    EXPECT_TRUE(temporaryCopies().isEmpty());

    QString warning;
    const std::vector<ListedCopy> listed = listInANewProcess(warning);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(QUuid::fromString(listed[0].id), id);
    EXPECT_EQ(listed[0].text, finalText);
    EXPECT_TRUE(warning.isEmpty());

    const DocumentController controller;
    const QList<DraftRecord> unopened = ManuscriptDocument::unopenedRecoveryCopies();
    ASSERT_EQ(unopened.size(), 1);
    EXPECT_EQ(unopened[0].id(), id);
    EXPECT_EQ(unopened[0].text(), finalText);
}

TEST_F(DocumentCrashTest, aKilledEditorOfAFileKeepsItsEncodingAndLineBreaks)
{
    const QString path = folder.filePath(QStringLiteral("第二集.md"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QStringEncoder encoder(QStringConverter::Utf16LE);
        file.write(QByteArray("\xFF\xFE") + QByteArray(encoder.encode(QStringLiteral("!外景 码头 晨\r\n"))));
    }
    const QString finalText = QStringLiteral("!外景 码头 晨\r\n+雾很大。\r\n@苏晴\r\n#船还没来？");
    const QUuid id = editAndKill({QStringLiteral("30"), path, QStringLiteral("!外景 码头 晨\r\n+雾"), finalText});

    QString warning;
    const std::vector<ListedCopy> listed = listInANewProcess(warning);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(QUuid::fromString(listed[0].id), id);
    EXPECT_EQ(listed[0].name, QStringLiteral("第二集.md"));
    EXPECT_EQ(listed[0].text, finalText);
    EXPECT_EQ(listed[0].encoding, QStringLiteral("utf16LittleEndian"));

    // The file itself was never touched.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(DocumentFile(file.readAll()).text(), QStringLiteral("!外景 码头 晨\r\n"));
}

TEST_F(DocumentCrashTest, aCopyThatCannotBeReadIsReportedByTheNextRun)
{
    const QUuid id = editAndKill({QStringLiteral("30"), QStringLiteral("甲")});
    const QString broken = DraftStore::local().draftPath(QUuid::createUuid());
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"id\":");
    }

    QString warning;
    const std::vector<ListedCopy> listed = listInANewProcess(warning);

    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(QUuid::fromString(listed[0].id), id);
    EXPECT_EQ(warning, QStringLiteral("有 1 份恢复副本读取失败，原文件仍在恢复目录。"));
}

}
