#include "App/SingleInstance.h"

#include "Diagnostics/PrivateFolder.h"
#include "Files/FileOperations.h"
#include "Foundation/Error.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Norvelia {

namespace {

// How long a launch tries to reach an instance that holds the lock but is still starting up.
constexpr auto reachTimeout = 5s;
constexpr int answerTimeoutMs = 5000;
// A request is a few paths and links: anything larger is no request.
constexpr qsizetype maxRequestBytes = 1024 * 1024;
const QByteArray acknowledgement = "ok\n";
constexpr auto socketName = "/instance.socket"_L1;

// A socket's path must fit in sockaddr_un (its NUL included). A folder too deep for that gives way to a
// short one of the user's in the temporary folder, named after the user so every launch finds the same;
// since others may create that name first, makeOwnerOnlyFolder's checks decide whether it is used.
QString folderWithReachableSocket(QString folder)
{
    if (QFile::encodeName(folder + socketName).size() < qsizetype(sizeof(sockaddr_un::sun_path)))
        return folder;
    return QDir::tempPath() + u"/norvelia-"_s + QString::number(::getuid());
}

}

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent)
    , folder(folderWithReachableSocket(std::move(folder)))
{
    server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder()
{
    return Kestrine::PrivateFolder::location();
}

QString SingleInstance::socketPath() const
{
    return folder + socketName;
}

SingleInstance::Role SingleInstance::start(const LaunchRequest& request)
{
    try {
        Kestrine::FileOperations::makeOwnerOnlyFolder(folder);
    } catch (const Kestrine::Error&) {
        // Without a private folder there is nowhere safe to meet: this launch runs on its own.
        return Role::primary;
    }
    const QDeadlineTimer deadline(reachTimeout);
    do {
        if (tryLock()) {
            // Should listening fail, this launch still runs; later ones then find no one to hand over to.
            listen();
            return Role::primary;
        }
        if (forward(request))
            return Role::forwarded;
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return Role::unreachable;
}

// An advisory lock on the file, not the file itself: the kernel drops it when the holder's process ends, and
// taking it writes nothing, so a launch does not wait for the disk as a lock file's written owner would make
// it. The file is not "instance.lock", where earlier versions write their owner and would take this empty
// file for a lock that is never released.
bool SingleInstance::tryLock()
{
    if (!lock.isOpen()) {
        lock = Kestrine::FileDescriptor(::open(QFile::encodeName(folder + u"/running.lock"_s).constData(),
            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!lock.isOpen())
            return false;
    }
    return ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0;
}

void SingleInstance::listen()
{
    // A socket file left by an instance that died would stop listen().
    QLocalServer::removeServer(socketPath());
    server.listen(socketPath());
}

bool SingleInstance::forward(const LaunchRequest& request) const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(answerTimeoutMs))
        return false;
    socket.write(request.toJson() + '\n');
    if (!socket.waitForBytesWritten(answerTimeoutMs))
        return false;
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(answerTimeoutMs))
        answer += socket.readAll();
    return answer == acknowledgement;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
            *received += socket->readAll();
            if (received->size() > maxRequestBytes) {
                socket->abort();
                return;
            }
            const qsizetype end = received->indexOf('\n');
            if (end < 0)
                return;
            const std::optional<LaunchRequest> request = LaunchRequest::fromJson(received->left(end));
            received->clear();
            if (request)
                socket->write(acknowledgement);
            socket->disconnectFromServer();
            if (request)
                emit requestReceived(*request);
        });
    }
}

}
