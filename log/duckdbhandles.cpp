/*
 * Wraps DuckDB's C API in objects that own their handles, and turns query values into Qt and C++
 * types. Control runs from an open database to a connection, from there to a result or an
 * appender, and from a result to its chunks. A chunk records type, data and validity of its
 * vectors once, when it is built, and the value readers choose the C type from that record.
 * Opening, connecting, running and creating first drop what the object held before.
 */
#include "log/duckdbhandles.h"

#include <cmath>
#include <limits>

namespace Log {

// The inner quotes are doubled before the outer ones are added, so that only those of the text are
// affected: it's becomes 'it''s'.
QString sqlLiteral(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString sqlIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {

template<typename T>
T valueAt(const void *data, idx_t row)
{
    return static_cast<const T *>(data)[row];
}

double hugeToDouble(duckdb_hugeint value)
{
    return duckdb_hugeint_to_double(value);
}

// The upper half counts multiples of 2^64: upper 1 with lower 5 stands for 2^64 + 5, which a
// double rounds to 2^64.
double uhugeToDouble(duckdb_uhugeint value)
{
    return double(value.upper) * 18446744073709551616.0 + double(value.lower);
}

// Rules out NaN and out-of-range values before the cast, which is undefined behaviour for them in
// C++; the cast itself truncates toward zero.
qint64 clampToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // As a double this literal rounds to 2^63, one past the largest qint64, so >= is needed to
    // catch 2^63 itself. The next double below, 2^63 - 1024, still fits the cast.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

} // namespace

// Takes over the handle, which reset() destroys. A null handle, as at the end of a result, leaves
// zero rows and columns.
DuckDbChunk::DuckDbChunk(duckdb_data_chunk handle)
    : m_handle(handle)
{
    if (!m_handle)
        return;
    m_size = duckdb_data_chunk_get_size(m_handle);
    const idx_t count = duckdb_data_chunk_get_column_count(m_handle);
    m_columns.resize(count);
    for (idx_t i = 0; i < count; ++i) {
        duckdb_vector vector = duckdb_data_chunk_get_vector(m_handle, i);
        Column &column = m_columns[i];
        // Both pointers lead into the chunk's own memory and hold only while m_handle lives, which
        // is why reset() clears them together.
        column.data = duckdb_vector_get_data(vector);
        column.validity = duckdb_vector_get_validity(vector);
        duckdb_logical_type type = duckdb_vector_get_column_type(vector);
        column.type = duckdb_get_type_id(type);
        // A decimal is stored as a scaled integer whose width depends on its precision. With scale
        // 2 the divisor is 100, so a stored 1234 reads as 12.34.
        if (column.type == DUCKDB_TYPE_DECIMAL) {
            column.decimalStorage = duckdb_decimal_internal_type(type);
            column.decimalDivisor = std::pow(10.0, duckdb_decimal_scale(type));
        }
        // The logical type belongs to the caller, unlike the vector, which belongs to the chunk.
        duckdb_destroy_logical_type(&type);
    }
}

// The column pointers stay usable, since the chunk changes its owner but not its place. The
// source's handle becomes null, so that only one object destroys it.
DuckDbChunk::DuckDbChunk(DuckDbChunk &&other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_columns(std::move(other.m_columns))
{
}

DuckDbChunk &DuckDbChunk::operator=(DuckDbChunk &&other) noexcept
{
    if (this != &other) {
        reset();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_columns = std::move(other.m_columns);
    }
    return *this;
}

void DuckDbChunk::reset()
{
    if (m_handle)
        duckdb_destroy_data_chunk(&m_handle);
    m_handle = nullptr;
    m_size = 0;
    m_columns.clear();
}

double DuckDbChunk::doubleAt(idx_t column, idx_t row) const
{
    if (!isValid(column, row))
        return std::numeric_limits<double>::quiet_NaN();
    const Column &c = m_columns[column];
    switch (c.type) {
    case DUCKDB_TYPE_BOOLEAN: return valueAt<bool>(c.data, row) ? 1.0 : 0.0;
    case DUCKDB_TYPE_TINYINT: return valueAt<int8_t>(c.data, row);
    case DUCKDB_TYPE_SMALLINT: return valueAt<int16_t>(c.data, row);
    case DUCKDB_TYPE_INTEGER: return valueAt<int32_t>(c.data, row);
    // These types share 64-bit storage, so a timestamp yields its raw count. Beyond 2^53 a double
    // cannot hold every integer exactly.
    case DUCKDB_TYPE_BIGINT:
    case DUCKDB_TYPE_TIMESTAMP:
    case DUCKDB_TYPE_TIMESTAMP_TZ:
    case DUCKDB_TYPE_TIMESTAMP_S:
    case DUCKDB_TYPE_TIMESTAMP_MS:
    case DUCKDB_TYPE_TIMESTAMP_NS: return double(valueAt<int64_t>(c.data, row));
    case DUCKDB_TYPE_UTINYINT: return valueAt<uint8_t>(c.data, row);
    case DUCKDB_TYPE_USMALLINT: return valueAt<uint16_t>(c.data, row);
    case DUCKDB_TYPE_UINTEGER: return valueAt<uint32_t>(c.data, row);
    case DUCKDB_TYPE_UBIGINT: return double(valueAt<uint64_t>(c.data, row));
    case DUCKDB_TYPE_HUGEINT: return hugeToDouble(valueAt<duckdb_hugeint>(c.data, row));
    case DUCKDB_TYPE_UHUGEINT: return uhugeToDouble(valueAt<duckdb_uhugeint>(c.data, row));
    case DUCKDB_TYPE_FLOAT: return valueAt<float>(c.data, row);
    case DUCKDB_TYPE_DOUBLE: return valueAt<double>(c.data, row);
    case DUCKDB_TYPE_DECIMAL:
        switch (c.decimalStorage) {
        case DUCKDB_TYPE_SMALLINT: return valueAt<int16_t>(c.data, row) / c.decimalDivisor;
        case DUCKDB_TYPE_INTEGER: return valueAt<int32_t>(c.data, row) / c.decimalDivisor;
        case DUCKDB_TYPE_BIGINT: return double(valueAt<int64_t>(c.data, row)) / c.decimalDivisor;
        case DUCKDB_TYPE_HUGEINT: return hugeToDouble(valueAt<duckdb_hugeint>(c.data, row)) / c.decimalDivisor;
        default: return std::numeric_limits<double>::quiet_NaN();
        }
    default: return std::numeric_limits<double>::quiet_NaN();
    }
}

// The 64-bit types and HUGEINT are read without the detour over doubleAt(), whose rounding would
// turn 9007199254740993 into 9007199254740992.
qint64 DuckDbChunk::int64At(idx_t column, idx_t row) const
{
    if (!isValid(column, row))
        return 0;
    const Column &c = m_columns[column];
    switch (c.type) {
    case DUCKDB_TYPE_BIGINT:
    case DUCKDB_TYPE_TIMESTAMP:
    case DUCKDB_TYPE_TIMESTAMP_TZ:
    case DUCKDB_TYPE_TIMESTAMP_S:
    case DUCKDB_TYPE_TIMESTAMP_MS:
    case DUCKDB_TYPE_TIMESTAMP_NS: return valueAt<int64_t>(c.data, row);
    case DUCKDB_TYPE_UBIGINT: {
        const uint64_t value = valueAt<uint64_t>(c.data, row);
        return value > uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(value);
    }
    case DUCKDB_TYPE_HUGEINT: {
        const duckdb_hugeint value = valueAt<duckdb_hugeint>(c.data, row);
        // In range exactly when the upper half is the sign extension of the lower half.
        if ((value.upper == 0 && value.lower <= uint64_t(std::numeric_limits<qint64>::max()))
            || (value.upper == -1 && value.lower > uint64_t(std::numeric_limits<qint64>::max())))
            return qint64(value.lower);
        // Out of range, the sign of the upper half picks the limit: 2^63 has upper 0 and gives the
        // maximum, -2^63 - 1 has upper -1 and gives the minimum.
        return value.upper < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    }
    // The remaining types go through the double: a DECIMAL 12.99 gives 12, and a text column gives
    // NaN and therefore 0.
    default: return clampToInt64(doubleAt(column, row));
    }
}

QString DuckDbChunk::textAt(idx_t column, idx_t row) const
{
    if (!isValid(column, row))
        return {};
    const Column &c = m_columns[column];
    if (c.type != DUCKDB_TYPE_VARCHAR && c.type != DUCKDB_TYPE_BLOB)
        return {};
    // A short string is stored inside duckdb_string_t itself, so the data pointer may lead into
    // this local copy; fromUtf8() copies the bytes while it still exists.
    duckdb_string_t value = valueAt<duckdb_string_t>(c.data, row);
    return QString::fromUtf8(duckdb_string_t_data(&value), qsizetype(duckdb_string_t_length(value)));
}

bool DuckDbDatabase::open(const QString &path, QString *error)
{
    close();
    const QByteArray utf8 = path.toUtf8();
    char *reason = nullptr;
    if (duckdb_open_ext(path.isEmpty() ? nullptr : utf8.constData(), &m_handle, nullptr, &reason) != DuckDBSuccess) {
        // duckdb_open_ext leaves nothing to close on failure, but make sure the handle reads as closed.
        m_handle = nullptr;
        if (error)
            *error = reason ? QString::fromUtf8(reason) : QString();
        duckdb_free(reason);
        return false;
    }
    duckdb_free(reason);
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
    // A closed database fails without a call to DuckDB, because || stops at the first true
    // operand.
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

duckdb_error_type DuckDbResult::errorType()
{
    return m_valid ? duckdb_result_error_type(&m_result) : DUCKDB_ERROR_INVALID;
}

// DuckDB's null handle at the end becomes a null chunk, so a reading loop can stop on isNull(). A
// result without a query gives the same.
DuckDbChunk DuckDbResult::fetchChunk()
{
    return DuckDbChunk(m_valid ? duckdb_fetch_chunk(m_result) : nullptr);
}

QString DuckDbResult::textAt(idx_t column, idx_t row)
{
    char *text = duckdb_value_varchar(&m_result, column, row);
    if (!text)
        return {};
    const QString value = QString::fromUtf8(text);
    // duckdb_value_varchar() allocates the text for its caller, so it is freed here once copied.
    duckdb_free(text);
    return value;
}

void DuckDbResult::reset()
{
    if (m_valid)
        duckdb_destroy_result(&m_result);
    // Cleared along with m_valid, so that a second reset() does nothing and run() starts from a
    // blank struct.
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

// The handle stays in place after closing, so that errorText() can still read the reason of a
// failure; destroy() releases it.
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
