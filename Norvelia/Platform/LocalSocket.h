#pragma once

#include "Kestrine/Files/FileDescriptor.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// Local stream sockets of the file system (AF_UNIX) through the POSIX calls, for the hand-over between
// launches: the few calls it takes do not warrant loading Qt Network and its libraries at every start.
// What travels is the same as through QLocalSocket and QLocalServer, which speak the same sockets.
namespace Norvelia::LocalSocket {

// Listens at `path`, replacing a socket file left there, non-blocking and readable and writable by the
// user alone; none when the socket cannot be made.
Kestrine::FileDescriptor listenAt(const QString& path);

// Connects to the socket at `path`, sends `message` and answers what comes back up to and with the first
// newline (or until the other end closes); none when there is no one to connect to or the message cannot be
// sent. Each wait ends after `timeout`.
std::optional<QByteArray> exchange(const QString& path, const QByteArray& message, std::chrono::milliseconds timeout);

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
