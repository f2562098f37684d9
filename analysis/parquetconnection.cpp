#include "parquetconnection.h"

#include "log/earliestextremes.h"

#include <QMutexLocker>

using Log::sqlLiteral;

ParquetConnection::ParquetConnection(std::atomic_bool *stopFlag)
    : m_stopFlag(stopFlag)
{
}

ParquetConnection::~ParquetConnection()
{
    close();
}

bool ParquetConnection::ensureOpen(QString &error)
{
    if (m_connection.isConnected())
        return true;
    if (!m_database.open(QString())) {
        error = QStringLiteral("could not create the DuckDB instance");
        return false;
    }
    {
        Log::DuckDbConnection connection;
        if (!connection.connect(m_database)) {
            m_database.close();
            error = QStringLiteral("could not connect to DuckDB");
            return false;
        }
        if (!Log::registerEarliestExtremes(connection.handle(), error)) {
            connection.disconnect();
            m_database.close();
            return false;
        }
        QMutexLocker locker(&m_cancelMutex);
        m_connection = std::move(connection);
    }
    QueryResult result;
    // Footers are read once per file and kept (DuckDB checks the file's modification time), so a
    // narrow window costs little more than its row groups. The memory limit holds for searches over
    // whole recordings too: what does not fit spills into a folder of this worker.
    const QString settings = QStringLiteral("SET TimeZone = 'UTC'; SET parquet_metadata_cache = true; SET memory_limit = %1%2")
                                 .arg(sqlLiteral(QStringLiteral("256MB")),
                                      m_spillFolder.isValid()
                                          ? QStringLiteral("; SET temp_directory = %1").arg(sqlLiteral(m_spillFolder.path()))
                                          : QString());
    if (!run(settings, 0, result, true)) {
        error = result.error.isEmpty() ? QStringLiteral("query failed") : result.error;
        close();
        return false;
    }
    return true;
}

void ParquetConnection::close()
{
    {
        QMutexLocker locker(&m_cancelMutex);
        m_connection.disconnect();
    }
    m_database.close();
}

bool ParquetConnection::run(const QString &sql, quint64 requestId, QueryResult &result, bool retryOnInterrupt)
{
    {
        QMutexLocker locker(&m_cancelMutex);
        if (isStopping() || (requestId != 0 && m_cancelledIds.contains(requestId))) {
            result.cancelled = true;
            return false;
        }
        m_runningRequestId = requestId;
        m_statementRunning = true;
    }

    result.ok = result.result.run(m_connection.handle(), sql);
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
        m_statementRunning = false;
        cancelledMeanwhile = isStopping() || (requestId != 0 && m_cancelledIds.contains(requestId));
    }
    if (cancelledMeanwhile) {
        // Whatever the statement gave, nobody waits for it any more.
        result.cancelled = true;
        result.result.reset();
        return false;
    }
    if (result.ok)
        return true;
    if (result.interrupted && retryOnInterrupt) {
        result.result.reset();
        return run(sql, requestId, result, false);
    }
    return false;
}

QStringList ParquetConnection::cachedFiles()
{
    QStringList files;
    if (!m_connection.isConnected())
        return files;
    QueryResult result;
    if (!run(QStringLiteral("SELECT DISTINCT path FROM duckdb_external_file_cache() ORDER BY path"), 0, result, true))
        return files;
    for (Log::DuckDbChunk chunk = result.result.fetchChunk(); !chunk.isNull(); chunk = result.result.fetchChunk()) {
        for (idx_t row = 0; row < chunk.size(); ++row)
            files << chunk.textAt(0, row);
    }
    return files;
}

bool ParquetConnection::droppedAsCancelled(quint64 requestId)
{
    {
        QMutexLocker locker(&m_cancelMutex);
        if (!m_cancelledIds.contains(requestId))
            return false;
    }
    forgetCancelledUpTo(requestId);
    return true;
}

void ParquetConnection::forgetCancelledUpTo(quint64 requestId)
{
    QMutexLocker locker(&m_cancelMutex);
    m_cancelledIds.removeIf([requestId](quint64 id) { return id <= requestId; });
}

void ParquetConnection::cancelRequest(quint64 requestId)
{
    QMutexLocker locker(&m_cancelMutex);
    m_cancelledIds.insert(requestId);
    if (m_connection.isConnected() && m_statementRunning && requestId == m_runningRequestId)
        duckdb_interrupt(m_connection.handle());
}

void ParquetConnection::requestStop()
{
    QMutexLocker locker(&m_cancelMutex);
    if (m_stopFlag)
        m_stopFlag->store(true);
    if (m_connection.isConnected() && m_statementRunning)
        duckdb_interrupt(m_connection.handle());
}

bool ParquetConnection::failedSilently(quint64 requestId, const QueryResult &result)
{
    forgetCancelledUpTo(requestId);
    return result.cancelled || result.interrupted || isStopping();
}
