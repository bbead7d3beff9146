#include "Norvelia/App/SingleInstance.h"

#include "Kestrine/Diagnostics/PrivateFolder.h"
#include "Kestrine/Files/FileOperations.h"
#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Platform/LocalSocket.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QSocketNotifier>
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
constexpr auto answerTimeout = 5s;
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

// One later launch's connection: takes its request, up to the first newline, answers it and closes.
class RequestConnection : public QObject {
    Q_OBJECT

public:
    RequestConnection(Kestrine::FileDescriptor socket, QObject* parent)
        : QObject(parent)
        , socket(std::move(socket))
        , notifier(this->socket.get(), QSocketNotifier::Read)
    {
        connect(&notifier, &QSocketNotifier::activated, this, &RequestConnection::read);
    }

signals:
    // The request read, after the connection closed.
    void requestRead(const LaunchRequest& request);

private:
    void read()
    {
        const LocalSocket::Received chunk = LocalSocket::readAvailable(socket.get());
        received += chunk.bytes;
        const qsizetype end = received.indexOf('\n');
        if (end < 0) {
            if (chunk.isOver || received.size() > maxRequestBytes)
                close();
            return;
        }
        const std::optional<LaunchRequest> request = LaunchRequest::fromJson(received.left(end));
        if (request)
            LocalSocket::sendAll(socket.get(), acknowledgement);
        // Handling the request may run an event loop of its own: this connection is over before.
        close();
        if (request)
            emit requestRead(*request);
    }

    void close()
    {
        notifier.setEnabled(false);
        socket.close();
        deleteLater();
    }

    Kestrine::FileDescriptor socket;
    QSocketNotifier notifier;
    QByteArray received;
};

}

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent)
    , folder(folderWithReachableSocket(std::move(folder)))
{
}

SingleInstance::~SingleInstance()
{
    // The socket is this instance's while it holds the lock: it goes with the instance.
    if (server.isOpen())
        ::unlink(QFile::encodeName(socketPath()).constData());
}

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
    server = LocalSocket::listenAt(socketPath());
    if (!server.isOpen())
        return;
    serverNotifier = std::make_unique<QSocketNotifier>(server.get(), QSocketNotifier::Read);
    connect(serverNotifier.get(), &QSocketNotifier::activated, this, &SingleInstance::accept);
}

bool SingleInstance::forward(const LaunchRequest& request) const
{
    return LocalSocket::exchange(socketPath(), request.toJson() + '\n', answerTimeout) == acknowledgement;
}

void SingleInstance::accept()
{
    for (;;) {
        Kestrine::FileDescriptor connection = LocalSocket::acceptWaiting(server.get());
        if (!connection.isOpen())
            return;
        auto* request = new RequestConnection(std::move(connection), this);
        connect(request, &RequestConnection::requestRead, this, &SingleInstance::requestReceived);
    }
}

}

#include "SingleInstance.moc"
