#include "storage/writequeue.h"

#include "storage/databaselockwatch.h"

#include <QDebug>

#include <utility>

WriteQueue::WriteQueue(QObject *parent)
    : QObject(parent)
{
}

WriteQueue *WriteQueue::instance()
{
    static WriteQueue queue;
    return &queue;
}

bool WriteQueue::write(QObject *owner, const QString &what, Write write, const StoredCheck &check)
{
    DatabaseLockWatch *watch = DatabaseLockWatch::instance();
    if (m_waiting.isEmpty() && !watch->isBlocked()) {
        const quint64 giveUps = watch->giveUpCount();
        const bool stored = write();
        // A change that met the lock is taken as not made, whatever it returned: a read it relied on
        // may have come back short.
        if (watch->giveUpCount() == giveUps) {
            noteOutcome(what, stored);
            return stored;
        }
    }
    keep({owner, what, std::move(write), check});
    return false;
}

bool WriteQueue::writeNow(const QString &what, const Write &write, Maker maker)
{
    DatabaseLockWatch *watch = DatabaseLockWatch::instance();
    // While the database is known to be held, nothing is tried: it would give up at once anyway.
    if (watch->isBlocked() || !writeWaiting() || !write()) {
        // Not the user's to hear of; a statement that failed has said why in the developer log.
        if (maker == Maker::Program)
            return false;
        // Asked for by the user just now: always said.
        m_refusalReported = true;
        emit writeFailed(what);
        return false;
    }
    m_refusalReported = false;
    return true;
}

bool WriteQueue::writeWaiting(int waitMs)
{
    // A change written here may make its view read and write again: that change queues behind.
    if (m_writingWaiting)
        return m_waiting.isEmpty();
    if (m_waiting.isEmpty())
        return true;
    m_writingWaiting = true;
    DatabaseLockWatch *watch = DatabaseLockWatch::instance();
    const int usualWaitMs = watch->waitMs();
    watch->setWaitMs(waitMs);
    while (!m_waiting.isEmpty()) {
        const Change change = m_waiting.constFirst();
        if (!change.owner) {
            qWarning().noquote() << "WriteQueue::writeWaiting - dropped, its owner is gone:" << change.what;
            m_waiting.removeFirst();
            emit waitingChanged();
            continue;
        }
        // Whether this change met the lock, not whether the database was known to be held before
        // it: at exit a patient write may get through a lock that no probe has seen end.
        const quint64 giveUps = watch->giveUpCount();
        const bool stored = change.write();
        if (watch->giveUpCount() != giveUps)
            break;
        m_waiting.removeFirst();
        emit waitingChanged();
        if (stored)
            ++m_storedAfterWaiting;
        else
            qWarning().noquote() << "WriteQueue::writeWaiting - a waiting change was refused:" << change.what;
        noteOutcome(change.what, stored);
    }
    watch->setWaitMs(usualWaitMs);
    m_writingWaiting = false;
    if (!m_waiting.isEmpty())
        return false;
    if (const int stored = std::exchange(m_storedAfterWaiting, 0); stored > 0)
        emit waitingWritten(stored);
    return true;
}

// A database that refuses every change (a read-only file, say) is reported at its first refusal,
// not for every move of a widget after it, until a change is stored again.
void WriteQueue::noteOutcome(const QString &what, bool stored)
{
    if (stored)
        m_refusalReported = false;
    else if (!std::exchange(m_refusalReported, true))
        emit writeFailed(what);
}

void WriteQueue::keep(Change change)
{
    m_waiting.append(std::move(change));
    if (m_waiting.size() == 1 && !m_writingWaiting)
        emit waitingForDatabase(m_waiting.constFirst().what);
    emit waitingChanged();
}

QList<CheckedChange> WriteQueue::waiting() const
{
    QList<CheckedChange> waiting;
    waiting.reserve(m_waiting.size());
    for (const Change &change : m_waiting)
        waiting.append({change.what, change.check});
    return waiting;
}

QStringList WriteQueue::waitingDescriptions() const
{
    QStringList descriptions;
    descriptions.reserve(m_waiting.size());
    for (const Change &change : m_waiting)
        descriptions << change.what;
    return descriptions;
}
