#include "log/runfolderlock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Log {

namespace {

QByteArray lockFileOf(const QString &runFolder)
{
    return QFile::encodeName(QDir(runFolder).filePath(QStringLiteral(".recording")));
}

} // namespace

RunFolderLock::RunFolderLock(const QString &runFolder)
{
    const QByteArray path = lockFileOf(runFolder);
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_path = QFile::decodeName(path);
}

RunFolderLock::~RunFolderLock()
{
    if (m_fd < 0)
        return;
    // The file goes first, while still held, so that a run folder left without recordings can go too.
    QFile::remove(m_path);
    ::close(m_fd);
}

bool RunFolderLock::isRecording(const QString &runFolder)
{
    const int fd = ::open(lockFileOf(runFolder).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace Log
