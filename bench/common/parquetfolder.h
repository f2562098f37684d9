#pragma once

#include "log/duckdbhandles.h"

#include <QDir>
#include <QString>

#include <cstdio>

/// Makes folder and writes count Parquet files of the interface "Bench" into it, 100 rows and 4
/// signals each, one second apart, as the archive writes them. False when a file could not be
/// written (said on stderr); without a DuckDB connection nothing is written.
inline bool writeBenchParquetFiles(const QString &folder, int count)
{
    QDir().mkpath(folder);
    Log::DuckDbDatabase database;
    Log::DuckDbConnection connection;
    if (!database.open(QString()) || !connection.connect(database))
        return true;
    for (int file = 0; file < count; ++file) {
        const QString path = QDir(folder).filePath(QStringLiteral("Bench%1-0.parquet").arg(file));
        const QString sql = QStringLiteral(
            "COPY (SELECT make_timestamp(1700000000000000 + %1::BIGINT * 1000000 + i * 1000) AS time, i * 1.5 AS "
            "\"Bench::a\", i * 2.5 AS \"Bench::b\", sin(i) AS \"Bench::c\", cos(i) AS \"Bench::d\" FROM range(100) r(i)) "
            "TO %2 (FORMAT PARQUET, COMPRESSION ZSTD, KV_METADATA { tm_interface: 'Bench', tm_columns: '[]' })")
                                .arg(file)
                                .arg(Log::sqlLiteral(path));
        Log::DuckDbResult result;
        if (!result.run(connection.handle(), sql)) {
            std::fprintf(stderr, "fixture failed: %s\n", qPrintable(result.errorText()));
            return false;
        }
    }
    return true;
}
