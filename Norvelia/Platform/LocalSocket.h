#pragma once

#include "Kestrine/Files/FileDescriptor.h"

#include <QByteArray>

#include <chrono>
#include <optional>
#include <sys/types.h>

// Local stream sockets (AF_UNIX) in Linux's abstract namespace, through the POSIX calls, for the hand-over
// between launches: the few calls it takes do not warrant loading Qt Network and its libraries at every start.
// What travels is the same as through QLocalSocket and QLocalServer with their AbstractNamespaceOption,
// which speak the same sockets. An abstract name is no file: it fits whatever folder the program keeps its
// files in, leaves nothing behind and goes with its socket. It has no permissions either, so anyone may take
// a name or connect to it, and peerUserId is how each end checks the other.
namespace Norvelia::LocalSocket {

// Listens under the abstract `name`, non-blocking; none when the name is taken or the socket cannot be made.
Kestrine::FileDescriptor listenAt(const QByteArray& name);

// A blocking connection to the socket listening under an abstract name, each wait on it (connecting,
// sending, receiving) ending after the timeout it was made with; none open when it could not be made,
// `isRefused` as well when nothing listens under the name.
struct Connection {
    Kestrine::FileDescriptor socket;
    bool isRefused = false;
};
Connection connectTo(const QByteArray& name, std::chrono::milliseconds timeout);

// Sends `message` over a connection made by connectTo and answers what comes back up to and with the first
// newline (or until the other end closes); none when the message cannot be sent.
std::optional<QByteArray> exchange(int socket, const QByteArray& message);

// The user of the process at the other end: for a connection made, the one that listens; for one accepted,
// the one that connected. None when the kernel does not say.
std::optional<uid_t> peerUserId(int socket);

// Accepts a waiting connection, non-blocking; none when no connection waits.
Kestrine::FileDescriptor acceptWaiting(int listening);

// What a non-blocking socket holds to be read now, and whether its stream is over (the other end closed it,
// or it failed).
struct Received {
    QByteArray bytes;
    bool isOver = false;
};
Received readAvailable(int socket);

// Sends every byte, false when the socket refuses; a closed peer is a refusal, not a signal.
bool sendAll(int socket, const QByteArray& bytes);

}
