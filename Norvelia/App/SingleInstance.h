#pragma once

#include "Kestrine/Files/FileDescriptor.h"
#include "Norvelia/App/LaunchRequest.h"

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace Norvelia {

// Keeps one running instance per user. The first launch takes a lock file and listens on a local socket,
// both in the user's own owner-only folder (the runtime folder when the session has one, or a short one in
// the temporary folder when that is too deep for a socket's path); the socket is the user's alone. A later
// launch finds the lock taken, hands its request to the running instance through the socket and ends. The
// lock ends with the process that holds it, however that ends, so an instance that died leaves none. A
// request is one line of JSON (LaunchRequest), answered with "ok" and a newline once taken.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        // This launch runs the program; requests of later launches arrive through requestReceived.
        primary,
        // The running instance has the request; this launch ends.
        forwarded,
        // Another instance holds the lock but does not answer.
        unreachable,
    };

    // In the user's private folder unless a test gives its own.
    explicit SingleInstance(QString folder = defaultFolder(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultFolder();
    QString socketPath() const;

    Role start(const LaunchRequest& request);

signals:
    void requestReceived(const LaunchRequest& request);

private:
    // Takes the lock unless a running instance holds it.
    bool tryLock();
    void listen();
    bool forward(const LaunchRequest& request) const;
    void accept();

    const QString folder;
    Kestrine::FileDescriptor lock;
    Kestrine::FileDescriptor server;
    std::unique_ptr<QSocketNotifier> serverNotifier;
};

}
