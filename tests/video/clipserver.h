#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

// Serves files over HTTP on 127.0.0.1 with Content-Length and byte ranges, as a media server does,
// and records each request's path and first byte.
class ClipServer : public QObject
{
public:
    struct Request
    {
        QByteArray path;
        qint64 firstByte = 0;
        bool bounded = false; // the range names its last byte (a probe, not a playback from there)
    };

    QHash<QByteArray, QByteArray> files; // path -> content
    QHash<QByteArray, QByteArray> types; // path -> Content-Type, Matroska video when not given
    QList<QByteArray> protectedPaths; // answered "401 Unauthorized"
    QList<Request> requests;

    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }

    ClipServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    if (m_answering == socket) {
                        m_answering = nullptr;
                        answerNext();
                    }
                    socket->deleteLater();
                });
            }
        });
    }

    // Requests that open the file from its first byte to its end, as a playback start does.
    int requestsFromStart(const QByteArray &path) const
    {
        int count = 0;
        for (const Request &request : requests)
            count += request.path == path && request.firstByte == 0 && !request.bounded;
        return count;
    }

private:
    void onReadyRead(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        m_heads.append({socket, buffer.left(end)});
        m_buffers.remove(socket);
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        answerNext();
    }

    // Connections are answered one after the other, as a simple media server does: GStreamer's own
    // range probes then never race a playback connection.
    void answerNext()
    {
        while (!m_answering && !m_heads.isEmpty()) {
            const auto [socket, head] = m_heads.takeFirst();
            if (!socket || socket->state() != QAbstractSocket::ConnectedState)
                continue;
            m_answering = socket;
            answer(socket, head);
        }
    }

    void answer(QTcpSocket *socket, const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        const QByteArray path = requestLine.value(1);
        qint64 first = 0;
        qint64 last = -1;
        bool bounded = false;
        static const QRegularExpression range(QStringLiteral("^range:\\s*bytes=(\\d+)-(\\d*)"),
                                              QRegularExpression::CaseInsensitiveOption);
        for (const QByteArray &line : lines) {
            const auto match = range.match(QString::fromLatin1(line.trimmed()));
            if (match.hasMatch()) {
                first = match.captured(1).toLongLong();
                bounded = !match.captured(2).isEmpty();
                if (bounded)
                    last = match.captured(2).toLongLong();
            }
        }
        requests.append({path, first, bounded});

        if (protectedPaths.contains(path)) {
            socket->write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"camera\"\r\n"
                          "Content-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        if (!files.contains(path)) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const QByteArray content = files.value(path);
        const qint64 size = content.size();
        first = qBound<qint64>(0, first, size);
        last = last < 0 || last >= size ? size - 1 : qMax(last, first);
        const bool partial = first > 0 || last < size - 1;
        QByteArray response = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
        if (partial)
            response += "Content-Range: bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                        + QByteArray::number(size) + "\r\n";
        response += "Content-Type: " + types.value(path, "video/x-matroska") + "\r\nAccept-Ranges: bytes\r\nConnection: close\r\n";
        response += "Content-Length: " + QByteArray::number(last - first + 1) + "\r\n\r\n";
        socket->write(response);
        socket->write(content.mid(first, last - first + 1));
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> m_heads; // one request per connection
    QPointer<QTcpSocket> m_answering;
};
