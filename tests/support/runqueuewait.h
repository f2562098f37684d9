// The time a thread stood ready to run but waited for a processor, as the kernel counts it (the
// second field of the thread's schedstat). What a busy machine adds to a thread's work shows here,
// and not in the time the thread ran or waited on something of its own.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/syscall.h>
#include <unistd.h>

namespace RunQueueWait {

/// The schedstat file of the calling thread.
inline QString schedStatPathOfThisThread()
{
    return QStringLiteral("/proc/self/task/%1/schedstat").arg(::syscall(SYS_gettid));
}

/// Nanoseconds the thread of the schedstat file waited for a processor so far; 0 where the kernel
/// does not tell.
inline qint64 ns(const QString &schedStatPath)
{
    QFile file(schedStatPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
}

/// How long the calling thread has stood ready for a processor since this was made: by how much a
/// busy machine has made the thread's sleeps end late meanwhile.
class Since
{
public:
    Since()
        : m_path(schedStatPathOfThisThread())
        , m_startNs(ns(m_path))
    {
    }

    qint64 ms() const { return (ns(m_path) - m_startNs) / 1000000; }

private:
    QString m_path;
    qint64 m_startNs;
};

} // namespace RunQueueWait
