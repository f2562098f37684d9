#include "storage/databaselockwatch.h"

#include "storage/writequeue.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <sqlite3.h>

namespace {

constexpr int StepMs = 5;

sqlite3 *handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

} // namespace

DatabaseLockWatch::DatabaseLockWatch(QObject *parent)
    : QObject(parent)
    , m_probeTimer(new QTimer(this))
{
    m_probeTimer->setInterval(probeIntervalMs);
    connect(m_probeTimer, &QTimer::timeout, this, &DatabaseLockWatch::probe);
}

DatabaseLockWatch *DatabaseLockWatch::instance()
{
    static DatabaseLockWatch watch;
    return &watch;
}

void DatabaseLockWatch::attach(const QSqlDatabase &db)
{
    if (sqlite3 *handle = handleOf(db))
        sqlite3_busy_handler(handle, &DatabaseLockWatch::onBusy, this);
    else
        qWarning() << "DatabaseLockWatch::attach - no open SQLite connection" << db.connectionName();
}

void DatabaseLockWatch::setWaitMs(int milliseconds)
{
    m_waitMs = milliseconds < 0 ? int(sliceMs) : milliseconds;
}

int DatabaseLockWatch::onBusy(void *watch, int attempt)
{
    return static_cast<DatabaseLockWatch *>(watch)->waitOnce(attempt) ? 1 : 0;
}

// Called by SQLite inside a statement, so it only waits or gives up: nothing here may run SQL or
// emit what could.
bool DatabaseLockWatch::waitOnce(int attempt)
{
    if (attempt == 0)
        m_waitingSince.start();
    // Only a wait longer than a slice, asked for where the window may stand still (at exit), is
    // waited out while the database is known to be held.
    const bool giveUpAtOnce = m_blocked && m_waitMs <= sliceMs;
    const qint64 left = giveUpAtOnce ? 0 : m_waitMs - m_waitingSince.elapsed();
    if (left <= 0) {
        m_blocked = true;
        ++m_giveUps;
        if (!m_probeTimer->isActive())
            m_probeTimer->start();
        return false;
    }
    if (attempt == 0)
        ++m_waitRecord.waitingStatements;
    // A busy machine wakes the thread late, and the window stood still for all of it.
    QElapsedTimer asleep;
    asleep.start();
    sqlite3_sleep(int(qMin<qint64>(left, StepMs)));
    m_sleptNs += asleep.nsecsElapsed();
    m_waitRecord.sleptMs = m_sleptNs / 1000000;
    return true;
}

// The write lock is what every statement can need, so the database answers again when it can be taken.
void DatabaseLockWatch::probe()
{
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (!db.isOpen()) {
        m_probeTimer->stop();
        m_blocked = false;
        return;
    }
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        const QSqlError error = query.lastError();
        // Busy or locked: still held. Anything else (a read-only file, say) is no lock to wait for.
        const int code = error.nativeErrorCode().toInt() & 0xff;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            return;
    } else {
        query.exec(QStringLiteral("ROLLBACK"));
    }
    m_probeTimer->stop();
    m_blocked = false;
    // The changes that waited go first, so that views reading again see them; should one meet a
    // lock again, the database is held anew and views would only read short.
    WriteQueue::instance()->writeWaiting();
    if (m_blocked)
        return;
    emit answersAgain();
}
