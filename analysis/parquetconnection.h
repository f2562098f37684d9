#pragma once

#include "log/duckdbhandles.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <vector>

// The outcome of one statement run by ParquetConnection::run.
struct QueryResult
{
    Log::DuckDbResult result;
    bool ok = false;
    /// Stopped by duckdb_interrupt.
    bool interrupted = false;
    /// Its request was cancelled, or its source is going: the request ends without an answer.
    bool cancelled = false;
    /// DuckDB's error text, or "query failed"; empty while nothing failed.
    QString error;
};

// The DuckDB database of one Parquet source and the statements run on it, each tied to the request
// it serves, so that the GUI thread can cancel a request while its statement runs on the query
// thread. Every statement runs on the query thread; cancelRequest() and requestStop() may be called
// from any thread and are the only members that take the lock.
//
// A statement runs in one of two lanes. The wide lane is a database that uses every core: the
// opening, searches, summaries and reads grouped inside DuckDB. The narrow lane is a second database
// with few threads for reads of a few row groups: such a read is done before the threads of the wide
// lane would even have been handed their share, which on a busy machine costs more than the read.
class ParquetConnection
{
public:
    /// Where a statement runs.
    enum class Lane { Wide, Narrow };

    explicit ParquetConnection(std::atomic_bool *stopFlag);
    ~ParquetConnection();
    ParquetConnection(const ParquetConnection &) = delete;
    ParquetConnection &operator=(const ParquetConnection &) = delete;

    /// Opens the wide lane's database when it is not open; false with the reason in error. The
    /// narrow lane opens at its first statement.
    bool ensureOpen(QString &error);
    /// Closes both databases and with them everything they keep of the files read.
    void close();

    /// Runs sql for requestId (0: no request) in the lane. False when it failed, was cancelled or
    /// interrupted (see result); an interrupted statement of a request that is still wanted runs
    /// once more when retryOnInterrupt is set (an interrupt aimed at an older request can hit it).
    bool run(const QString &sql, quint64 requestId, QueryResult &result, bool retryOnInterrupt, Lane lane = Lane::Wide);

    /// Runs the statements for requestId on the wide lane's database, up to `threads` of them at
    /// once, each on a connection of its own (results[i] for sqls[i]). False when one failed (its
    /// result holds why), or the request was cancelled or the source is going (every result then
    /// marked cancelled). Cancelling the request interrupts all of them.
    bool runConcurrently(const QStringList &sqls, quint64 requestId, std::vector<QueryResult> &results, int threads);

    /// Marks the request cancelled and interrupts its statement when it is running (any thread).
    void cancelRequest(quint64 requestId);
    /// Sets the stop flag and interrupts whatever statement runs; no statement starts after it (any thread).
    void requestStop();
    bool isStopping() const { return m_stopFlag && m_stopFlag->load(); }

    /// The open numbered serial runs its statements (request 0) from now on; 0 when none runs.
    /// Query thread only.
    void beginOpen(quint64 serial) { m_openSerial.store(serial); }
    /// Ends every open numbered up to serial: its statement is interrupted when it runs, and none
    /// of its statements starts after it (any thread).
    void cancelOpensUpTo(quint64 serial);
    /// Whether the open that runs was cancelled.
    bool isOpenCancelled() const
    {
        const quint64 serial = m_openSerial.load();
        return serial != 0 && serial <= m_cancelledOpens.load();
    }
    /// True when the request was cancelled before it ran; its id and older ones are then forgotten.
    bool droppedAsCancelled(quint64 requestId);
    /// Forgets the cancellation of the request and of every older one: they have ended.
    void forgetCancelledUpTo(quint64 requestId);
    /// Ends a request whose statement failed: true when it is to end silently (cancelled,
    /// interrupted or the source going).
    bool failedSilently(quint64 requestId, const QueryResult &result);

    /// The files of which the databases keep read contents in memory, sorted; empty while they are
    /// closed.
    QStringList cachedFiles();

    /// Threads of the narrow lane's database.
    static constexpr int narrowLaneThreads = 2;

private:
    struct Database
    {
        Log::DuckDbDatabase database;
        Log::DuckDbConnection connection;
    };

    bool open(Lane lane, QString &error);
    Database &databaseOf(Lane lane) { return lane == Lane::Narrow ? m_narrow : m_wide; }

    std::atomic_bool *m_stopFlag = nullptr;
    std::atomic<quint64> m_openSerial {0};
    std::atomic<quint64> m_cancelledOpens {0};
    /// Where DuckDB spills what does not fit in its memory limit.
    QTemporaryDir m_spillFolder;
    Database m_wide;
    Database m_narrow;

    QMutex m_cancelMutex;
    QSet<quint64> m_cancelledIds;
    quint64 m_runningRequestId = 0;
    /// The connection whose statement runs, or nullptr.
    duckdb_connection m_running = nullptr;
    /// The connections of runConcurrently while its statements run.
    QList<duckdb_connection> m_runningTogether;
};
