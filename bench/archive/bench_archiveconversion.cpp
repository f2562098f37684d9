// Conversion of one recording into its Parquet archive (read the recording, fill the staging table
// chunk by chunk, COPY to Parquet, verify by reading back) beside DuckDB filling the same table
// shape by itself (INSERT ... SELECT ... FROM range(N)) and running the same COPY, with the same
// settings: one DuckDB thread, 1 GB of memory, an on-disk staging database.

#include "bench/common/scratchfolder.h"
#include "../log/benchratios.h"
#include "log/archivebuilder.h"
#include "tests/support/recordingfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The larger size is for the full run, the smaller for the short run. At 1 ms a row, 1,000,000
// rows span about 1,000 s, so they fill eight groups of 120 s and part of a ninth; 10,000 rows
// span 10 s and stay within one.
const qint64 rowCount = benchSize<qint64>(1'000'000, 10'000);
constexpr qint64 firstTimeUs = 1'700'000'000'000'000;
constexpr qint64 stepUs = 1000; // 1 kHz: row groups of 120 s hold 120,000 rows

QString benchFolder()
{
    // Created on the first call and kept until the program exits, so the recordings outlive each
    // benchmark and both benchmarks work in the same folder.
    static QTemporaryDir dir(scratchFolderTemplate("archive-bench"));
    return scratchFolderPath(dir);
}

RecordingFixture fixtureFor(int columns)
{
    RecordingFixture fixture;
    fixture.interfaceName = QStringLiteral("Bench");
    // Drops any columns the fixture starts with, so that it has exactly the requested number.
    fixture.columns.clear();
    for (int c = 0; c < columns; ++c)
        fixture.columns << QStringLiteral("signal_%1").arg(c);
    fixture.rows = rowCount;
    fixture.firstTimeUs = firstTimeUs;
    fixture.stepUs = stepUs;
    fixture.rowsPerBlock = 4096;
    // Must stay in step with the SQL expression in BM_DuckDbFillAndCopy, or the two sides would
    // compress different data. Row 1234 of column 3 gives 234 + 0.3 = 234.3 in both.
    fixture.value = [](qint64 r, int c) { return double(r % 1000) + c / 10.0; };
    return fixture;
}

// The recording of `columns` columns, written once per run.
QString recordingFor(int columns)
{
    const RecordingFixture fixture = fixtureFor(columns);
    const QString folder = QDir(benchFolder()).filePath(QStringLiteral("sessions/%1").arg(fixture.runId));
    const QString path = QDir(folder).filePath(QStringLiteral("Bench%1-000.tdmx").arg(columns));
    // main() makes the first call for each width before the timing starts; the call inside the
    // benchmark then finds the file and only returns its path.
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(folder);
        if (!fixture.write(path))
            BenchVerdict::fail("could not write " + path.toStdString());
    }
    return path;
}

void BM_OurConversion(benchmark::State &state)
{
    const int columns = int(state.range(0));
    const QString tdmx = recordingFor(columns);
    Log::ArchiveBuilder builder;
    qint64 parquetBytes = 0;
    for (auto _ : state) {
        // An earlier iteration leaves its sidecar beside the same recording; each conversion has
        // to start without it.
        QFile::remove(Log::ArchiveBuilder::doneSidecarPath(tdmx));
        const Log::ArchiveResult result = builder.convertRecording(tdmx, benchFolder());
        if (!result.ok) {
            state.SkipWithError(qPrintable(result.error));
            return;
        }
        parquetBytes = QFileInfo(result.parquetPath).size();
    }
    // Uses the size from the last iteration. Below 1 the archive is smaller than the recording;
    // main() reads the counter back by this name.
    state.counters["parquet_over_tdmx"] = double(parquetBytes) / double(QFileInfo(tdmx).size());
    state.counters["rows"] = double(rowCount);
}

// On failure the benchmark is already marked as skipped with DuckDB's error, so the caller only
// has to return.
bool run(duckdb_connection connection, const QString &sql, benchmark::State &state)
{
    const Log::QueryOutcome outcome = Log::ArchiveBuilder::runQuery(connection, sql);
    if (!outcome.ok)
        state.SkipWithError(qPrintable(outcome.error));
    return outcome.ok;
}

