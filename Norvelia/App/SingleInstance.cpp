#include "Norvelia/App/SingleInstance.h"

#include "Kestrine/Diagnostics/PrivateFolder.h"
#include "Kestrine/Files/FileOperations.h"
#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Platform/LocalSocket.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Norvelia {

namespace {

// How long a launch waits for its turn and tries to hand over to an instance that is there but busy.
constexpr auto reachTimeout = 5s;
constexpr auto answerTimeout = 5s;
// A request is a few paths and links: anything larger is no request.
constexpr qsizetype maxRequestBytes = 1024 * 1024;
const QByteArray acknowledgement = "ok\n";

// Abstract names are shared by every user of the network namespace: the user's id keeps users' names apart,
// the folder's digest the instances kept in different folders (as tests do, and sessions with and without a
// runtime folder).
QByteArray serverNameOf(const QString& folder)
{
    return "norvelia-" + QByteArray::number(::getuid()) + '-'
        + QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha256).toHex().left(32);
}

bool isThisUsers(int socket)
{
    return LocalSocket::peerUserId(socket) == ::getuid();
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
    , folder(std::move(folder))
    , name(serverNameOf(this->folder))
{
}

SingleInstance::~SingleInstance()
{
    end();
}

void SingleInstance::end()
{
    // The server and the lock go in one turn, so that no launch finds the lock held with nobody listening.
    if (server.isOpen()) {
        const Kestrine::FileDescriptor turn = takeTurn(QDeadlineTimer(reachTimeout));
        serverNotifier.reset();
        server.close();
        lock.close();
    }
    // An instance that could not listen holds the lock alone.
    lock.close();
}

QString SingleInstance::defaultFolder()
{
    return Kestrine::PrivateFolder::location();
}

QString SingleInstance::serverName() const
{
    return QString::fromLatin1(name);
}

SingleInstance::Role SingleInstance::start(const LaunchRequest& request)
{
    try {
        Kestrine::FileOperations::makeOwnerOnlyFolder(folder);
    } catch (const Kestrine::Error&) {
        return Role::alone;
    }
    const QDeadlineTimer deadline(reachTimeout);
    do {
        LocalSocket::Connection connection;
        {
            // Launches decide in turn, and the one that takes the lock listens within its turn: a later launch
            // that finds nobody listening knows that the instance could not, rather than has yet to.
            const Kestrine::FileDescriptor turn = takeTurn(deadline);
            if (!turn.isOpen())
                break;
            if (tryLock()) {
                listen();
                return Role::primary;
            }
            connection = LocalSocket::connectTo(name, answerTimeout);
        }
        // Another user's listener gets no request: it could be one who took the name to receive our files.
        if (connection.isRefused || (connection.socket.isOpen() && !isThisUsers(connection.socket.get())))
            return Role::alone;
        if (connection.socket.isOpen()
            && LocalSocket::exchange(connection.socket.get(), request.toJson() + '\n') == acknowledgement)
            return Role::forwarded;
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return Role::unreachable;
}

// The folder's own lock, held for moments only. Polled, so that a launch stopped in its turn cannot hold up
// the others past their deadline.
Kestrine::FileDescriptor SingleInstance::takeTurn(const QDeadlineTimer& deadline) const
{
    Kestrine::FileDescriptor turn(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    while (turn.isOpen() && ::flock(turn.get(), LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired())
            return {};
        QThread::msleep(1);
    }
    return turn;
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
    server = LocalSocket::listenAt(name);
    if (!server.isOpen())
        return;
    serverNotifier = std::make_unique<QSocketNotifier>(server.get(), QSocketNotifier::Read);
    connect(serverNotifier.get(), &QSocketNotifier::activated, this, &SingleInstance::accept);
}

void SingleInstance::accept()
{
    for (;;) {
        Kestrine::FileDescriptor connection = LocalSocket::acceptWaiting(server.get());
        if (!connection.isOpen())
            return;
        if (!isThisUsers(connection.get()))
            continue;
        auto* request = new RequestConnection(std::move(connection), this);
        connect(request, &RequestConnection::requestRead, this, &SingleInstance::requestReceived);
    }
}

}

#include "SingleInstance.moc"
