#include "Norvelia/App/SingleInstance.h"
#include "ProgramProcesses.h"

#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace AppTestSupport;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

class SingleInstanceTest : public ProgramProcessTest {};

// The launches of earlier versions speak through QLocalSocket and QLocalServer: a line of JSON one way, "ok"
// and a newline back. The instance and a later launch still speak it both ways.
class SingleInstanceWireTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QFile::setPermissions(
            folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    QTemporaryDir folder {TestEnvironment::homePath() + u"/instance-XXXXXX"_s};
    const LaunchRequest request {.files = {u"/剧本/甲.md"_s}, .urls = {QUrl(u"norvelia://idea"_s)}};
};

TEST_F(SingleInstanceTest, ASecondLaunchHandsItsFilesAndLinksToTheFirst)
{
    const QString first = writeFile(u"甲.md"_s);
    const QString second = writeFile(u"乙.md"_s);
    LaunchedProgram& editor = start({first});
    ASSERT_TRUE(editor.waitForLine(u"primary"_s));
    ASSERT_EQ(editor.waitForLine(u"shown "_s), u"shown "_s + first);

    LaunchedProgram& forwarding = start({u"乙.md"_s, u"norvelia://idea"_s});
    EXPECT_EQ(forwarding.finishedCode(), 0);
    EXPECT_FALSE(forwarding.process.readAllStandardOutput().contains("primary"));
    EXPECT_EQ(editor.waitForLine(u"shown "_s), u"shown "_s + second)
        << "a relative path is taken from the second launch's folder";
    EXPECT_EQ(editor.waitForLine(u"request "_s),
        u"request files="_s + second + u" urls=norvelia://idea documents=2"_s)
        << "the link starts voice writing in an open window and makes no new manuscript";

    LaunchedProgram& reopening = start({});
    EXPECT_EQ(reopening.finishedCode(), 0);
    EXPECT_EQ(editor.waitForLine(u"request "_s), u"request files= urls= documents=2"_s);
}

TEST_F(SingleInstanceTest, ALinkFromASecondLaunchStartsVoiceWritingInTheOpenWindow)
{
    const QString manuscript = writeFile(u"甲.md"_s);
    LaunchedProgram& editor = start({manuscript});
    ASSERT_TRUE(editor.waitForLine(u"primary"_s));
    ASSERT_EQ(editor.waitForLine(u"shown "_s), u"shown "_s + manuscript);

    LaunchedProgram& capturing = start({u"NORVELIA://voice-idea"_s});
    EXPECT_EQ(capturing.finishedCode(), 0);
    EXPECT_EQ(editor.waitForLine(u"voice "_s), u"voice on "_s + manuscript);
    EXPECT_EQ(editor.waitForLine(u"request "_s), u"request files= urls=norvelia://voice-idea documents=1"_s);
}

// The running instance opens what a second launch hands over while it keeps serving: a pipe among the files
// is refused at once instead of waiting for a writer that never comes.
TEST_F(SingleInstanceTest, APipeHandedOverIsRefusedAndTheInstanceKeepsAnswering)
{
    const QString pipe = files.filePath(u"管道"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    LaunchedProgram& editor = start({});
    ASSERT_TRUE(editor.waitForLine(u"primary"_s));
    ASSERT_EQ(editor.waitForLine(u"shown "_s), u"shown 未命名"_s);

    EXPECT_EQ(start({pipe}).finishedCode(), 0);
    const std::optional<QString> error = editor.waitForLine(u"error "_s);
    ASSERT_TRUE(error);
    EXPECT_THAT(error->toStdString(), testing::HasSubstr("管道"));

    const QString manuscript = writeFile(u"甲.md"_s);
    EXPECT_EQ(start({manuscript}).finishedCode(), 0);
    EXPECT_EQ(editor.waitForLine(u"shown "_s), u"shown "_s + manuscript);
}

TEST_F(SingleInstanceWireTest, TheInstanceAnswersALaunchSpeakingThroughQLocalSocket)
{
    SingleInstance instance(folder.path());
    ASSERT_EQ(instance.start({}), SingleInstance::Role::primary);
    std::vector<LaunchRequest> received;
    QObject::connect(&instance, &SingleInstance::requestReceived,
        [&received](const LaunchRequest& handed) { received.push_back(handed); });

    QLocalSocket launch;
    launch.connectToServer(instance.socketPath());
    ASSERT_TRUE(launch.waitForConnected(5000));
    launch.write(request.toJson() + '\n');
    QByteArray answer;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        answer += launch.readAll();
        return answer.contains('\n');
    }));
    EXPECT_EQ(answer, "ok\n");
    EXPECT_EQ(received, std::vector {request});
}

