#include "app/runningcopychannel.h"

#include <QDebug>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// What a later start sends, and what the holding copy answers once its window was asked forward.
const QByteArray ShowRequest = QByteArrayLiteral("show\n");
const QByteArray ShownAnswer = QByteArrayLiteral("shown\n");
// Longer than either line: what a peer sends beyond it without a line end is no question or answer.
constexpr qint64 MaxLineBytes = 64;
// Connections the holding copy keeps at a time; each costs a descriptor.
constexpr qsizetype MaxConnections = 8;

// The user of the process at the other end of the socket, as the kernel recorded it when that
// process connected or listened; -1 when it cannot tell.
qint64 peerUser(const QLocalSocket &socket)
{
    ucred credentials = {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return credentials.uid;
}

bool isThisUsers(const QLocalSocket &socket)
{
    return peerUser(socket) == qint64(::geteuid());
}

} // namespace

ShowWindowListener::ShowWindowListener(QObject *parent, int questionWaitMs)
    : QObject(parent)
    , m_questionWaitMs(questionWaitMs)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &ShowWindowListener::acceptPending);
}

ShowWindowListener::~ShowWindowListener()
{
    // The connections still open go with the server, after the list that keeps them: what they
    // signal as they go is not heard any more.
    for (QLocalSocket *connection : std::as_const(m_connections))
        connection->disconnect(this);
}

bool ShowWindowListener::listen(const QString &serverPath)
{
    if (serverPath.isEmpty()) {
        qWarning("RunningCopy - this user has no runtime folder to listen in; later starts cannot bring this "
                 "window forward");
        return false;
    }
    if (m_server.listen(serverPath))
        return true;
    // The socket of a copy that was killed stays behind; this copy holds the data folder, so no
    // other copy listens on it any more.
    QLocalServer::removeServer(serverPath);
    if (m_server.listen(serverPath))
        return true;
    qWarning().noquote() << "RunningCopy - cannot listen for later starts on"
                         << QStringLiteral("%1: %2;").arg(serverPath, m_server.errorString())
                         << "they cannot bring this window forward";
    return false;
}

void ShowWindowListener::acceptPending()
{
    while (QLocalSocket *connection = m_server.nextPendingConnection()) {
        const qint64 user = peerUser(*connection);
        if (user != qint64(::geteuid())) {
            if (!m_toldOfAnotherUser) {
                qWarning().noquote() << "RunningCopy - a process of user" << user
                                     << "asked for this window; only this user's starts are served";
                m_toldOfAnotherUser = true;
            }
            connection->abort();
            connection->deleteLater();
            continue;
        }
        if (m_connections.size() >= MaxConnections)
            drop(m_connections.constFirst());
        serve(connection);
    }
}

void ShowWindowListener::serve(QLocalSocket *connection)
{
    m_connections.append(connection);
    connection->setReadBufferSize(MaxLineBytes);
    auto *timeout = new QTimer(connection);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, this, [this, connection] { drop(connection); });
    timeout->start(m_questionWaitMs);
    connect(connection, &QLocalSocket::disconnected, this, [this, connection] { drop(connection); });
    connect(connection, &QLocalSocket::readyRead, this, [this, connection] { readQuestion(connection); });
    if (connection->bytesAvailable() > 0)
        readQuestion(connection);
}

void ShowWindowListener::drop(QLocalSocket *connection)
{
    m_connections.removeOne(connection);
    connection->abort();
    connection->deleteLater();
}

void ShowWindowListener::readQuestion(QLocalSocket *connection)
{
    if (!connection->canReadLine()) {
        if (connection->bytesAvailable() >= MaxLineBytes)
            drop(connection);
        return;
    }
    if (connection->readLine(MaxLineBytes + 1) == ShowRequest) {
        emit showWindowRequested();
        connection->write(ShownAnswer);
    }
    connection->disconnectFromServer();
}

ShowWindowRequest::ShowWindowRequest(const QString &serverPath, QObject *parent)
    : QObject(parent)
    , m_serverPath(serverPath)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { finish(false); });
    m_socket.setReadBufferSize(MaxLineBytes);
    connect(&m_socket, &QLocalSocket::connected, this, &ShowWindowRequest::ask);
    connect(&m_socket, &QLocalSocket::readyRead, this, &ShowWindowRequest::readAnswer);
    connect(&m_socket, &QLocalSocket::errorOccurred, this, [this] { finish(false); });
    connect(&m_socket, &QLocalSocket::disconnected, this, [this] { finish(false); });
}

void ShowWindowRequest::send(int waitMs)
{
    m_deadline.start(waitMs);
    if (m_serverPath.isEmpty())
        finish(false);
    else
        m_socket.connectToServer(m_serverPath);
}

void ShowWindowRequest::ask()
{
    if (!isThisUsers(m_socket)) {
        qWarning().noquote() << "RunningCopy -" << m_serverPath
                             << "is served by a process of another user; it is not asked for the window";
        finish(false);
        return;
    }
    m_socket.write(ShowRequest);
}

void ShowWindowRequest::readAnswer()
{
    if (m_socket.canReadLine())
        finish(m_socket.readLine(MaxLineBytes + 1) == ShownAnswer);
    else if (m_socket.bytesAvailable() >= MaxLineBytes)
        finish(false);
}

void ShowWindowRequest::finish(bool broughtForward)
{
    if (m_finished)
        return;
    m_finished = true;
    m_deadline.stop();
    m_socket.abort();
    // Never from within send(): its caller connects before and runs the event loop after.
    QMetaObject::invokeMethod(
            this, [this, broughtForward] { emit answered(broughtForward); }, Qt::QueuedConnection);
}
