#include "app/runningcopy.h"

#include "app/runningcopychannel.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t OwnerOnly = S_IRUSR | S_IWUSR;

// Makes the lock file the user's own again where an earlier start left it open to others.
void keepToTheOwner(int fd, const QString &path)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || (info.st_mode & 07777) == OwnerOnly)
        return;
    if (::fchmod(fd, OwnerOnly) != 0)
        qWarning().noquote() << "RunningCopy::claim - cannot make" << path << "this user's alone:" << qt_error_string(errno);
}

} // namespace

RunningCopy::RunningCopy(const QString &databasePath, QObject *parent)
    : QObject(parent)
    , m_databasePath(databasePath)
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
    const QString lock = lockPath(m_databasePath);
    const QByteArray path = QFile::encodeName(lock);
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, OwnerOnly);
    // A lock needs no write access: a folder this user cannot write to still tells.
    if (fd < 0)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const QString error = qt_error_string(errno);
        qWarning().noquote() << "RunningCopy::claim - cannot open" << QStringLiteral("%1: %2;").arg(lock, error)
                             << "a second Tandemix on this data folder would not be noticed";
        return Claim::NotChecked;
    }
    keepToTheOwner(fd, lock);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Claim::HeldElsewhere;
        qWarning().noquote() << "RunningCopy::claim - cannot lock" << QStringLiteral("%1: %2;").arg(lock, qt_error_string(error))
                             << "a second Tandemix on this data folder would not be noticed";
        return Claim::NotChecked;
    }
    m_fd = fd;
    m_listener = new ShowWindowListener(this);
    connect(m_listener, &ShowWindowListener::showWindowRequested, this, &RunningCopy::showWindowRequested);
    m_listener->listen(serverPath(m_databasePath));
    return Claim::Taken;
}

void RunningCopy::release()
{
    delete m_listener;
    m_listener = nullptr;
    if (m_fd >= 0) {
        ::close(m_fd); // the lock goes with the last descriptor of the file
        m_fd = -1;
    }
}

QString RunningCopy::lockPath(const QString &databasePath)
{
    return databasePath + QStringLiteral(".running");
}

QString RunningCopy::serverPath(const QString &databasePath)
{
    // In the runtime folder, which only this user may enter (Qt gives none that is not so): no other
    // user can take the name first or answer on it. One name per lock file, so that copies on other
    // data folders do not meet; kept short, since a socket's path has about a hundred bytes.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    const QFileInfo lock(lockPath(databasePath));
    const QString path = lock.exists() ? lock.canonicalFilePath() : lock.absoluteFilePath();
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha1).toHex();
    return folder + QStringLiteral("/tandemix-") + QString::fromLatin1(digest.left(20));
}
