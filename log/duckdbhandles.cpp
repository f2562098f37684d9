#include "log/duckdbhandles.h"

namespace Log {

bool DuckDbDatabase::open(const QString &path)
{
    close();
    const QByteArray utf8 = path.toUtf8();
    if (duckdb_open(path.isEmpty() ? nullptr : utf8.constData(), &m_handle) != DuckDBSuccess) {
        // duckdb_open leaves nothing to close on failure, but make sure the handle reads as closed.
        m_handle = nullptr;
        return false;
    }
    return true;
}

void DuckDbDatabase::close()
{
    if (m_handle)
        duckdb_close(&m_handle);
    m_handle = nullptr;
}

bool DuckDbConnection::connect(const DuckDbDatabase &database)
{
    disconnect();
    if (!database.isOpen() || duckdb_connect(database.handle(), &m_handle) != DuckDBSuccess) {
        m_handle = nullptr;
        return false;
    }
    return true;
}

void DuckDbConnection::disconnect()
{
    if (m_handle)
        duckdb_disconnect(&m_handle);
    m_handle = nullptr;
}

bool DuckDbResult::run(duckdb_connection connection, const QString &sql)
{
    reset();
    const QByteArray utf8 = sql.toUtf8();
    const duckdb_state state = duckdb_query(connection, utf8.constData(), &m_result);
    // duckdb_query fills the result on failure too (it carries the error text), so it is always destroyed.
    m_valid = true;
    return state == DuckDBSuccess;
}

QString DuckDbResult::errorText()
{
    const char *text = m_valid ? duckdb_result_error(&m_result) : nullptr;
    if (!text || !*text)
        return QStringLiteral("query failed");
    return QString::fromUtf8(text);
}

QString DuckDbResult::textAt(idx_t column, idx_t row)
{
    char *text = duckdb_value_varchar(&m_result, column, row);
    if (!text)
        return {};
    const QString value = QString::fromUtf8(text);
    duckdb_free(text);
    return value;
}

void DuckDbResult::reset()
{
    if (m_valid)
        duckdb_destroy_result(&m_result);
    m_result = {};
    m_valid = false;
}

bool DuckDbDataChunk::create(duckdb_logical_type *types, idx_t count)
{
    if (m_handle)
        duckdb_destroy_data_chunk(&m_handle);
    m_handle = duckdb_create_data_chunk(types, count);
    return m_handle != nullptr;
}

bool DuckDbAppender::create(duckdb_connection connection, const QString &table)
{
    destroy();
    const QByteArray utf8 = table.toUtf8();
    if (duckdb_appender_create(connection, nullptr, utf8.constData(), &m_handle) != DuckDBSuccess) {
        // A failed create still hands out an appender that holds the error; it must be destroyed.
        destroy();
        return false;
    }
    return true;
}

bool DuckDbAppender::close()
{
    return m_handle && duckdb_appender_close(m_handle) == DuckDBSuccess;
}

QString DuckDbAppender::errorText() const
{
    const char *text = m_handle ? duckdb_appender_error(m_handle) : nullptr;
    if (!text || !*text)
        return QStringLiteral("append failed");
    return QString::fromUtf8(text);
}

void DuckDbAppender::destroy()
{
    if (m_handle)
        duckdb_appender_destroy(&m_handle);
    m_handle = nullptr;
}

} // namespace Log
