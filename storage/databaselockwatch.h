#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QVariantMap>

class QSqlDatabase;
class QTimer;

// How the default connection meets a database that another program holds. The connection lives on
// the GUI thread, so a statement waits for the lock only a short slice; once one has given up, later
// statements give up at once instead of adding slice to slice, until a probe on the event loop finds
// the database answering again and says so (answersAgain), so that views read again and queued
// writes are retried. Process-wide, like the default connection it serves.
class DatabaseLockWatch : public QObject
{
    Q_OBJECT

public:
    // Longest wait of one statement for a held database, in milliseconds.
    static constexpr int sliceMs = 40;
    // How often a blocked database is asked whether it answers again.
    static constexpr int probeIntervalMs = 250;

    static DatabaseLockWatch *instance();

    // Makes the connection's statements wait as described above (replacing SQLite's busy timeout);
    // needed again after the connection was reopened. A closed connection is left alone.
    void attach(const QSqlDatabase &db);

    // How long the next statements wait for a held database; a negative value restores the slice.
    // Waits longer than a slice hold the GUI thread and are for moments when the window may stand
    // still, such as the last attempt at exit.
    void setWaitMs(int milliseconds);
    int waitMs() const { return m_waitMs; }

    // A statement gave up on a held database, and no probe has found it answering since.
    bool isBlocked() const { return m_blocked; }
    // How many statements have given up on a held database so far. Two counts tell whether the
    // statements between them got through, also where a patient wait (at exit) was made while the
    // database was known to be held: such a statement waits, and once it gets through no probe
    // clears the mark it found.
    quint64 giveUpCount() const { return m_giveUps; }

    // What waiting for held databases has cost the thread of the connection: how many statements
    // waited at all, and how long they slept in all, as the clock measured it (a sleep on a busy
    // machine ends late).
    struct WaitRecord
    {
        int waitingStatements = 0;
        qint64 sleptMs = 0;
    };
    WaitRecord waitRecord() const { return m_waitRecord; }

    // What a read hands a view: value (already read) under key, and under "read" whether the
    // database could be read, since a read that gave up on a held database comes back short.
    static QVariantMap readAnswer(const QString &key, const QVariant &value)
    {
        return {{QStringLiteral("read"), !instance()->isBlocked()}, {key, value}};
    }

signals:
    // The database answers again after a statement gave up on it.
    void answersAgain();

private:
    explicit DatabaseLockWatch(QObject *parent = nullptr);
    static int onBusy(void *watch, int attempt);
    bool waitOnce(int attempt);
    void probe();

    QTimer *m_probeTimer = nullptr;
    QElapsedTimer m_waitingSince;
    int m_waitMs = sliceMs;
    bool m_blocked = false;
    quint64 m_giveUps = 0;
    WaitRecord m_waitRecord;
    // Summed unrounded: many short sleeps would otherwise each lose their fraction of a millisecond.
    qint64 m_sleptNs = 0;
};
