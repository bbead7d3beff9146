#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace VoiceTestSupport {

using namespace Qt::StringLiterals;

// A small HTTP server on 127.0.0.1 that stands in for the model repository: it answers GET requests for the
// paths it was given with a status and a body, and can cut a body short or stop half way until told to go
// on. One request per connection.
class LocalModelServer {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        // The Content-Length sent; none: the body's size. Larger than the body: the connection closes early.
        std::optional<qint64> declaredLength;
        // Sends half the body, then waits for resume().
        bool isHeldHalfway = false;

        static Response with(int status, const QByteArray& body) { return {status, body, std::nullopt, false}; }
        // A body that ends before its announced length.
        static Response cutShort(const QByteArray& body, qint64 announced) { return {200, body, announced, false}; }
        static Response heldHalfway(const QByteArray& body) { return {200, body, std::nullopt, true}; }
    };

    LocalModelServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                accept(socket);
        });
    }

    // The repository address: files are served below "/models/".
    QUrl repository() const
    {
        return QUrl(u"http://127.0.0.1:%1/models/"_s.arg(server.serverPort()));
    }

    void serve(const QString& fileName, const Response& response)
    {
        responses.insert(u"/models/"_s + fileName, response);
    }

    // Sends the rest of a held body.
    void resume()
    {
        if (heldSocket) {
            heldSocket->write(heldRest);
            heldSocket->disconnectFromHost();
        }
    }

    QStringList requestedPaths;
    // A held body's first half is on its way.
    bool isHalfwaySent = false;
    // The connection of a held body has closed.
    bool isHeldConnectionClosed = false;

private:
    void accept(QTcpSocket* socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, &server, [this, socket] {
            request[socket] += socket->readAll();
            if (!request[socket].contains("\r\n\r\n"))
                return;
            const QList<QByteArray> firstLine = request[socket].left(request[socket].indexOf("\r\n")).split(' ');
            request.remove(socket);
            const QString path = QUrl::fromPercentEncoding(firstLine.value(1));
            requestedPaths.append(path);
            answer(socket, responses.value(path, Response::with(404, "not found")));
        });
    }

    void answer(QTcpSocket* socket, const Response& response)
    {
        const qint64 length = response.declaredLength.value_or(response.body.size());
        socket->write("HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\nContent-Length: "
            + QByteArray::number(length) + "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n");
        if (response.isHeldHalfway) {
            const qsizetype half = response.body.size() / 2;
            socket->write(response.body.left(half));
            heldSocket = socket;
            heldRest = response.body.mid(half);
            QObject::connect(socket, &QTcpSocket::disconnected, &server, [this] { isHeldConnectionClosed = true; });
            isHalfwaySent = true;
            return;
        }
        socket->write(response.body);
        socket->disconnectFromHost();
    }

    QTcpServer server;
    QHash<QString, Response> responses;
    QHash<QTcpSocket*, QByteArray> request;
    QPointer<QTcpSocket> heldSocket;
    QByteArray heldRest;
};

}
