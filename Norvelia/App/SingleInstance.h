#pragma once

#include "Kestrine/Files/FileDescriptor.h"
#include "Kestrine/Foundation/Error.h"
#include "Norvelia/App/LaunchRequest.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class QDeadlineTimer;
class QSocketNotifier;

namespace Norvelia {

// How long the instance and a later launch wait. The program keeps these; tests shorten them.
struct SingleInstanceWaits {
    // How long a launch tries to hand its request over, and waits on one connection.
    std::chrono::milliseconds reach {5000};
    std::chrono::milliseconds answer {5000};
    // How often an instance that could not listen tries again.
    std::chrono::milliseconds listenRetry {3000};
    // How long a connection may take to send its request.
    std::chrono::milliseconds request {3000};
};

// Keeps one running instance per user. The first launch takes a lock file in the user's own owner-only
// folder (the runtime folder when the session has one) and listens at a socket file beside it; a folder that
// is not this user's alone is refused rather than used. A later launch finds the lock taken, hands its
// request to the running instance through the socket and ends: the lock decides, so a launch never runs the
// program beside a live holder. The lock ends with the process that holds it, however that ends, so an
// instance that died leaves none. A request is one line of JSON (LaunchRequest), answered with "ok" and a
// newline once taken. Only this user can reach the folder; each end still checks that the other is this
// user's. The instance takes a bounded number of connections per turn of the event loop and drops one that
// keeps silent, so that no stream of connections can hold up typing.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        // This launch holds the lock and runs the program; requests of later launches arrive through
        // requestReceived once it listens.
        primary,
        // The running instance has the request; this launch ends.
        forwarded,
        // This launch runs the program without the lock, since there is no private folder to meet in.
        alone,
        // Another instance of this user holds the lock but took no request within the wait.
        unreachable,
    };

    using Waits = SingleInstanceWaits;

    // In the user's private folder unless a test gives its own.
    explicit SingleInstance(QString folder = defaultFolder(), Waits waits = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultFolder();
    // The socket file the instance listens at.
    QString socketPath() const;

    Role start(const LaunchRequest& request);
    // Stops listening and lets go of the lock, so that a later launch runs the program itself. The program
    // calls it once its event loop has ended: tearing down can take a while, and a launch meanwhile would
    // otherwise wait on an instance that answers no more. The destructor ends it too.
    void end();

    // Why later launches cannot reach this one: its folder was refused, or it could not listen (yet).
    const std::optional<Kestrine::Error>& listeningError() const { return listenError; }

signals:
    void requestReceived(const LaunchRequest& request);
    // Trying again to listen failed for a reason other than the one before.
    void listeningFailed(const Kestrine::Error& error);

private:
    // Waits for the folder's turn until the deadline; none when it passed first.
    Kestrine::FileDescriptor takeTurn(const QDeadlineTimer& deadline) const;
    // Takes the lock unless a running instance holds it.
    bool tryLock();
    // The socket file's path for this process: through the open folder when the folder's path is too long
    // for a socket address, which other users cannot follow either.
    QByteArray addressPath() const;
    bool listen();
    void retryListening();
    void accept();

    const QString folder;
    const Waits waits;
    Kestrine::FileDescriptor folderHandle;
    Kestrine::FileDescriptor lock;
    Kestrine::FileDescriptor server;
    std::unique_ptr<QSocketNotifier> serverNotifier;
    QTimer listenRetryTimer;
    std::optional<Kestrine::Error> listenError;
    int openRequests = 0;
};

}
