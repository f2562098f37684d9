#include "log/runfolderlock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    // A holder removes the file before it lets go: a lock taken on a file opened just before that
    // is one on a removed file, which holds nothing, and is tried again on the file now there.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino) {
            m_fd = fd;
            m_path = QFile::decodeName(path);
            return;
        }
        ::close(fd);
    }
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
