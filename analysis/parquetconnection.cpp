/*
 * Runs SQL on two separate DuckDB instances, a wide and a narrow lane, each opened when first
 * needed, and lets a running statement be interrupted by request, by open or by a general stop. A
 * statement's request id and connection handle are noted under m_cancelMutex before it starts and
 * withdrawn after it ends, with cancellation checked at both points. Request id 0 marks work that
 * belongs to an open rather than to a numbered request. Callers pass a failed result to
 * failedSilently to learn whether its error is worth reporting.
 */
#include "parquetconnection.h"

#include "log/earliestextremes.h"

#include <QMutexLocker>

#include <algorithm>
#include <thread>

using Log::sqlLiteral;

// The flag is kept by pointer and not owned, so it has to outlive this object; requestStop skips
// it when it is null.
ParquetConnection::ParquetConnection(std::atomic_bool *stopFlag)
    : m_stopFlag(stopFlag)
{
}

ParquetConnection::~ParquetConnection()
{
    close();
}

// Opens the wide lane only; the narrow one is opened by the first run that asks for it.
bool ParquetConnection::ensureOpen(QString &error)
{
    return open(Lane::Wide, error);
}

bool ParquetConnection::open(Lane lane, QString &error)
{
    Database &target = databaseOf(lane);
    if (target.connection.isConnected())
        return true;
    if (!target.database.open(QString())) {
        error = QStringLiteral("could not create the DuckDB instance");
        return false;
    }
    {
        // Connected and given its aggregates as a local first, so a failure up to here leaves the
        // lane's own connection unconnected and the next open starts afresh.
        Log::DuckDbConnection connection;
        if (!connection.connect(target.database)) {
            target.database.close();
            error = QStringLiteral("could not connect to DuckDB");
            return false;
        }
        if (!Log::registerEarliestExtremes(connection.handle(), error)) {
            connection.disconnect();
            target.database.close();
            return false;
        }
        QMutexLocker locker(&m_cancelMutex);
        target.connection = std::move(connection);
    }
    // Footers are read once per file and kept (DuckDB checks the file's modification time), so a
    // narrow window costs little more than its row groups. The memory limit holds for searches over
    // whole recordings too: what does not fit spills into a folder of this worker. The narrow lane
    // reads a few row groups and never needs to spill.
    QString settings = QStringLiteral("SET TimeZone = 'UTC'; SET parquet_metadata_cache = true");
    if (lane == Lane::Narrow) {
        settings += QStringLiteral("; SET threads = %1; SET memory_limit = %2; SET temp_directory = ''")
                        .arg(QString::number(narrowLaneThreads), sqlLiteral(QStringLiteral("128MB")));
    } else {
        // The allocator's own threads hand freed memory back to the system while the query thread
        // waits: what a large folder took does not stay with the process once it is left.
        settings += QStringLiteral("; SET memory_limit = %1; SET allocator_background_threads = true")
                        .arg(sqlLiteral(QStringLiteral("256MB")));
        if (m_spillFolder.isValid())
            settings += QStringLiteral("; SET temp_directory = %1").arg(sqlLiteral(m_spillFolder.path()));
    }
    QueryResult result;
    // The connection must already be stored in the lane here: run opens a lane that is not
    // connected and would otherwise call back into this method. Id 0 lets a cancelled open stop
    // this step as well.
    if (!run(settings, 0, result, true, lane)) {
        // A cancelled run returns false without an error text, hence the fallback.
        error = result.error.isEmpty() ? QStringLiteral("query failed") : result.error;
        {
            QMutexLocker locker(&m_cancelMutex);
            target.connection.disconnect();
        }
        target.database.close();
        return false;
    }
    return true;
}

void ParquetConnection::close()
{
    // In each lane the connection goes before the database it belongs to, and under the mutex that
    // the interrupting methods hold while they use a handle.
    for (Database *database : {&m_wide, &m_narrow}) {
        {
            QMutexLocker locker(&m_cancelMutex);
            database->connection.disconnect();
        }
        database->database.close();
    }
}

