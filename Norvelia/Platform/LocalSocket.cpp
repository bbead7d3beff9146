#include "Norvelia/Platform/LocalSocket.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace Norvelia::LocalSocket {

namespace {

// An abstract address: a NUL and the name, its length exactly the name's (no terminating NUL), as Qt makes it.
struct AbstractAddress {
    sockaddr_un address {};
    socklen_t length = 0;
};

std::optional<AbstractAddress> addressOf(const QByteArray& name)
{
    AbstractAddress abstract;
    if (name.size() >= qsizetype(sizeof(abstract.address.sun_path)))
        return std::nullopt;
    abstract.address.sun_family = AF_UNIX;
    std::memcpy(abstract.address.sun_path + 1, name.constData(), std::size_t(name.size()));
    abstract.length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(name.size()));
    return abstract;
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

Kestrine::FileDescriptor listenAt(const QByteArray& name)
{
    const std::optional<AbstractAddress> abstract = addressOf(name);
    if (!abstract)
        return {};
    Kestrine::FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.isOpen() || ::bind(socket.get(), asSocketAddress(abstract->address), abstract->length) != 0
        || ::listen(socket.get(), SOMAXCONN) != 0)
        return {};
    return socket;
}

Connection connectTo(const QByteArray& name, std::chrono::milliseconds timeout)
{
    const std::optional<AbstractAddress> abstract = addressOf(name);
    if (!abstract)
        return {};
    Connection connection {Kestrine::FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))};
    if (!connection.socket.isOpen())
        return {};
    setTimeouts(connection.socket.get(), timeout);
    if (::connect(connection.socket.get(), asSocketAddress(abstract->address), abstract->length) != 0)
        return {.socket = {}, .isRefused = errno == ECONNREFUSED};
    return connection;
}

std::optional<QByteArray> exchange(int socket, const QByteArray& message)
{
    if (!sendAll(socket, message))
        return std::nullopt;
    QByteArray answer;
    char buffer[256];
    while (!answer.contains('\n')) {
        const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count > 0)
            answer.append(buffer, count);
        else if (count == 0 || errno != EINTR)
            break;
    }
    return answer;
}

std::optional<uid_t> peerUserId(int socket)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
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
