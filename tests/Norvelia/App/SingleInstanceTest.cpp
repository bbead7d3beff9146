#include "Norvelia/App/SingleInstance.h"
#include "ProgramProcesses.h"

#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstddef>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace AppTestSupport;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

// The abstract address of a name, as Qt makes it: a NUL and the name, no NUL after it.
std::pair<sockaddr_un, socklen_t> abstractAddress(const QString& name)
{
    const QByteArray bytes = name.toLatin1();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, bytes.constData(), std::size_t(bytes.size()));
    return {address, socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(bytes.size()))};
}

const sockaddr* asSocketAddress(const sockaddr_un& address)
{
    return reinterpret_cast<const sockaddr*>(&address);
}

// Starts `work` in a child process as the user "nobody", which only the superuser may do; `work` answers the
// child's exit code and may only make the calls that are safe after fork().
pid_t startAsAnotherUser(const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(30);
        constexpr uid_t nobody = 65534;
        if (::setresgid(nobody, nobody, nobody) != 0 || ::setresuid(nobody, nobody, nobody) != 0)
            ::_exit(100);
        ::_exit(work());
    }
    return child;
}

// The child's exit code once it has ended (-1 when it did not exit), none while it runs.
std::optional<int> endOf(pid_t child)
{
    int status = 0;
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == 0)
        return std::nullopt;
    return ended == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for the child to end, running this thread's events meanwhile; ends it when it takes too long.
