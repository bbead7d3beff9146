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
#include <future>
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

// The address of a socket file.
sockaddr_un fileAddress(const QByteArray& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::min(std::size_t(path.size()), sizeof address.sun_path - 1));
    return address;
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

    // A later launch's hand-over, in a thread of its own, while this thread serves the instance.
    SingleInstance::Role launchBeside(const SingleInstance::Waits& launchWaits = {})
    {
        std::future<SingleInstance::Role> role = std::async(std::launch::async,
            [this, launchWaits] { return SingleInstance(folder.path(), launchWaits).start(request); });
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return role.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
        return role.get();
    }

    QTemporaryDir folder {TestEnvironment::homePath() + u"/instance-XXXXXX"_s};
    const LaunchRequest request {.files = {u"/剧本/甲.md"_s}, .urls = {QUrl(u"norvelia://idea"_s)}};
    static constexpr SingleInstance::Waits shortWaits {
        .reach = std::chrono::milliseconds(300), .answer = std::chrono::milliseconds(300),
        .listenRetry = std::chrono::milliseconds(10), .request = std::chrono::milliseconds(50)};
};

// Qt's QLocalSocket and QLocalServer speak the same sockets: the instance and a later launch speak the
// hand-over (a line of JSON one way, "ok" and a newline back) with them both ways.
class SingleInstanceWireTest : public InstanceFolderTest {};

// Other users can neither reach the instance nor take its place: the folder keeps them out.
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
    QSemaphore listening;
    std::unique_ptr<QThread> running(QThread::create([&] {
        QLocalServer server;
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
        const bool isListening = server.listen(socketPath);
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

// The lock decides: a launch never runs a second program beside an instance that cannot listen, which
// writes why in its run log.
TEST_F(SingleInstanceTest, ALaunchNeverRunsBesideAnInstanceThatCannotListen)
{
    ASSERT_TRUE(QDir().mkpath(runtime.filePath(u"Norvelia/instance.socket/占位"_s)));
    ASSERT_TRUE(QFile::setPermissions(runtime.filePath(u"Norvelia"_s),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    LaunchedProgram& editor = start({});
    ASSERT_TRUE(editor.waitForLine(u"primary"_s));
    ASSERT_TRUE(editor.waitForLine(u"shown "_s));

    LaunchedProgram& second = start({writeFile(u"乙.md"_s)});
    EXPECT_EQ(second.waitForLine(u"alert "_s), u"alert 诺维澜笺已在运行，但暂时没有回应"_s);
    EXPECT_EQ(second.finishedCode(), 1);
    EXPECT_FALSE(second.lines.contains(u"primary"_s));

    QStringList logged;
    const QDir logs(TestEnvironment::homePath() + u"/.local/share/Norvelia/Diagnostics"_s);
    for (const QString& name : logs.entryList({u"run-*.log"_s}, QDir::Files)) {
        QFile log(logs.filePath(name));
        if (log.open(QIODevice::ReadOnly))
            logged.append(QString::fromUtf8(log.readAll()));
    }
    EXPECT_THAT(logged.join(u'\n').toStdString(), testing::HasSubstr("instance.socket"));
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

// The lock decides: while an instance holds it, a later launch never runs the program beside it, even when
// the instance cannot listen. The instance keeps trying, and takes requests once it can.
TEST_F(SingleInstanceWireTest, AnInstanceThatCannotListenKeepsItsPlaceAndListensLater)
{
    const QString blocking = folder.filePath(u"instance.socket/内容"_s);
    ASSERT_TRUE(QDir().mkpath(blocking));
    SingleInstance running(folder.path(), shortWaits);
    std::vector<Kestrine::Error> failures;
    QObject::connect(&running, &SingleInstance::listeningFailed,
        [&failures](const Kestrine::Error& error) { failures.push_back(error); });
    ASSERT_EQ(running.start({}), SingleInstance::Role::primary);
    ASSERT_TRUE(running.listeningError());
    EXPECT_THAT(running.listeningError()->description().toStdString(), testing::HasSubstr("instance.socket"));

    EXPECT_EQ(launchBeside(shortWaits), SingleInstance::Role::unreachable);
    EXPECT_TRUE(failures.empty()) << "the same reason again is no news";

    std::vector<LaunchRequest> received;
    QObject::connect(&running, &SingleInstance::requestReceived,
        [&received](const LaunchRequest& handed) { received.push_back(handed); });
    ASSERT_TRUE(QDir(folder.filePath(u"instance.socket"_s)).removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !running.listeningError(); }, 60000));
    EXPECT_EQ(launchBeside(), SingleInstance::Role::forwarded);
    EXPECT_EQ(received, std::vector {request});
}

// Only a real folder of this user's that nobody else may use is a place to meet: anything else is refused,
// not mended, and the launch runs alone without leaving anything there.
TEST_F(InstanceFolderTest, AFolderOthersMayUseIsRefused)
{
    const QString target = folder.filePath(u"私有"_s);
    ASSERT_TRUE(QDir().mkdir(target));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(target, folder.filePath(u"链接"_s)));
    const struct {
        const char* name;
        QString path;
        mode_t mode;
    } rows[] = {
        {"open to everyone", folder.filePath(u"公开"_s), 0777},
        {"readable by others", folder.filePath(u"可读"_s), 0755},
        {"open to the group", folder.filePath(u"同组"_s), 0770},
        {"a link to a private folder", folder.filePath(u"链接"_s), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.mode != 0) {
            ASSERT_TRUE(QDir().mkdir(row.path));
            ASSERT_EQ(::chmod(QFile::encodeName(row.path).constData(), row.mode), 0);
        }
        SingleInstance instance(row.path, shortWaits);
        EXPECT_EQ(instance.start(request), SingleInstance::Role::alone);
        EXPECT_TRUE(instance.listeningError());
        EXPECT_TRUE(QDir(row.path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        if (row.mode != 0) {
            EXPECT_EQ(modeOf(row.path), row.mode);
        }
    }
}

// However deep the folder lies, the instance listens in it, reached through the open folder where its path
// is too long for a socket address.
TEST_F(SingleInstanceWireTest, ADeepFolderIsReachedThroughItsOpenDescriptor)
{
    const QString deep = folder.filePath(QString(80, u'深'));
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_EQ(::chmod(QFile::encodeName(deep).constData(), 0700), 0);
    SingleInstance running(deep, shortWaits);
    std::vector<LaunchRequest> received;
    QObject::connect(&running, &SingleInstance::requestReceived,
        [&received](const LaunchRequest& handed) { received.push_back(handed); });
    ASSERT_EQ(running.start({}), SingleInstance::Role::primary);
    EXPECT_FALSE(running.listeningError());
    std::future<SingleInstance::Role> role = std::async(
        std::launch::async, [&] { return SingleInstance(deep).start(request); });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return role.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    EXPECT_EQ(role.get(), SingleInstance::Role::forwarded);
    EXPECT_EQ(received, std::vector {request});
    EXPECT_TRUE(QFileInfo(deep + u"/instance.socket"_s).exists());
    running.end();
    EXPECT_FALSE(QFileInfo(deep + u"/instance.socket"_s).exists()) << "the socket file goes with the instance";
}

// A stream of this user's own connections gets a bounded share of each turn, and one that keeps silent is
// dropped, so typing and autosaving go on and a real request still gets through.
TEST_F(SingleInstanceWireTest, AFloodOfConnectionsIsServedABoundedPartPerTurn)
{
    SingleInstance running(folder.path(), shortWaits);
    std::vector<LaunchRequest> received;
    QObject::connect(&running, &SingleInstance::requestReceived,
        [&received](const LaunchRequest& handed) { received.push_back(handed); });
    ASSERT_EQ(running.start({}), SingleInstance::Role::primary);
    const sockaddr_un address = fileAddress(QFile::encodeName(running.socketPath()));
    const auto connectOne = [&] {
        Kestrine::FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        EXPECT_EQ(::connect(socket.get(), asSocketAddress(address), sizeof address), 0);
        return socket;
    };

    const Kestrine::FileDescriptor silent = connectOne();
    std::vector<Kestrine::FileDescriptor> flood;
    const QByteArray line = request.toJson() + '\n';
    for (int index = 0; index < 100; ++index) {
        flood.push_back(connectOne());
        ASSERT_EQ(::send(flood.back().get(), line.constData(), std::size_t(line.size()), MSG_NOSIGNAL), line.size());
    }
    // One turn accepts some; the next reads those and accepts more.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_LE(received.size(), 16u) << "every waiting connection was served in one turn";
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == flood.size(); }, 60000));

    char byte;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::recv(silent.get(), &byte, 1, MSG_DONTWAIT) == 0; }, 60000))
        << "a connection that sends no request is closed";
}

