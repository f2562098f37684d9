#include "log/runfolderlock.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace Log {

namespace {

QByteArray lockFileOf(const QString &runFolder)
{
    return QFile::encodeName(QDir(runFolder).filePath(QStringLiteral(".recording")));
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether the kernel's table of locks (/proc/locks, one line per lock: "id: FLOCK ADVISORY WRITE pid
// major:minor:inode start end", a waiter's id followed by "->") lists a flock() on the file. The
// table leaves out holders whose process this one cannot see (another pid namespace).
bool flockListedFor(const struct stat &file)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = QString::asprintf("%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                                                static_cast<unsigned long long>(file.st_ino))
                                      .toLatin1();
    // Read whole: the file gives its size as 0, so it seems at its end before it is read.
    const QList<QByteArray> lines = locks.readAll().split('\n');
    return std::any_of(lines.cbegin(), lines.cend(), [&wanted](const QByteArray &line) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        return fields.size() > 5 && fields.at(1) == "FLOCK" && fields.at(5) == wanted;
    });
}

} // namespace

RunFolderLock::RunFolderLock(const QString &runFolder)
{
    const QByteArray path = lockFileOf(runFolder);
    // A holder removes the file before it lets go: a lock taken on a file opened just before that
    // is one on a removed file, which holds nothing, and is tried again on the file now there.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            m_error = systemError(errno);
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK)
                m_error = systemError(errno);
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
    // Even a shared lock taken only to look would turn a holder away that tries at that moment.
    struct stat file {};
    return ::stat(lockFileOf(runFolder).constData(), &file) == 0 && flockListedFor(file);
}

} // namespace Log
