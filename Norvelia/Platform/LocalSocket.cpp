/*
 * Opens and uses Unix stream sockets named by a file path. listenAt and acceptWaiting make
 * non-blocking sockets, from which readAvailable takes what is there and returns. connectTo makes
 * a blocking one with time limits, on which exchange sends a message and waits for a line. Only
 * listenAt throws its errors; elsewhere a failure shows in the returned value.
 */
#include "Norvelia/Platform/LocalSocket.h"

#include "Kestrine/Foundation/Error.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace Norvelia::LocalSocket {

namespace {

std::optional<sockaddr_un> addressOf(const QByteArray& path)
{
    if (!fitsAddress(path))
        return std::nullopt;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return address;
}

const sockaddr* asSocketAddress(const sockaddr_un& address)
{
    return reinterpret_cast<const sockaddr*>(&address);
}

void setTimeouts(int socket, std::chrono::milliseconds timeout)
{
    // 1500 ms becomes 1 second and 500000 microseconds.
    const timeval limit {.tv_sec = time_t(timeout.count() / 1000), .tv_usec = suseconds_t(timeout.count() % 1000 * 1000)};
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

}

bool fitsAddress(const QByteArray& path)
{
    // Strictly less, to leave room for the terminating zero that addressOf's zeroed structure
    // supplies: Linux's field of 108 bytes takes a path of at most 107.
    return !path.isEmpty() && path.size() < qsizetype(sizeof(sockaddr_un::sun_path));
}

Kestrine::FileDescriptor listenAt(const QByteArray& path)
{
    const std::optional<sockaddr_un> address = addressOf(path);
    if (!address)
        throw Kestrine::Error::posix(ENAMETOOLONG);
    Kestrine::FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.isOpen() || ::bind(socket.get(), asSocketAddress(*address), sizeof *address) != 0
        || ::listen(socket.get(), SOMAXCONN) != 0)
        throw Kestrine::Error::posix(errno);
    return socket;
}

Kestrine::FileDescriptor connectTo(const QByteArray& path, std::chrono::milliseconds timeout)
{
    const std::optional<sockaddr_un> address = addressOf(path);
    if (!address)
        return {};
    Kestrine::FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.isOpen())
        return {};
    // Set before connecting, because the send limit also bounds a connect that has to wait.
    setTimeouts(socket.get(), timeout);
    if (::connect(socket.get(), asSocketAddress(*address), sizeof *address) != 0)
        return {};
    return socket;
}

std::optional<QByteArray> exchange(int socket, const QByteArray& message)
{
    if (!sendAll(socket, message))
        return std::nullopt;
    QByteArray answer;
    char buffer[256];
    // A closed connection or an error, a timeout included, also ends the wait, so the answer can
    // be empty or lack its newline.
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

Received readAvailable(int socket, qsizetype limit)
{
    Received received;
    char buffer[4096];
    // Checked before each read, so the bytes can pass the limit by up to 4096; a size above the
    // limit tells the caller that too much came.
    while (received.bytes.size() <= limit) {
        const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count > 0) {
            received.bytes.append(buffer, count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // Nothing to read for now leaves the connection open; a close by the peer or another error
        // ends it.
        received.isOver = !(count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        break;
    }
    return received;
}

bool sendAll(int socket, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL gives an error instead of a SIGPIPE when the peer has closed. A call may
        // take only part of the bytes, so the next one continues from there.
        const ssize_t count = ::send(socket, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (count > 0)
            sent += count;
        else if (count == 0 || errno != EINTR)
            return false;
    }
    return true;
}

}