TEST_F(SingleInstancePeerTest, AnotherUserCanNeitherTakeNorReachTheSocket)
{
    SingleInstance running(folder.path(), shortWaits);
    const sockaddr_un address = fileAddress(QFile::encodeName(running.socketPath()));
    const pid_t squatter = startAsAnotherUser([&] {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        return ::bind(socket, asSocketAddress(address), sizeof address) == 0 ? 1 : 0;
    });
    EXPECT_EQ(waitForEnd(squatter), 0) << "another user made the socket file first";

    ASSERT_EQ(running.start({}), SingleInstance::Role::primary);
    std::vector<LaunchRequest> received;
    QObject::connect(&running, &SingleInstance::requestReceived,
        [&received](const LaunchRequest& handed) { received.push_back(handed); });
    // The child holds the folder open too: even through that, the folder's mode keeps it out.
    const int openFolder = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const sockaddr_un addresses[] = {
        address, fileAddress("/proc/self/fd/" + QByteArray::number(openFolder) + "/instance.socket")};
    const pid_t launch = startAsAnotherUser([&] {
        for (const sockaddr_un& target : addresses) {
            const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(socket, asSocketAddress(target), sizeof target) == 0 || errno != EACCES)
                return 1;
        }
        return 0;
    });
    EXPECT_EQ(waitForEnd(launch), 0) << "another user reached the instance's socket";
    ::close(openFolder);
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(launchBeside(), SingleInstance::Role::forwarded) << "this user's launch still hands over";
}

}