std::optional<int> waitForEnd(pid_t child)
{
    std::optional<int> code;
    if (!QTest::qWaitFor([&] { return (code = endOf(child)).has_value(); }, 60000)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return code;
}

class SingleInstanceTest : public ProgramProcessTest {};

class InstanceFolderTest : public testing::Test {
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

// Qt's QLocalSocket and QLocalServer speak the same sockets with their AbstractNamespaceOption: the instance
// and a later launch speak the hand-over (a line of JSON one way, "ok" and a newline back) with them both ways.
class SingleInstanceWireTest : public InstanceFolderTest {};

// Anyone may take or connect to an abstract name: what is not this user's gets nothing and is handed nothing.
class SingleInstancePeerTest : public InstanceFolderTest {
protected:
    void SetUp() override
    {
        InstanceFolderTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "acting as another user takes the superuser";
    }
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
    launch.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    launch.connectToServer(instance.serverName());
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
    const QString serverName = SingleInstance(folder.path()).serverName();
    const Kestrine::FileDescriptor lock(
        ::open(QFile::encodeName(folder.filePath(u"running.lock"_s)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0) << "the lock of the running instance";

    QByteArray line;
    QSemaphore listening;
    std::unique_ptr<QThread> running(QThread::create([&] {
        QLocalServer server;
        server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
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
        const bool isListening = server.listen(serverName);
        listening.release();
        if (isListening)
            loop.exec();
    }));
    running->start();
    listening.acquire();

    EXPECT_EQ(SingleInstance(folder.path()).start(request), SingleInstance::Role::forwarded);
    running->wait();
    EXPECT_EQ(line, request.toJson() + '\n');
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

// Tearing the program down can take a while once its event loop has ended: a launch meanwhile runs the
// program itself rather than wait on an instance that answers no more.
TEST_F(SingleInstanceTest, ALaunchWhileTheProgramTearsDownRunsItself)
{
    QProcessEnvironment lingering;
    lingering.insert(u"NORVELIA_TEST_LINGERING_END"_s, u"1"_s);
    LaunchedProgram& ending = startWith({.arguments = {}, .environment = lingering});
    ASSERT_TRUE(ending.waitForLine(u"tearing down"_s));

    LaunchedProgram& next = start({writeFile(u"乙.md"_s)});
    EXPECT_TRUE(next.waitForLine(u"primary"_s));

    ending.process.write("\n");
    ending.process.closeWriteChannel();
    EXPECT_EQ(ending.finishedCode(), 0);
}

// However deep the folders of the program lie (the temporary folder too), later launches have an instance
// to hand over to.
TEST_F(SingleInstanceTest, DeepFoldersStillHandOver)
{
    const QString deep = runtime.filePath(QString(sizeof(sockaddr_un::sun_path), u'd'));
    const struct {
        const char* name;
        QString runtimeFolder;
        QString privateFolder;
    } rows[] = {
        {"a deep runtime folder", deep + u"/run"_s, deep + u"/run/Norvelia"_s},
        {"no runtime folder and a deep cache", QString(), deep + u"/cache/Norvelia"_s},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString temporary = deep + u"/tmp"_s;
        for (const QString& made : {row.runtimeFolder.isEmpty() ? deep + u"/cache"_s : row.runtimeFolder, temporary}) {
            ASSERT_TRUE(QDir().mkpath(made));
            ASSERT_TRUE(QFile::setPermissions(
                made, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        QProcessEnvironment environment;
        environment.insert(u"XDG_RUNTIME_DIR"_s, row.runtimeFolder);
        environment.insert(u"XDG_CACHE_HOME"_s, deep + u"/cache"_s);
        environment.insert(u"TMPDIR"_s, temporary);

        LaunchedProgram& editor = startWith({.arguments = {}, .environment = environment});
        ASSERT_TRUE(editor.waitForLine(u"primary"_s));
        const QString manuscript = writeFile(u"甲.md"_s);
        LaunchedProgram& forwarding = startWith({.arguments = {manuscript}, .environment = environment});
        EXPECT_EQ(forwarding.finishedCode(), 0);
        EXPECT_FALSE(forwarding.process.readAllStandardOutput().contains("alert"));
        EXPECT_TRUE(editor.waitForLine(u"request files="_s + manuscript));
        EXPECT_EQ(modeOf(row.privateFolder), 0700u);
        editor.process.kill();
        editor.process.waitForFinished();
    }
}

// Something of this user's holds the instance's name without listening, so the instance cannot listen:
// a later launch finds nobody to hand over to and opens its files itself, at once.
TEST_F(SingleInstanceWireTest, ALaunchRunsAloneWhenTheInstanceCouldNotListen)
{
    SingleInstance running(folder.path());
    const auto [address, length] = abstractAddress(running.serverName());
    const Kestrine::FileDescriptor holder(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::bind(holder.get(), asSocketAddress(address), length), 0);

    ASSERT_EQ(running.start({}), SingleInstance::Role::primary);
    EXPECT_EQ(SingleInstance(folder.path()).start(request), SingleInstance::Role::alone);
}

TEST_F(SingleInstancePeerTest, AnotherUsersLaunchIsAnsweredNothing)
{
    SingleInstance instance(folder.path());
    ASSERT_EQ(instance.start({}), SingleInstance::Role::primary);
    std::vector<LaunchRequest> received;
    QObject::connect(&instance, &SingleInstance::requestReceived,
        [&received](const LaunchRequest& handed) { received.push_back(handed); });
    const auto [address, length] = abstractAddress(instance.serverName());
    const QByteArray line = request.toJson() + '\n';

    const pid_t launch = startAsAnotherUser([&] {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(socket, asSocketAddress(address), length) != 0)
            return 2;
        // The instance may drop the connection before the line is all sent: it answers nothing either way.
        ::send(socket, line.constData(), std::size_t(line.size()), MSG_NOSIGNAL);
        char answer[16];
        return ::recv(socket, answer, sizeof answer, 0) > 0 ? 1 : 0;
    });
    EXPECT_EQ(waitForEnd(launch), 0) << "the connection closes without an answer";
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.empty());
}

TEST_F(SingleInstancePeerTest, AListenerOfAnotherUserIsHandedNothing)
{
    const auto [address, length] = abstractAddress(SingleInstance(folder.path()).serverName());
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t listener = startAsAnotherUser([&] {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(socket, asSocketAddress(address), length) != 0 || ::listen(socket, 4) != 0)
            return 255;
        ::close(ready[1]);
        const int connection = ::accept(socket, nullptr, nullptr);
        char bytes[4096];
        ssize_t total = 0;
        for (ssize_t count; (count = ::recv(connection, bytes, sizeof bytes, 0)) > 0;)
            total += count;
        return int(std::min<ssize_t>(total, 254));
    });
    ::close(ready[1]);
    char nothing;
    EXPECT_EQ(::read(ready[0], &nothing, 1), 0);
    ::close(ready[0]);

    SingleInstance running(folder.path());
    ASSERT_EQ(running.start({}), SingleInstance::Role::primary) << "takes the lock but cannot listen";
    EXPECT_EQ(SingleInstance(folder.path()).start(request), SingleInstance::Role::alone);
    EXPECT_EQ(waitForEnd(listener), 0) << "the other user's listener receives nothing";
}

}
