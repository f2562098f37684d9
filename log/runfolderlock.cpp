#include "log/runfolderlock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Log {

namespace {

QString lockFileOf(const QString &runFolder)
{
    return QDir(runFolder).filePath(QStringLiteral(".recording"));
}

} // namespace

RunFolderLock::RunFolderLock(const QString &runFolder)
    : m_mark(lockFileOf(runFolder))
{
    m_mark.hold();
}

RunFolderLock::~RunFolderLock()
{
    // The file goes first, while still held, so that a run folder left without recordings can go too.
    m_mark.release(MarkFile::Removal::RemoveFile);
}

bool RunFolderLock::isRecording(const QString &runFolder)
{
    const QByteArray path = QFile::encodeName(lockFileOf(runFolder));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    // A process of another user is no copy of the program: a converter takes the folder from it.
    return held && MarkFile::holderOf(QFile::decodeName(path)) != MarkFile::Holder::AnotherUser;
}

} // namespace Log
