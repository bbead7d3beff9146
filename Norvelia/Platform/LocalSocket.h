#pragma once

#include "Kestrine/Files/FileDescriptor.h"

#include <QByteArray>

#include <chrono>
#include <optional>
#include <sys/types.h>

// Local stream sockets (AF_UNIX) bound to socket files, through the POSIX calls, for the hand-over between
// launches: the few calls it takes do not warrant loading Qt Network and its libraries at every start. What
// travels is the same as through QLocalSocket and QLocalServer, which speak the same sockets. A socket file
// is reached only by those who may search its folder, so the folder is what keeps other users out;
// peerUserId lets each end check the other as well. Linux's abstract names are not used: they carry no
// permissions, so any user could connect to one or take it first.
namespace Norvelia::LocalSocket {

// Whether the path fits a socket address (with its terminating NUL).
bool fitsAddress(const QByteArray& path);

// Listens at the socket file `path`, made by the bind, non-blocking. Throws Error::posix with the errno of
// the failed call, so that whoever keeps trying can say why.
Kestrine::FileDescriptor listenAt(const QByteArray& path);

// A blocking connection to the socket listening at `path`, each wait on it (connecting, sending, receiving)
// ending after the timeout it was made with; none open when it could not be made.
Kestrine::FileDescriptor connectTo(const QByteArray& path, std::chrono::milliseconds timeout);

// Sends `message` over a connection made by connectTo and answers what comes back up to and with the first
// newline (or until the other end closes); none when the message cannot be sent.
std::optional<QByteArray> exchange(int socket, const QByteArray& message);

// The user of the process at the other end: for a connection made, the one that listens; for one accepted,
// the one that connected. None when the kernel does not say.
std::optional<uid_t> peerUserId(int socket);

// Accepts a waiting connection, non-blocking; none when no connection waits.
Kestrine::FileDescriptor acceptWaiting(int listening);

// What a non-blocking socket holds to be read now, at most about `limit` bytes, so that a peer that keeps
// writing cannot keep the reader; and whether its stream is over (the other end closed it, or it failed).
struct Received {
    QByteArray bytes;
    bool isOver = false;
};
Received readAvailable(int socket, qsizetype limit);

// Sends every byte, false when the socket refuses; a closed peer is a refusal, not a signal.
bool sendAll(int socket, const QByteArray& bytes);

}
