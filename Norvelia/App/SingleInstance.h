#pragma once

#include "Kestrine/Files/FileDescriptor.h"
#include "Norvelia/App/LaunchRequest.h"

#include <QObject>

#include <memory>

class QDeadlineTimer;
class QSocketNotifier;

namespace Norvelia {

// Keeps one running instance per user. The first launch takes a lock file in the user's own owner-only folder
// (the runtime folder when the session has one) and listens on a local socket under an abstract name, which
// fits however deep that folder lies. A later launch finds the lock taken, hands its request to the running
// instance through the socket and ends. The lock ends with the process that holds it, however that ends, so
// an instance that died leaves none. A request is one line of JSON (LaunchRequest), answered with "ok" and a
// newline once taken. Any user may connect to or take an abstract name: each end checks that the other is
// this user's and has nothing to do with anyone else.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        // This launch holds the lock and runs the program; requests of later launches arrive through
        // requestReceived, unless it could not listen.
        primary,
        // The running instance has the request; this launch ends.
        forwarded,
        // This launch runs the program without the lock, since nothing can take its request: the instance
        // holding the lock could not listen, what listens under its name is another user's, or there is no
        // private folder to meet in.
        alone,
        // Another instance of this user holds the lock and took the connection but does not answer.
        unreachable,
    };

    // In the user's private folder unless a test gives its own.
    explicit SingleInstance(QString folder = defaultFolder(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultFolder();
    // The abstract name the instance listens under: the user's and the folder's own.
    QString serverName() const;

    Role start(const LaunchRequest& request);
    // Stops listening and lets go of the lock, so that a later launch runs the program itself. The program
    // calls it once its event loop has ended: tearing down can take a while, and a launch meanwhile would
    // otherwise wait on an instance that answers no more. The destructor ends it too.
    void end();

signals:
    void requestReceived(const LaunchRequest& request);

private:
    // Waits for the folder's turn until the deadline; none when it passed first.
    Kestrine::FileDescriptor takeTurn(const QDeadlineTimer& deadline) const;
    // Takes the lock unless a running instance holds it.
    bool tryLock();
    void listen();
    void accept();

    const QString folder;
    const QByteArray name;
    Kestrine::FileDescriptor lock;
    Kestrine::FileDescriptor server;
    std::unique_ptr<QSocketNotifier> serverNotifier;
};

}
