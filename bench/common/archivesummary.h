#pragma once

// Puts the min/max summary beside an archive file as the archive converter leaves it there; the
// benchmarks write their archives with DuckDB directly.

#include "log/earliestextremes.h"
#include "log/minmaxsummary.h"

#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

/// Summarises the columns of the Parquet file at path into its sidecar; prints how long it took.
inline bool writeArchiveSummary(const QString &path, const QStringList &columns)
{
    QElapsedTimer timer;
    timer.start();
    Log::DuckDbDatabase database;
    Log::DuckDbConnection connection;
    QString error;
    if (!database.open(QString()) || !connection.connect(database)
        || !Log::registerEarliestExtremes(connection.handle(), error))
        return false;
    const QString source = QStringLiteral("read_parquet(%1)").arg(Log::sqlLiteral(path));
    Log::DuckDbResult shape;
    if (!shape.run(connection.handle(),
                   QStringLiteral("SELECT count(*), epoch_us(max(time)) - epoch_us(min(time)) FROM %1").arg(source)))
        return false;
    const qint64 cellUs = Log::MinMaxSummary::cellWidthFor(shape.int64At(0, 0), shape.int64At(1, 0));
    const Log::MinMaxSummary::QueryRunner run = [&connection](const QString &sql, Log::DuckDbResult &result, QString &why) {
        if (result.run(connection.handle(), sql))
            return true;
        why = result.errorText();
        return false;
    };
    std::optional<Log::MinMaxSummary> summary =
        Log::MinMaxSummary::build(run, source, QStringLiteral("time"), QStringLiteral("epoch_us(time)"), columns, cellUs, error);
    const std::optional<Log::SummaryStamp> stamp = Log::SummaryStamp::of(path);
    if (!summary || !stamp || !summary->write(Log::MinMaxSummary::sidecarPath(path), *stamp, &error)) {
        std::fprintf(stderr, "summary failed: %s\n", qPrintable(error));
        return false;
    }
    std::printf("(summary of %s written in %.0f ms)\n", qPrintable(path), timer.nsecsElapsed() / 1e6);
    return true;
}