void BM_DuckDbFillAndCopy(benchmark::State &state)
{
    const int columns = int(state.range(0));
    const QString base = QDir(benchFolder()).filePath(QStringLiteral("duckdb-%1.parquet").arg(columns));
    QStringList definitions {QStringLiteral("t_us BIGINT")};
    // Here i is the row number from range(), so row 2 gets firstTimeUs + 2000.
    QStringList values {QStringLiteral("%1 + i * %2").arg(firstTimeUs).arg(stepUs)};
    for (int c = 0; c < columns; ++c) {
        definitions << QStringLiteral("\"Bench::signal_%1\" DOUBLE").arg(c);
        values << QStringLiteral("CAST(i % 1000 AS DOUBLE) + %1").arg(c / 10.0);
    }
    // N rows have N - 1 steps between them, hence the span. Taking the size from ArchiveBuilder
    // keeps the row groups the same as the converter would choose for this recording.
    const qint64 groupSize = Log::ArchiveBuilder::rowGroupSize(rowCount, (rowCount - 1) * stepUs);
    double copySeconds = 0;
    for (auto _ : state) {
        // The database is on disk, so a staging table left from an earlier iteration would make
        // CREATE TABLE fail.
        Log::ArchiveBuilder::removeStagingFiles(base);
        QFile::remove(base);
        Log::DuckDbDatabase database;
        Log::DuckDbConnection connection;
        if (!database.open(base + QStringLiteral(".staging.duckdb")) || !connection.connect(database)) {
            state.SkipWithError("could not open DuckDB");
            return;
        }
        const duckdb_connection c = connection.handle();
        if (!run(c, QStringLiteral("SET memory_limit = '1GB'; SET temp_directory = %1; SET threads = 1")
                        .arg(Log::sqlLiteral(base + QStringLiteral(".spill"))), state)
            || !run(c, QStringLiteral("CREATE TABLE staging (%1)").arg(definitions.join(QStringLiteral(", "))), state)
            || !run(c, QStringLiteral("INSERT INTO staging SELECT %1 FROM range(%2) t(i)")
                           .arg(values.join(QStringLiteral(", ")))
                           .arg(rowCount),
                    state))
            return;
        // Times the COPY alone, while the benchmark's own time also covers opening, filling and
        // cleaning up.
        const auto copyStart = Clock::now();
        // The integer t_us is written as the timestamp column time and excluded from the star, so
        // the time is not stored twice.
        if (!run(c, QStringLiteral("COPY (SELECT make_timestamp(t_us) AS time, * EXCLUDE (t_us) FROM staging) TO %1 "
                                   "(FORMAT PARQUET, COMPRESSION ZSTD, ROW_GROUP_SIZE %2, USE_TMP_FILE false, "
                                   "KV_METADATA { tm_format_version: '1' })")
                        .arg(Log::sqlLiteral(base))
                        .arg(groupSize),
                 state))
            return;
        copySeconds = std::chrono::duration<double>(Clock::now() - copyStart).count();
        // The connection goes before its database, and both before the staging files they hold
        // open are removed.
        connection.disconnect();
        database.close();
        Log::ArchiveBuilder::removeStagingFiles(base);
    }
    state.counters["copy_seconds"] = copySeconds;
}


} // namespace

int main(int argc, char **argv)
{
    // Write the recordings and put them on disk before anything is timed.
    for (const int columns : {10, 200})
        recordingFor(columns);
    ::sync();
    for (const int columns : {10, 200}) {
        for (auto [name, function] : {std::pair {"BM_OurConversion/", &BM_OurConversion},
                                      std::pair {"BM_DuckDbFillAndCopy/", &BM_DuckDbFillAndCopy}}) {
            // The width is part of the name because the summary below looks the figures up by it.
            // Wall time is used so that waits for the disk count.
            benchmark::RegisterBenchmark((name + std::to_string(columns)).c_str(), function)
                ->Arg(columns)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    for (const char *columns : {"10", "200"}) {
        const double ours = reporter.seconds(std::string("BM_OurConversion/") + columns);
        const double duckdb = reporter.seconds(std::string("BM_DuckDbFillAndCopy/") + columns);
        // A benchmark that gave no time, for example one left out by a command-line filter, has no
        // ratio to print.
        if (ours <= 0 || duckdb <= 0)
            continue;
        const std::string label = std::string("our conversion / DuckDB fill + COPY, ") + columns + " columns";
        // Above 1 our conversion is the slower: 3 s against 2 s gives 1.5.
        printRatio(label.c_str(), ours / duckdb, 1.5, false);
        std::printf("      Parquet bytes / .tdmx bytes, %s columns: %.4f\n", columns,
                    reporter.counter(std::string("BM_OurConversion/") + columns, "parquet_over_tdmx"));
    }
    return BenchVerdict::exitStatus();
}
