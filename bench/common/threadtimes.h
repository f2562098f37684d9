/*
 * Reads each thread's user and system time from /proc as a snapshot, and prints the difference
 * between two snapshots, matched by thread name and id.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdio>
#include <unistd.h>

struct ThreadTime
{
    // Thread name, a slash and the task id, so threads sharing a name stay apart.
    QString name;
    double seconds;
};

/// Processor time of every thread of this process, from /proc.
inline QList<ThreadTime> threadTimes()
{
    QList<ThreadTime> result;
    const long ticks = sysconf(_SC_CLK_TCK);
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        // A thread may end after the listing; it is then skipped.
        if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The name in parentheses may itself hold spaces or brackets, so splitting starts after
        // the last one. Index 0 is then the state, and 11 and 12 are utime and stime in ticks.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            continue;
        const double seconds = double(fields[11].toLongLong() + fields[12].toLongLong()) / double(ticks);
        result.append({QString::fromUtf8(comm.readAll().trimmed()) + QLatin1Char('/') + task, seconds});
    }
    return result;
}

/// Prints the processor time every thread used between two readings, leaving out those under 10 ms.
inline void printThreadTimes(const QList<ThreadTime> &before, const QList<ThreadTime> &after, const char *indent)
{
    for (const ThreadTime &end : after) {
        // A thread started since the first reading counts from zero.
        double start = 0;
        for (const ThreadTime &b : before) {
            if (b.name == end.name)
                start = b.seconds;
        }
        if (end.seconds - start >= 0.01)
            std::printf("%sthread %-28s %.2f s processor time\n", indent, qPrintable(end.name), end.seconds - start);
    }
}