// Returns true only when the statement succeeded and nobody cancelled it meanwhile. Otherwise
// result.cancelled, result.interrupted and result.error tell the cases apart.
bool ParquetConnection::run(const QString &sql, quint64 requestId, QueryResult &result, bool retryOnInterrupt, Lane lane)
{
    Database &target = databaseOf(lane);
    if (!target.connection.isConnected() && !isStopping()) {
        QString error;
        if (!open(lane, error)) {
            result.ok = false;
            result.error = error;
            return false;
        }
    }
    {
        // The check and the noting of the handle share one lock: a cancel that comes earlier is
        // found in m_cancelledIds, and one that comes later finds the handle to interrupt.
        QMutexLocker locker(&m_cancelMutex);
        if (isStopping() || (requestId != 0 && m_cancelledIds.contains(requestId)) || (requestId == 0 && isOpenCancelled())) {
            result.cancelled = true;
            return false;
        }
        m_runningRequestId = requestId;
        m_running = target.connection.handle();
    }

    // Runs without the mutex, since cancelRequest and requestStop need it to interrupt the
    // statement.
    result.ok = result.result.run(target.connection.handle(), sql);
    result.interrupted = false;
    result.error.clear();
    if (!result.ok) {
        result.error = result.result.errorText();
        result.interrupted = result.result.errorType() == DUCKDB_ERROR_INTERRUPT
            || result.error.contains(QLatin1String("INTERRUPT"), Qt::CaseInsensitive);
    }

    bool cancelledMeanwhile = false;
    {
        QMutexLocker locker(&m_cancelMutex);
        m_runningRequestId = 0;
        m_running = nullptr;
        cancelledMeanwhile = isStopping() || (requestId != 0 && m_cancelledIds.contains(requestId))
            || (requestId == 0 && isOpenCancelled());
    }
    if (cancelledMeanwhile) {
        // Whatever the statement gave, nobody waits for it any more.
        result.cancelled = true;
        result.result.reset();
        return false;
    }
    if (result.ok)
        return true;
    // No cancellation accounts for this interrupt, so the statement is tried once more. The second
    // attempt passes false and cannot repeat again.
    if (result.interrupted && retryOnInterrupt) {
        result.result.reset();
        return run(sql, requestId, result, false, lane);
    }
    return false;
}

// Spreads the statements over several connections to the wide instance; results[i] belongs to
// sqls[i] whatever order they finish in. Unlike run, it does not retry an interrupted statement.
bool ParquetConnection::runConcurrently(const QStringList &sqls, quint64 requestId, std::vector<QueryResult> &results,
                                        int threads)
{
    results = std::vector<QueryResult>(size_t(sqls.size()));
    const auto allCancelled = [&results] {
        for (QueryResult &result : results) {
            result.result.reset();
            result.cancelled = true;
        }
        return false;
    };
    QString error;
    if (!m_wide.connection.isConnected() && !isStopping() && !open(Lane::Wide, error)) {
        for (QueryResult &result : results)
            result.error = error;
        return false;
    }
    // At least one connection and no more than there are statements: 8 threads for 3 statements
    // give 3, and 0 threads give 1.
    std::vector<Log::DuckDbConnection> connections(size_t(std::clamp<qsizetype>(threads, 1, std::max<qsizetype>(sqls.size(), 1))));
    {
        QMutexLocker locker(&m_cancelMutex);
        if (isStopping() || (requestId != 0 && m_cancelledIds.contains(requestId)))
            return allCancelled();
        for (Log::DuckDbConnection &connection : connections) {
            if (!connection.connect(m_wide.database)) {
                for (QueryResult &result : results)
                    result.error = QStringLiteral("could not connect to DuckDB");
                return false;
            }
            m_runningTogether << connection.handle();
        }
        m_runningRequestId = requestId;
    }

    // The shared counter gives each index to one worker, so no two write the same result and the
    // vector needs no lock. After a failure no further statement is started, but those already
    // running go on to their end.
    std::atomic<qsizetype> next {0};
    std::atomic_bool failed {false};
    std::vector<std::thread> workers;
    for (Log::DuckDbConnection &connection : connections) {
        workers.emplace_back([&, handle = connection.handle()] {
            for (qsizetype i = next++; i < sqls.size() && !failed.load(); i = next++) {
                QueryResult &result = results[size_t(i)];
                result.ok = result.result.run(handle, sqls.at(i));
                if (!result.ok) {
                    result.error = result.result.errorText();
                    result.interrupted = result.result.errorType() == DUCKDB_ERROR_INTERRUPT
                        || result.error.contains(QLatin1String("INTERRUPT"), Qt::CaseInsensitive);
                    failed.store(true);
                }
            }
        });
    }
    // The workers hold references to locals of this method, so all must have ended before it goes
    // on.
    for (std::thread &worker : workers)
        worker.join();

    bool cancelledMeanwhile = false;
    {
        QMutexLocker locker(&m_cancelMutex);
        m_runningTogether.clear();
        m_runningRequestId = 0;
        cancelledMeanwhile = isStopping() || (requestId != 0 && m_cancelledIds.contains(requestId));
    }
    // A cancel during the run discards the whole batch, including statements that had finished.
    if (cancelledMeanwhile)
        return allCancelled();
    return !failed.load();
}

