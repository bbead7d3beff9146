#include "Norvelia/Platform/LocalSocket.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace Norvelia::LocalSocket {

namespace {

std::optional<sockaddr_un> addressOf(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    if (name.size() >= qsizetype(sizeof(address.sun_path)))
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    return address;
}

const sockaddr* asSocketAddress(const sockaddr_un& address)
{
    return reinterpret_cast<const sockaddr*>(&address);
}

void setTimeouts(int socket, std::chrono::milliseconds timeout)
{
    const timeval limit {.tv_sec = time_t(timeout.count() / 1000), .tv_usec = suseconds_t(timeout.count() % 1000 * 1000)};
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

}

Kestrine::FileDescriptor listenAt(const QString& path)
{
    const std::optional<sockaddr_un> address = addressOf(path);
    if (!address)
        return {};
    Kestrine::FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.isOpen())
        return {};
    // A socket file left by an instance that died would stop bind().
    ::unlink(address->sun_path);
    if (::bind(socket.get(), asSocketAddress(*address), sizeof *address) != 0)
        return {};
    // Owner-only before anyone may connect.
    if (::chmod(address->sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(socket.get(), SOMAXCONN) != 0) {
        ::unlink(address->sun_path);
        return {};
    }
    return socket;
}

std::optional<QByteArray> exchange(const QString& path, const QByteArray& message, std::chrono::milliseconds timeout)
{
    const std::optional<sockaddr_un> address = addressOf(path);
    if (!address)
        return std::nullopt;
    Kestrine::FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.isOpen())
        return std::nullopt;
    setTimeouts(socket.get(), timeout);
    if (::connect(socket.get(), asSocketAddress(*address), sizeof *address) != 0 || !sendAll(socket.get(), message))
        return std::nullopt;
    QByteArray answer;
    char buffer[256];
    while (!answer.contains('\n')) {
        const ssize_t count = ::recv(socket.get(), buffer, sizeof buffer, 0);
        if (count > 0)
            answer.append(buffer, count);
        else if (count == 0 || errno != EINTR)
            break;
    }
    return answer;
}

Kestrine::FileDescriptor acceptWaiting(int listening)
{
    for (;;) {
        Kestrine::FileDescriptor connection(::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        // A launch that gave up before being accepted leaves nothing to serve; the next one may still wait.
        if (connection.isOpen() || (errno != EINTR && errno != ECONNABORTED))
            return connection;
    }
}

Received readAvailable(int socket)
{
    Received received;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count > 0) {
            received.bytes.append(buffer, count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        received.isOver = !(count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        return received;
    }
}

bool sendAll(int socket, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = ::send(socket, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (count > 0)
            sent += count;
        else if (count == 0 || errno != EINTR)
            return false;
    }
    return true;
}

}
