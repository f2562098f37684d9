#pragma once

// Whether the kernel lists a lock on a file, looked up in /proc/locks: a test that took a lock only to
// look would turn away the holder it looks for, and may not be allowed to open the file at all.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace KernelLocks {

/// True where some process holds a lock on the file at `path` (not one only waiting for it).
inline bool isListed(const QString &path)
{
    struct stat file = {};
    QFile locks(QStringLiteral("/proc/locks"));
    if (::stat(QFile::encodeName(path).constData(), &file) != 0 || !locks.open(QIODevice::ReadOnly))
        return false;
    // "1: FLOCK ADVISORY WRITE 4711 08:01:12345 0 EOF"; a process waiting for the lock has "->" first.
    const QByteArray key = QString::asprintf("%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                                             static_cast<unsigned long long>(file.st_ino))
                                   .toLatin1();
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields.at(1) != "->" && fields.at(5) == key)
            return true;
    }
    return false;
}

} // namespace KernelLocks