QStringList ParquetConnection::cachedFiles()
{
    QStringList files;
    for (Lane lane : {Lane::Wide, Lane::Narrow}) {
        QueryResult result;
        // A lane that is not connected is skipped rather than opened just to be asked, and so is
        // one whose query fails.
        if (!databaseOf(lane).connection.isConnected()
            || !run(QStringLiteral("SELECT DISTINCT path FROM duckdb_external_file_cache()"), 0, result, true, lane))
            continue;
        for (Log::DuckDbChunk chunk = result.result.fetchChunk(); !chunk.isNull(); chunk = result.result.fetchChunk()) {
            for (idx_t row = 0; row < chunk.size(); ++row)
                files << chunk.textAt(0, row);
        }
    }
    // Both lanes may have cached the same file.
    files.sort();
    files.removeDuplicates();
    return files;
}

bool ParquetConnection::droppedAsCancelled(quint64 requestId)
{
    {
        // The lock ends with this block because forgetCancelledUpTo takes the same mutex itself.
        QMutexLocker locker(&m_cancelMutex);
        if (!m_cancelledIds.contains(requestId))
            return false;
    }
    forgetCancelledUpTo(requestId);
    return true;
}

// Relies on requests being handled in ascending order of id: finishing 7 with 5, 7 and 9 cancelled
// leaves only 9. A lower id still waiting would lose its cancellation.
void ParquetConnection::forgetCancelledUpTo(quint64 requestId)
{
    QMutexLocker locker(&m_cancelMutex);
    m_cancelledIds.removeIf([requestId](quint64 id) { return id <= requestId; });
}

void ParquetConnection::cancelRequest(quint64 requestId)
{
    QMutexLocker locker(&m_cancelMutex);
    // Remembered even when the request is not running, so that run refuses it when its turn comes.
    m_cancelledIds.insert(requestId);
    if (requestId != m_runningRequestId)
        return;
    if (m_running)
        duckdb_interrupt(m_running);
    for (duckdb_connection connection : std::as_const(m_runningTogether))
        duckdb_interrupt(connection);
}

void ParquetConnection::cancelOpensUpTo(quint64 serial)
{
    QMutexLocker locker(&m_cancelMutex);
    // The mark only rises: cancelling up to 5 and then up to 3 leaves it at 5.
    if (serial > m_cancelledOpens.load())
        m_cancelledOpens.store(serial);
    // m_runningRequestId is also 0 when nothing runs, so the handle has to be tested too.
    if (m_running && m_runningRequestId == 0 && isOpenCancelled())
        duckdb_interrupt(m_running);
}

void ParquetConnection::requestStop()
{
    // Setting the flag under the mutex leaves no gap: a run about to start either sees the flag or
    // has already noted its handle, which is interrupted below whatever its request id.
    QMutexLocker locker(&m_cancelMutex);
    if (m_stopFlag)
        m_stopFlag->store(true);
    if (m_running)
        duckdb_interrupt(m_running);
    for (duckdb_connection connection : std::as_const(m_runningTogether))
        duckdb_interrupt(connection);
}

// To be called once a statement has failed, as it also ends the bookkeeping for the request. True
// means that the failure came from a cancel, an interrupt or a stop, and callers such as
// ParquetBucketQuery then leave their error empty.
bool ParquetConnection::failedSilently(quint64 requestId, const QueryResult &result)
{
    forgetCancelledUpTo(requestId);
    return result.cancelled || result.interrupted || isStopping();
}
