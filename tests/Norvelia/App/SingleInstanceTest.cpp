#include "App/SingleInstance.h"
#include "AppTestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>

using namespace AppTestSupport;

namespace {

const QString program = QString::fromUtf8(NORVELIA_TEST_PROGRAMS_DIR "/LaunchProgram");

mode_t modeOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

// Launches of the program in processes of their own that share a runtime folder of the test.
class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)); }

    void TearDown() override
    {
        for (QProcess* process : std::as_const(running)) {
            process->kill();
            process->waitForFinished();
            delete process;
        }
    }

    QProcess& start(const QStringList& arguments)
    {
        auto* process = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(files.path());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, arguments);
        running.append(process);
        return *process;
    }

    // Waits for a line of the program's output that starts with `prefix`; answers the whole line.
    static std::optional<QString> lineStartingWith(QProcess& process, const QString& prefix)
    {
        const QDeadlineTimer deadline(30s);
        while (!deadline.hasExpired()) {
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).chopped(1);
                if (line.startsWith(prefix))
                    return line;
            }
            if (process.state() == QProcess::NotRunning)
                break;
            process.waitForReadyRead(100);
        }
        return std::nullopt;
    }

    static int finishedCode(QProcess& process)
    {
        EXPECT_TRUE(process.waitForFinished(30000));
        return process.exitCode();
    }

    QString writeFile(const QString& name) const
    {
        return DocumentTestSupport::writeFile(files, name, "+" + name.toUtf8() + "\n");
    }

    QTemporaryDir runtime {TestEnvironment::homePath() + u"/run-XXXXXX"_s};
    QTemporaryDir files {TestEnvironment::homePath() + u"/files-XXXXXX"_s};
    QList<QProcess*> running;
};

TEST_F(SingleInstanceTest, ASecondLaunchHandsItsFilesAndLinksToTheFirst)
{
    const QString first = writeFile(u"甲.md"_s);
    const QString second = writeFile(u"乙.md"_s);
    QProcess& editor = start({first});
    ASSERT_TRUE(lineStartingWith(editor, u"primary"_s));
    ASSERT_EQ(lineStartingWith(editor, u"shown "_s), u"shown "_s + first);

    QProcess& forwarding = start({u"乙.md"_s, u"norvelia://idea"_s});
    EXPECT_EQ(finishedCode(forwarding), 0);
    EXPECT_FALSE(forwarding.readAllStandardOutput().contains("primary"));
    EXPECT_EQ(lineStartingWith(editor, u"shown "_s), u"shown "_s + second)
        << "a relative path is taken from the second launch's folder";
    EXPECT_EQ(lineStartingWith(editor, u"request "_s),
        u"request files="_s + second + u" urls=norvelia://idea documents=2"_s)
        << "the link starts voice writing in an open window and makes no new manuscript";

    QProcess& reopening = start({});
    EXPECT_EQ(finishedCode(reopening), 0);
    EXPECT_EQ(lineStartingWith(editor, u"request "_s), u"request files= urls= documents=2"_s);
}

TEST_F(SingleInstanceTest, ALinkFromASecondLaunchStartsVoiceWritingInTheOpenWindow)
{
    const QString manuscript = writeFile(u"甲.md"_s);
    QProcess& editor = start({manuscript});
    ASSERT_TRUE(lineStartingWith(editor, u"primary"_s));
    ASSERT_EQ(lineStartingWith(editor, u"shown "_s), u"shown "_s + manuscript);

    QProcess& capturing = start({u"NORVELIA://voice-idea"_s});
    EXPECT_EQ(finishedCode(capturing), 0);
    EXPECT_EQ(lineStartingWith(editor, u"voice "_s), u"voice on "_s + manuscript);
    EXPECT_EQ(lineStartingWith(editor, u"request "_s), u"request files= urls=norvelia://voice-idea documents=1"_s);
}

TEST_F(SingleInstanceTest, TheSocketIsTheUsersAlone)
{
    QProcess& editor = start({});
    ASSERT_TRUE(lineStartingWith(editor, u"primary"_s));
    const QString folder = runtime.filePath(u"Norvelia"_s);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder + u"/instance.socket"_s) & 0077, 0u);
}

TEST_F(SingleInstanceTest, TheLockOfAnInstanceThatDiedIsTakenOver)
{
    QProcess& dying = start({});
    ASSERT_TRUE(lineStartingWith(dying, u"primary"_s));
    dying.kill();
    dying.waitForFinished();
    QProcess& next = start({writeFile(u"丙.md"_s)});
    EXPECT_TRUE(lineStartingWith(next, u"primary"_s));
}

}
