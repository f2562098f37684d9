#pragma once

#include "log/duckdbhandles.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>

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
class ParquetConnection
{
public:
    explicit ParquetConnection(std::atomic_bool *stopFlag);
    ~ParquetConnection();
    ParquetConnection(const ParquetConnection &) = delete;
    ParquetConnection &operator=(const ParquetConnection &) = delete;

    /// Opens the database when it is not open; false with the reason in error.
    bool ensureOpen(QString &error);
    /// Closes the database and with it everything it keeps of the files read.
    void close();
    bool isOpen() const { return m_connection.isConnected(); }

    /// Runs sql for requestId (0: no request). False when it failed, was cancelled or interrupted
    /// (see result); an interrupted statement of a request that is still wanted runs once more when
    /// retryOnInterrupt is set (an interrupt aimed at an older request can hit it).
    bool run(const QString &sql, quint64 requestId, QueryResult &result, bool retryOnInterrupt);

    /// Marks the request cancelled and interrupts its statement when it is running (any thread).
    void cancelRequest(quint64 requestId);
    /// Sets the stop flag and interrupts whatever statement runs; no statement starts after it (any thread).
    void requestStop();
    bool isStopping() const { return m_stopFlag && m_stopFlag->load(); }
    /// True when the request was cancelled before it ran; its id and older ones are then forgotten.
    bool droppedAsCancelled(quint64 requestId);
    /// Forgets the cancellation of the request and of every older one: they have ended.
    void forgetCancelledUpTo(quint64 requestId);
    /// Ends a request whose statement failed: true when it is to end silently (cancelled,
    /// interrupted or the source going).
    bool failedSilently(quint64 requestId, const QueryResult &result);

    /// The files of which the database keeps read contents in memory, sorted; empty while it is
    /// closed.
    QStringList cachedFiles();

private:
    std::atomic_bool *m_stopFlag = nullptr;
    /// Where DuckDB spills what does not fit in its memory limit.
    QTemporaryDir m_spillFolder;
    Log::DuckDbDatabase m_database;
    Log::DuckDbConnection m_connection;

    QMutex m_cancelMutex;
    QSet<quint64> m_cancelledIds;
    quint64 m_runningRequestId = 0;
    bool m_statementRunning = false;
};
