/*
 * Bytes from each connection gather in a buffer of their own until a whole request is there; it is
 * then parsed, stored in requests, announced by requestReceived() and answered. The answer is
 * chosen from the public fields only after the signal, so a directly connected slot can still
 * change the reply to the request it was told about. Each answer closes its connection, so a
 * client needs a new one per request.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A small HTTP server on a loopback address that records every request and answers with a chosen
// status and body, a redirect for chosen paths, or not at all.
class RecordingHttpServer : public QTcpServer
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    QList<Request> requests;
    int status = 204;
    QByteArray responseBody;
    // Requests are still recorded and announced, but the connection stays open without an answer,
    // as a client waiting for its timeout needs.
    bool silent = false;
    // Paths answered with redirectStatus and a Location header holding the mapped address.
    QHash<QByteArray, QString> redirects;
    int redirectStatus = 302;

    explicit RecordingHttpServer(QObject *parent = nullptr)
        : QTcpServer(parent)
    {
        connect(this, &QTcpServer::newConnection, this, &RecordingHttpServer::accept);
    }

    // No port is passed, so the system picks a free one; call url() only after this has succeeded.
    bool start(const QHostAddress &address = QHostAddress::LocalHost) { return listen(address); }

    QString url(const QString &pathAndQuery = QString()) const
    {
        // The path is filled in last, so an escape such as %20 in it is not taken for a
        // placeholder.
        return QStringLiteral("http://%1:%2%3").arg(serverAddress().toString()).arg(serverPort()).arg(pathAndQuery);
    }

signals:
    void requestReceived();

private:
    void accept()
    {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket *socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // Runs for each arriving piece and returns early until the request is complete.
    void readFrom(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines.at(i).indexOf(':');
            if (colon > 0)
                request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
        }
        const int length = request.headers.value("content-length", "0").toInt();
        // With headerEnd 35 and a length of 5, the body starts at 39 and 44 bytes are needed. A
        // missing length counts as 0.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // Ends the life of the buffer reference, so the body is copied out first.
        m_buffers.remove(socket);
        requests.append(request);
        emit requestReceived();
        if (silent)
            return;
        // The key must equal the whole target, query included.
        if (redirects.contains(request.target)) {
            socket->write("HTTP/1.1 " + QByteArray::number(redirectStatus) + " Redirect\r\nLocation: "
                          + redirects.value(request.target).toUtf8() + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Length: "
                + QByteArray::number(responseBody.size()) + "\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
                + responseBody;
        socket->write(response);
        // Closes only once the pending bytes are written.
        socket->disconnectFromHost();
    }

    QHash<QTcpSocket *, QByteArray> m_buffers;
};
