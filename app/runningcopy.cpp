#include "app/runningcopy.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// What a later start sends, and what the holding copy answers once its window was asked forward.
const QByteArray ShowRequest = QByteArrayLiteral("show\n");
const QByteArray ShownAnswer = QByteArrayLiteral("shown\n");

// The socket on which the copy of a data folder listens: one name per lock file, so that copies on
// other data folders do not meet (the name is kept short: a socket path has about a hundred bytes).
QString serverNameFor(const QString &lockPath)
{
    const QFileInfo lock(lockPath);
    const QString path = lock.exists() ? lock.canonicalFilePath() : lock.absoluteFilePath();
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("tandemix-") + QString::fromLatin1(digest.left(20));
}

} // namespace

RunningCopy::RunningCopy(const QString &databasePath, QObject *parent)
    : QObject(parent)
    , m_lockPath(lockPath(databasePath))
{
}

RunningCopy::~RunningCopy()
{
    release();
}

RunningCopy::Claim RunningCopy::claim()
{
    if (m_fd >= 0)
        return Claim::Taken;
    const QByteArray path = QFile::encodeName(m_lockPath);
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock needs no write access: a folder this user cannot write to still tells.
    if (fd < 0)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const QString error = qt_error_string(errno);
        qWarning().noquote() << "RunningCopy::claim - cannot open" << QStringLiteral("%1: %2;").arg(m_lockPath, error)
                             << "a second Tandemix on this data folder would not be noticed";
        return Claim::NotChecked;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Claim::HeldElsewhere;
        qWarning().noquote() << "RunningCopy::claim - cannot lock" << QStringLiteral("%1: %2;").arg(m_lockPath, qt_error_string(error))
                             << "a second Tandemix on this data folder would not be noticed";
        return Claim::NotChecked;
    }
    m_fd = fd;
    listen();
    return Claim::Taken;
}

void RunningCopy::release()
{
    delete m_server;
    m_server = nullptr;
    if (m_fd >= 0) {
        ::close(m_fd); // the lock goes with the last descriptor of the file
        m_fd = -1;
    }
}

void RunningCopy::listen()
{
    m_serverName = serverNameFor(m_lockPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &RunningCopy::answer);
    if (m_server->listen(m_serverName))
        return;
    // The socket of a copy that was killed stays behind; this copy holds the data folder, so no
    // other copy listens on it any more.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName))
        qWarning().noquote() << "RunningCopy - cannot listen for later starts on"
                             << QStringLiteral("%1: %2;").arg(m_serverName, m_server->errorString())
                             << "they cannot bring this window forward";
}

void RunningCopy::answer()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == ShowRequest) {
                emit showWindowRequested();
                socket->write(ShownAnswer);
            }
            socket->disconnectFromServer();
        });
    }
}

bool RunningCopy::askToShowWindow(int waitMs) const
{
    QLocalSocket socket;
    socket.connectToServer(serverNameFor(m_lockPath));
    if (!socket.waitForConnected(waitMs))
        return false;
    socket.write(ShowRequest);
    if (!socket.waitForBytesWritten(waitMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(waitMs))
            return false;
    }
    return socket.readLine() == ShownAnswer;
}

QString RunningCopy::lockPath(const QString &databasePath)
{
    return databasePath + QStringLiteral(".running");
}
