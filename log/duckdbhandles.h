#pragma once

#include <duckdb.h>

#include <QString>

#include <utility>
#include <vector>

namespace Log {

/// text as an SQL string literal: every ' doubled, the whole in single quotes.
QString sqlLiteral(const QString &text);
/// name as a quoted SQL identifier: every " doubled, the whole in double quotes.
QString sqlIdentifier(const QString &name);

// Small owners of DuckDB C handles: each one destroys its handle when it goes, on every path.

/// An open DuckDB database.
class DuckDbDatabase
{
public:
    DuckDbDatabase() = default;
    ~DuckDbDatabase() { close(); }
    DuckDbDatabase(DuckDbDatabase &&other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    DuckDbDatabase &operator=(DuckDbDatabase &&other) noexcept
    {
        if (this != &other) {
            close();
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }
    DuckDbDatabase(const DuckDbDatabase &) = delete;
    DuckDbDatabase &operator=(const DuckDbDatabase &) = delete;

    /// Opens (or creates) the database file at `path`; an empty path opens an in-memory database.
    /// On failure, error (when given) holds DuckDB's reason.
    bool open(const QString &path, QString *error = nullptr);
    void close();
    bool isOpen() const { return m_handle != nullptr; }
    duckdb_database handle() const { return m_handle; }

private:
    duckdb_database m_handle = nullptr;
};

/// A connection to an open database.
class DuckDbConnection
{
public:
    DuckDbConnection() = default;
    ~DuckDbConnection() { disconnect(); }
    DuckDbConnection(DuckDbConnection &&other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    DuckDbConnection &operator=(DuckDbConnection &&other) noexcept
    {
        if (this != &other) {
            disconnect();
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }
    DuckDbConnection(const DuckDbConnection &) = delete;
    DuckDbConnection &operator=(const DuckDbConnection &) = delete;

    bool connect(const DuckDbDatabase &database);
    void disconnect();
    bool isConnected() const { return m_handle != nullptr; }
    duckdb_connection handle() const { return m_handle; }

private:
    duckdb_connection m_handle = nullptr;
};

/// One chunk of a query result from duckdb_fetch_chunk, destroyed with the object. Values are read
/// by the real type of their vector, so a HUGEINT sum or a DECIMAL column reads as well as a DOUBLE.
class DuckDbChunk
{
public:
    DuckDbChunk() = default;
    explicit DuckDbChunk(duckdb_data_chunk handle);
    ~DuckDbChunk() { reset(); }
    DuckDbChunk(DuckDbChunk &&other) noexcept;
    DuckDbChunk &operator=(DuckDbChunk &&other) noexcept;
    DuckDbChunk(const DuckDbChunk &) = delete;
    DuckDbChunk &operator=(const DuckDbChunk &) = delete;

    bool isNull() const { return m_handle == nullptr; }
    idx_t size() const { return m_size; }
    idx_t columnCount() const { return idx_t(m_columns.size()); }
    duckdb_type typeOf(idx_t column) const { return m_columns[column].type; }

    bool isValid(idx_t column, idx_t row) const
    {
        const Column &c = m_columns[column];
        return !c.validity || duckdb_validity_row_is_valid(c.validity, row);
    }
    /// The value as a double: numbers of every width, decimals scaled, timestamps in their own unit.
    /// NaN for a NULL value or a type that is no number.
    double doubleAt(idx_t column, idx_t row) const;
    /// The value as a 64-bit integer (doubles truncated, wider integers clamped); 0 for NULL.
    qint64 int64At(idx_t column, idx_t row) const;
    /// A VARCHAR or BLOB value decoded as UTF-8; empty for NULL or another type.
    QString textAt(idx_t column, idx_t row) const;
    void reset();

private:
    struct Column
    {
        duckdb_type type = DUCKDB_TYPE_INVALID;
        duckdb_type decimalStorage = DUCKDB_TYPE_INVALID;
        double decimalDivisor = 1.0;
        const void *data = nullptr;
        uint64_t *validity = nullptr;
    };

    duckdb_data_chunk m_handle = nullptr;
    idx_t m_size = 0;
    std::vector<Column> m_columns;
};

/// The materialised result of one query; destroyed with the object, failed or not.
class DuckDbResult
{
public:
    DuckDbResult() = default;
    ~DuckDbResult() { reset(); }
    DuckDbResult(DuckDbResult &&other) noexcept
        : m_result(other.m_result)
        , m_valid(std::exchange(other.m_valid, false))
    {
    }
    DuckDbResult &operator=(DuckDbResult &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_result = other.m_result;
            m_valid = std::exchange(other.m_valid, false);
        }
        return *this;
    }
    DuckDbResult(const DuckDbResult &) = delete;
    DuckDbResult &operator=(const DuckDbResult &) = delete;

    /// Runs `sql` (UTF-8) on `connection`; true on DuckDBSuccess.
    bool run(duckdb_connection connection, const QString &sql);
    /// DuckDB's error text, or "query failed" when it gives none.
    QString errorText();
    /// DuckDB's error class; DUCKDB_ERROR_INTERRUPT for a statement stopped by duckdb_interrupt.
    duckdb_error_type errorType();
    /// The next chunk of the result; a null chunk once every row has been read.
    DuckDbChunk fetchChunk();
    qint64 int64At(idx_t column, idx_t row) { return duckdb_value_int64(&m_result, column, row); }
    QString textAt(idx_t column, idx_t row);
    idx_t rowCount() { return m_valid ? duckdb_row_count(&m_result) : 0; }
    idx_t columnCount() { return m_valid ? duckdb_column_count(&m_result) : 0; }
    void reset();

private:
    duckdb_result m_result {};
    bool m_valid = false;
};

/// A logical type handle.
class DuckDbLogicalType
{
public:
    explicit DuckDbLogicalType(duckdb_type type) : m_handle(duckdb_create_logical_type(type)) {}
    ~DuckDbLogicalType()
    {
        if (m_handle)
            duckdb_destroy_logical_type(&m_handle);
    }
    DuckDbLogicalType(DuckDbLogicalType &&other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    DuckDbLogicalType &operator=(DuckDbLogicalType &&) = delete;
    DuckDbLogicalType(const DuckDbLogicalType &) = delete;
    DuckDbLogicalType &operator=(const DuckDbLogicalType &) = delete;

    duckdb_logical_type handle() const { return m_handle; }

private:
    duckdb_logical_type m_handle = nullptr;
};

/// A data chunk of DuckDB's vector size, filled column by column.
class DuckDbDataChunk
{
public:
    DuckDbDataChunk() = default;
    ~DuckDbDataChunk()
    {
        if (m_handle)
            duckdb_destroy_data_chunk(&m_handle);
    }
    DuckDbDataChunk(DuckDbDataChunk &&other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    DuckDbDataChunk &operator=(DuckDbDataChunk &&) = delete;
    DuckDbDataChunk(const DuckDbDataChunk &) = delete;
    DuckDbDataChunk &operator=(const DuckDbDataChunk &) = delete;

    /// Creates the chunk for `count` columns of the given types.
    bool create(duckdb_logical_type *types, idx_t count);
    duckdb_data_chunk handle() const { return m_handle; }
    /// Raw data of column `column`.
    void *columnData(idx_t column) const { return duckdb_vector_get_data(duckdb_data_chunk_get_vector(m_handle, column)); }
    void setSize(idx_t rows) { duckdb_data_chunk_set_size(m_handle, rows); }
    void reset() { duckdb_data_chunk_reset(m_handle); }

private:
    duckdb_data_chunk m_handle = nullptr;
};

/// An appender on one table.
class DuckDbAppender
{
public:
    DuckDbAppender() = default;
    ~DuckDbAppender() { destroy(); }
    DuckDbAppender(DuckDbAppender &&other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    DuckDbAppender &operator=(DuckDbAppender &&) = delete;
    DuckDbAppender(const DuckDbAppender &) = delete;
    DuckDbAppender &operator=(const DuckDbAppender &) = delete;

    /// Creates the appender on `table` of the default schema.
    bool create(duckdb_connection connection, const QString &table);
    bool append(const DuckDbDataChunk &chunk) { return duckdb_append_data_chunk(m_handle, chunk.handle()) == DuckDBSuccess; }
    /// Flushes and closes; false when DuckDB reports an error (see errorText()).
    bool close();
    /// The appender's error text, or "append failed" when it gives none.
    QString errorText() const;
    void destroy();

private:
    duckdb_appender m_handle = nullptr;
};

} // namespace Log