TEST_F(SingleInstanceWireTest, ALaunchHandsOverToAnInstanceServingThroughQLocalServer)
{
    const QString socketPath = SingleInstance(folder.path()).socketPath();
    const Kestrine::FileDescriptor lock(
        ::open(QFile::encodeName(folder.filePath(u"running.lock"_s)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0) << "the lock of the running instance";

    QByteArray line;
    std::unique_ptr<QThread> running(QThread::create([&] {
        QLocalServer server;
        server.setSocketOptions(QLocalServer::UserAccessOption);
        QEventLoop loop;
        QTimer::singleShot(std::chrono::seconds(30), &loop, &QEventLoop::quit);
        QObject::connect(&server, &QLocalServer::newConnection, &loop, [&] {
            QLocalSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QLocalSocket::readyRead, &loop, [&, socket] {
                line += socket->readAll();
                if (!line.contains('\n'))
                    return;
                socket->write("ok\n");
                socket->flush();
                socket->disconnectFromServer();
                loop.quit();
            });
        });
        if (server.listen(socketPath))
            loop.exec();
    }));
    running->start();

    EXPECT_EQ(SingleInstance(folder.path()).start(request), SingleInstance::Role::forwarded);
    running->wait();
    EXPECT_EQ(line, request.toJson() + '\n');
}

TEST_F(SingleInstanceTest, TheSocketIsTheUsersAlone)
{
    LaunchedProgram& editor = start({});
    ASSERT_TRUE(editor.waitForLine(u"primary"_s));
    const QString folder = runtime.filePath(u"Norvelia"_s);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder + u"/instance.socket"_s) & 0077, 0u);
}

TEST_F(SingleInstanceTest, TheLockOfAnInstanceThatDiedIsTakenOver)
{
    LaunchedProgram& dying = start({});
    ASSERT_TRUE(dying.waitForLine(u"primary"_s));
    dying.process.kill();
    dying.process.waitForFinished();
    LaunchedProgram& next = start({writeFile(u"丙.md"_s)});
    EXPECT_TRUE(next.waitForLine(u"primary"_s));
}

// A socket's path must fit in sockaddr_un; a deep runtime folder would leave later launches nobody to reach.
TEST_F(SingleInstanceTest, ARuntimeFolderTooDeepForASocketStillHandsOver)
{
    const QString deep = runtime.filePath(QString(sizeof(sockaddr_un::sun_path), u'd'));
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_TRUE(QFile::setPermissions(deep, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcessEnvironment environment;
    environment.insert(u"XDG_RUNTIME_DIR"_s, deep);

    LaunchedProgram& editor = startWith({.arguments = {}, .environment = environment});
    ASSERT_TRUE(editor.waitForLine(u"primary"_s));
    const QString manuscript = writeFile(u"甲.md"_s);
    LaunchedProgram& forwarding = startWith({.arguments = {manuscript}, .environment = environment});
    EXPECT_EQ(forwarding.finishedCode(), 0);
    EXPECT_FALSE(forwarding.process.readAllStandardOutput().contains("alert"));
    EXPECT_TRUE(editor.waitForLine(u"request files="_s + manuscript));
}

// The short folder a deep one falls back to sits in the shared temporary folder, where anyone may have put
// something under its name first.
TEST_F(SingleInstanceTest, TheShortFolderIsTheUsersOwnOrNotUsed)
{
    const QString deep = runtime.filePath(QString(sizeof(sockaddr_un::sun_path), u'd'));
    const QString shortFolder = QDir::tempPath() + u"/norvelia-"_s + QString::number(::getuid());
    QTemporaryDir elsewhere {TestEnvironment::homePath() + u"/elsewhere-XXXXXX"_s};
    const struct {
        const char* name;
        std::function<void()> prepare;
        bool isUsed;
    } rows[] = {
        {"missing", [] {}, true},
        {"too loose", [&] { QDir().mkpath(shortFolder); ::chmod(QFile::encodeName(shortFolder).constData(), 0777); },
            true},
        {"a symbolic link",
            [&] { QFile::link(elsewhere.path(), shortFolder); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(shortFolder);
        QDir(shortFolder).removeRecursively();
        row.prepare();

        SingleInstance instance(deep);
        EXPECT_EQ(instance.start({}), SingleInstance::Role::primary);
        EXPECT_LT(QFile::encodeName(instance.socketPath()).size(), qsizetype(sizeof(sockaddr_un::sun_path)));
        EXPECT_EQ(QFileInfo::exists(shortFolder + u"/instance.socket"_s), row.isUsed);
        if (row.isUsed) {
            EXPECT_EQ(modeOf(shortFolder), 0700u);
        }
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << "nothing is written through the link";
    }
    QFile::remove(shortFolder);
    QDir(shortFolder).removeRecursively();
}

}
