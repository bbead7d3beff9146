#include "Norvelia/App/SingleInstance.h"

#include "Kestrine/Diagnostics/PrivateFolder.h"
#include "Kestrine/Files/FileOperations.h"
#include "Norvelia/Platform/LocalSocket.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

// A request is a few paths and links: anything larger is no request.
constexpr qsizetype maxRequestBytes = 1024 * 1024;
// Accepting is bounded per turn of the event loop, and so are the connections waiting for their request:
// past that many the instance stops accepting until one of them is done.
constexpr int maxAcceptsPerTurn = 8;
constexpr int maxOpenRequests = 32;
const QByteArray acknowledgement = "ok\n";
const QByteArray socketName = "instance.socket";

bool isThisUsers(int socket)
{
    return LocalSocket::peerUserId(socket) == ::getuid();
}

// One later launch's connection: takes its request, up to the first newline, answers it and closes; closes
// without an answer when no request came within the wait.
class RequestConnection : public QObject {
    Q_OBJECT

public:
    RequestConnection(Kestrine::FileDescriptor socket, std::chrono::milliseconds wait, QObject* parent)
        : QObject(parent)
        , socket(std::move(socket))
        , notifier(this->socket.get(), QSocketNotifier::Read)
    {
        connect(&notifier, &QSocketNotifier::activated, this, &RequestConnection::read);
        timeout.setSingleShot(true);
        connect(&timeout, &QTimer::timeout, this, &RequestConnection::close);
        timeout.start(wait);
    }

signals:
    // The request read, after the connection closed.
    void requestRead(const LaunchRequest& request);
    void closed();

private:
    void read()
    {
        const LocalSocket::Received chunk = LocalSocket::readAvailable(socket.get(), maxRequestBytes);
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
        if (!socket.isOpen())
            return;
        notifier.setEnabled(false);
        timeout.stop();
        socket.close();
        emit closed();
        deleteLater();
    }

    Kestrine::FileDescriptor socket;
    QSocketNotifier notifier;
    QTimer timeout;
    QByteArray received;
};

}

SingleInstance::SingleInstance(QString folder, Waits waits, QObject* parent)
    : QObject(parent)
    , folder(std::move(folder))
    , waits(waits)
{
    listenRetryTimer.setInterval(waits.listenRetry);
    connect(&listenRetryTimer, &QTimer::timeout, this, &SingleInstance::retryListening);
}

SingleInstance::~SingleInstance()
{
    end();
}

void SingleInstance::end()
{
    listenRetryTimer.stop();
    // The server and the lock go in one turn, so that no launch finds the lock held with nobody listening.
    if (server.isOpen()) {
        const Kestrine::FileDescriptor turn = takeTurn(QDeadlineTimer(waits.reach));
        serverNotifier.reset();
        ::unlinkat(folderHandle.get(), socketName.constData(), 0);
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

QString SingleInstance::socketPath() const
{
    return folder + u'/' + QString::fromLatin1(socketName);
}

SingleInstance::Role SingleInstance::start(const LaunchRequest& request)
{
    try {
        folderHandle = Kestrine::FileOperations::openOwnerOnlyFolder(folder);
    } catch (const Kestrine::Error& error) {
        listenError = Kestrine::Error::posix(int(error.code()), u"无法使用“%1”"_s.arg(folder));
        return Role::alone;
    }
    const QDeadlineTimer deadline(waits.reach);
    do {
        Kestrine::FileDescriptor connection;
        {
            // Launches decide in turn, and the one that takes the lock tries to listen within its turn.
            const Kestrine::FileDescriptor turn = takeTurn(deadline);
            if (!turn.isOpen())
                break;
            if (tryLock()) {
                if (!listen())
                    listenRetryTimer.start();
                return Role::primary;
            }
            connection = LocalSocket::connectTo(addressPath(), waits.answer);
        }
        if (connection.isOpen() && isThisUsers(connection.get())
            && LocalSocket::exchange(connection.get(), request.toJson() + '\n') == acknowledgement)
            return Role::forwarded;
        // The holder has yet to listen, could not, or is busy: the lock is its, so this launch only waits.
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return Role::unreachable;
}

// The folder's own lock, held for moments only. Polled, so that a launch stopped in its turn cannot hold up
// the others past their deadline.
Kestrine::FileDescriptor SingleInstance::takeTurn(const QDeadlineTimer& deadline) const
{
    Kestrine::FileDescriptor turn(::openat(folderHandle.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
        lock = Kestrine::FileDescriptor(
            ::openat(folderHandle.get(), "running.lock", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!lock.isOpen())
            return false;
    }
    return ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0;
}

QByteArray SingleInstance::addressPath() const
{
    const QByteArray path = QFile::encodeName(socketPath());
    if (LocalSocket::fitsAddress(path))
        return path;
    return "/proc/self/fd/" + QByteArray::number(folderHandle.get()) + '/' + socketName;
}

// Only the lock's holder listens, so a socket file already there is one that an instance which died left.
bool SingleInstance::listen()
{
    try {
        if (::unlinkat(folderHandle.get(), socketName.constData(), 0) != 0 && errno != ENOENT)
            throw Kestrine::Error::posix(errno);
        server = LocalSocket::listenAt(addressPath());
    } catch (const Kestrine::Error& error) {
        const Kestrine::Error failure
            = Kestrine::Error::posix(int(error.code()), u"无法在“%1”接收其他启动的请求"_s.arg(socketPath()));
        const bool isNew = !listenError || listenError->description() != failure.description();
        listenError = failure;
        if (isNew && listenRetryTimer.isActive())
            emit listeningFailed(failure);
        return false;
    }
    listenError.reset();
    serverNotifier = std::make_unique<QSocketNotifier>(server.get(), QSocketNotifier::Read);
    connect(serverNotifier.get(), &QSocketNotifier::activated, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::retryListening()
{
    if (listen())
        listenRetryTimer.stop();
}

// Level-triggered: connections left waiting bring the notifier back on a later turn.
void SingleInstance::accept()
{
    for (int accepted = 0; accepted < maxAcceptsPerTurn && openRequests < maxOpenRequests; ++accepted) {
        Kestrine::FileDescriptor connection = LocalSocket::acceptWaiting(server.get());
        if (!connection.isOpen())
            return;
        if (!isThisUsers(connection.get()))
            continue;
        auto* request = new RequestConnection(std::move(connection), waits.request, this);
        connect(request, &RequestConnection::requestRead, this, &SingleInstance::requestReceived);
        connect(request, &RequestConnection::closed, this, [this] {
            if (openRequests-- == maxOpenRequests && serverNotifier)
                serverNotifier->setEnabled(true);
        });
        if (++openRequests == maxOpenRequests)
            serverNotifier->setEnabled(false);
    }
}

}

#include "SingleInstance.moc"
