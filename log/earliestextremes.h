#pragma once

#include <duckdb.h>

#include <QString>

// Two aggregate functions for DuckDB that the bucket queries and the archive summaries use in place of arg_min and arg_max:
// earliest_arg_min(time BIGINT, value DOUBLE) and earliest_arg_max(time BIGINT, value DOUBLE) give
// the time of the smallest (largest) value, and of equal values the earliest time. DuckDB's own
// functions pick any of the equal rows, so a flat or clipped signal would put its points at times
// that change from run to run. Rows whose time or value is NULL are passed over; a group without
// any other row gives NULL.
namespace Log {

/// Registers both functions on the connection; false, with DuckDB's reason, when that fails.
bool registerEarliestExtremes(duckdb_connection connection, QString &error);

} // namespace Log
