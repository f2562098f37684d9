#include "app/closinglock.h"

#include <QDebug>

ClosingLock::ClosingLock(const QString &databasePath)
    : m_file(lockPath(databasePath))
{
    // A close may take longer than any fixed age; the lock is stale only once its process is gone.
    m_file.setStaleLockTime(0);
}

bool ClosingLock::hold()
{
    if (m_file.tryLock(0))
        return true;
    qWarning().noquote() << "ClosingLock::hold - could not mark the database as closing:" << m_file.fileName();
    return false;
}

bool ClosingLock::isHeldElsewhere(const QString &databasePath)
{
    QLockFile probe(lockPath(databasePath));
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
}

QString ClosingLock::lockPath(const QString &databasePath)
{
    return databasePath + QStringLiteral(".closing");
}
