// Recorded-data queries on a 10-million-row recording (20 DOUBLE signals at 1 kHz, 3 decimals, NaN
// stretches and two gaps, written with the archive converter's options, its min/max summary beside
// it) beside DuckDB's own scans of the same file.

#include "bench/common/scratchfolder.h"
#include "../log/benchratios.h"
#include "bench/common/archivesummary.h"
#include "analysis/parquetlogsource.h"
#include "log/duckdbhandles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

constexpr int signalCount = 20;
// With 100'000 rows the recording ends before both time gaps, which start at rows 3'000'000 and
// 6'000'000, and only signal 0 gets a NaN stretch.
const qint64 rowCount = benchSize<qint64>(10'000'000, 100'000);
// Microseconds since the Unix epoch, the unit make_timestamp() takes in the fixture's SQL.
constexpr qint64 firstTimeUs = 1'700'000'000'000'000;

// The folder is created on the first call and lives until the process ends. A process given its
// fixture through the environment does not reach this from fixture().
QString benchFolder()
{
    static QTemporaryDir dir(scratchFolderTemplate("parquet-bench"));
    return scratchFolderPath(dir);
}

// These names must match the column aliases that fixture() writes, as the scans and the requests
// look signals up by them.
QStringList signalNames()
{
    QStringList names;
    for (int s = 0; s < signalCount; ++s)
        names << QStringLiteral("Bench::s%1").arg(s);
    return names;
}

// The connection is declared after the database, so it is destroyed first. Callers ignore what
// run() returns; a failed statement shows through the verdict that main() returns at the end.
class Database
{
public:
    Database()
    {
        m_database.open(QString());
        m_connection.connect(m_database);
    }
    bool run(const QString &sql)
    {
        Log::DuckDbResult result;
        if (!result.run(m_connection.handle(), sql)) {
            BenchVerdict::fail("statement failed: " + result.errorText().toStdString());
            return false;
        }
        return true;
    }

private:
    Log::DuckDbDatabase m_database;
    Log::DuckDbConnection m_connection;
};

Database &database()
{
    static Database db;
    return db;
}

// The fixture, written once per run: time steps of 1 ms with two 5 s holes, NaN stretches in every
// signal.
QString fixture()
{
    // main() passes its own file to the child process this way, so the child does not spend memory
    // on writing a recording before it is measured.
    if (qEnvironmentVariableIsSet("TANDEMIX_BENCH_FIXTURE"))
        return qEnvironmentVariable("TANDEMIX_BENCH_FIXTURE");
    const QString path = QDir(benchFolder()).filePath(QStringLiteral("archive/Bench-0.parquet"));
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QStringList columns;
    for (int s = 0; s < signalCount; ++s) {
        // Each signal is NaN for 2000 rows in 400'000, shifted by 7919 rows per signal so that the
        // stretches of neighbours do not overlap: signal 3 is NaN at rows 376'243 to 378'242.
        // QString::arg has no escape for a percent sign, hence the replacement of the doubled
        // signs afterwards.
        columns << QStringLiteral("CASE WHEN (i + %1 * 7919) %% 400000 < 2000 THEN 'NaN'::DOUBLE "
                                  "ELSE round(sin(i / (%2 * 1000.0)) * 100 + (i %% 97) / 10.0, 3) END AS \"Bench::s%1\"")
                       .arg(s)
                       .arg(50 + s)
                       .replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    // The offsets are totals, not increments: rows from 6'000'000 on are 10 s late, 5 s of it from
    // the first gap. Row 2'999'999 lies at 2999.999 s and the next at 3005 s, a step of 5.001 s.
    const QString time = QStringLiteral("make_timestamp(%1 + i * 1000 + CASE WHEN i >= 6000000 THEN 10000000 WHEN "
                                        "i >= 3000000 THEN 5000000 ELSE 0 END)")
                             .arg(firstTimeUs);
    // The multi-argument arg() fills all places in one pass, so a percent sign in the inserted
    // columns or in the path is not taken for a placeholder.
    const QString sql =
        QStringLiteral("COPY (SELECT %1 AS time, %2 FROM range(%3) r(i)) TO %4 (FORMAT PARQUET, COMPRESSION ZSTD, "
                       "ROW_GROUP_SIZE 122880, KV_METADATA { tm_interface: 'Bench', tm_columns: '[]' })")
            .arg(time, columns.join(QStringLiteral(", ")), QString::number(rowCount), Log::sqlLiteral(path));
    database().run(sql);
    writeArchiveSummary(path, signalNames());
    return path;
}

// The spy is attached before open() is called. QSignalSpy::wait() counts only emissions after it
// starts, so this relies on opened arriving through the event loop, not from inside open(). A
// timeout fails the verdict but still leaves a source for the callers.
struct OpenSource
{
    ParquetLogSource source;
    OpenSource()
    {
        QSignalSpy opened(&source, &LogDataSourceInterface::opened);
        source.open({QFileInfo(fixture()).absolutePath()});
        if (!opened.wait(120000))
            BenchVerdict::fail("the archive did not open");
    }
};

// One source shared by the benchmarks that do not measure a first open. Its constructor calls
// fixture(), so a scratch folder made there is complete before this static is, and is removed only
// after the source is destroyed.
OpenSource &openSource()
{
    static OpenSource open;
    return open;
}

// Waits for the answer to id on the GUI thread.
void waitForAnswer(ParquetLogSource &source, quint64 id)
{
    // The request was made before this function was entered, so its answer has to come through the
    // event loop; one emitted inside the request call would be missed.
    bool done = false;
    // The |= keeps done set when answers to other requests follow in the same round of events.
    auto ready = QObject::connect(&source, &LogDataSourceInterface::windowReady, [&](quint64 answered) { done |= answered == id; });
    auto failed = QObject::connect(&source, &LogDataSourceInterface::windowFailed, [&](quint64 answered, const QString &reason) {
        if (answered == id) {
            BenchVerdict::fail("request failed: " + reason.toStdString());
            done = true;
        }
    });
    auto events = QObject::connect(&source, &LogDataSourceInterface::eventsReady, [&](quint64 answered) { done |= answered == id; });
    if (!QTest::qWaitFor([&] { return done; }, 600000))
        BenchVerdict::fail("no answer came");
    // The lambdas refer to locals of this function, so they must be disconnected before it
    // returns; a later answer would otherwise write to a dead variable.
    QObject::disconnect(ready);
    QObject::disconnect(failed);
    QObject::disconnect(events);
}

QString scanSql(const QStringList &columns)
{
    // Three aggregates for time and three per column: 63 for all 20 signals, 6 for one. The
    // averages force the values to be read, as min and max alone could be answered from the
    // statistics in the Parquet file.
    QStringList items {QStringLiteral("min(time)"), QStringLiteral("max(time)"), QStringLiteral("avg(epoch_us(time))")};
    for (const QString &column : columns)
        items << QStringLiteral("min(%1)").arg(Log::sqlIdentifier(column)) << QStringLiteral("max(%1)").arg(Log::sqlIdentifier(column))
              << QStringLiteral("avg(%1)").arg(Log::sqlIdentifier(column));
    return QStringLiteral("SELECT %1 FROM read_parquet(%2)").arg(items.join(QStringLiteral(", ")), Log::sqlLiteral(fixture()));
}

void BM_DuckDbScanAll(benchmark::State &state)
{
    // Built ahead of the loop because scanSql() calls fixture(), which may write the recording;
    // that must not be timed.
    const QString sql = scanSql(signalNames());
    for (auto _ : state)
        database().run(sql);
}

void BM_DuckDbScanOne(benchmark::State &state)
{
    // Reads time and one signal, the same data a one-signal timeline needs, and so is the baseline
    // main() divides that by.
    const QString sql = scanSql({signalNames().first()});
    for (auto _ : state)
        database().run(sql);
}

// Open to opened on a source that exists already, as the manager keeps it across recordings; the
// first open of a source also creates its DuckDB database (BM_FirstOpen).
void BM_Open(benchmark::State &state)
{
    // Fetched outside the loop, so the first open, with its creation of the database, is not in
    // the figure.
    ParquetLogSource &source = openSource().source;
    for (auto _ : state) {
        QSignalSpy opened(&source, &LogDataSourceInterface::opened);
        source.open({QFileInfo(fixture()).absolutePath()});
        if (!opened.wait(120000)) {
            // Google Benchmark requires the loop to be left after SkipWithError, hence the return.
            state.SkipWithError("the archive did not open");
            return;
        }
    }
}

void BM_FirstOpen(benchmark::State &state)
{
    // Writes the recording before timing starts; the calls in the loop then only look up the path.
    fixture();
    for (auto _ : state) {
        // Built and destroyed within the iteration, so the time covers construction, opening and
        // teardown of the source.
        ParquetLogSource source;
        QSignalSpy opened(&source, &LogDataSourceInterface::opened);
        source.open({QFileInfo(fixture()).absolutePath()});
        if (!opened.wait(120000)) {
            state.SkipWithError("the archive did not open");
            return;
        }
    }
}

void BM_Window20(benchmark::State &state)
{
    ParquetLogSource &source = openSource().source;
    // The request is evaluated first and its id passed on, so the time runs from the call of
    // requestWindow() to the arrival of the answer.
    for (auto _ : state)
        waitForAnswer(source, source.requestWindow(signalNames(), source.rangeStartUs(), source.rangeEndUs(), 2000,
                                                   source.rangeStartUs(), 1000000));
}

void timeline(benchmark::State &state, int percent)
{
    ParquetLogSource &source = openSource().source;
    const qint64 span = source.rangeEndUs() - source.rangeStartUs();
    // Dividing first loses at most 99 us for the whole range. With a span of 10'009'999'000 us, 1
    // percent is 100'099'990 us, starting 4'954'949'505 us in, which lies between the two gaps.
    const qint64 length = span / 100 * percent;
    const qint64 start = source.rangeStartUs() + (span - length) / 2;
    for (auto _ : state)
        waitForAnswer(source, source.requestWindow({signalNames().first()}, start, start + length, 1500, start, 1000000));
}

void BM_TimelineWhole(benchmark::State &state)
{
    timeline(state, 100);
}

void BM_TimelineOnePercent(benchmark::State &state)
{
    timeline(state, 1);
}

// BM_EventSearchBareDuckDb spells the same condition out in SQL, first signal above 50; change
// both together or their ratio compares different searches.
QVariantMap searchQuery()
{
    return {{QStringLiteral("conditions"),
             QVariantList {QVariantMap {{QStringLiteral("signal"), signalNames().first()}, {QStringLiteral("op"), QStringLiteral(">")},
                                        {QStringLiteral("value"), 50}}}}};
}

void BM_EventSearch(benchmark::State &state)
{
    ParquetLogSource &source = openSource().source;
    for (auto _ : state)
        waitForAnswer(source, source.requestEvents(searchQuery(), source.rangeStartUs(), source.rangeEndUs()));
}

// The same runs as the search, written as one would by hand for DuckDB: rows ordered by time, a
// run starting where a matching row follows a non-matching one or a time step above the source's
// gap threshold (5 x the 1 ms interval), one row per run.
void BM_EventSearchBareDuckDb(benchmark::State &state)
{
    // DuckDB sorts NaN above all numbers, so NaN > 50 would count as a match. As NULL the
    // comparison is NULL, which the coalesce in the query turns into no match.
    const QString value = QStringLiteral("nullif(%1, 'NaN'::DOUBLE)").arg(Log::sqlIdentifier(signalNames().first()));
    // Read from the inside out: hit marks matching rows, s is 1 where a run starts, and the
    // running sum g numbers the runs. Matches at 0, 1000 and 2000 us, a miss at 3000 and a match
    // at 4000 give g = 1, 1, 1, 1, 2; WHERE drops the miss, leaving runs of 3 and 1 rows. The
    // first row has no predecessor, so the lag() test is NULL and coalesce lets a run start there.
    const QString sql =
        QStringLiteral("SELECT min(t), max(t), count(*), min(v), max(v) FROM (SELECT t, v, hit, sum(s) OVER (ORDER BY t ROWS "
                       "UNBOUNDED PRECEDING) AS g FROM (SELECT t, v, hit, CASE WHEN hit AND NOT coalesce(lag(hit) OVER (ORDER "
                       "BY t) AND t - lag(t) OVER (ORDER BY t) <= 5000, false) THEN 1 ELSE 0 END AS s FROM (SELECT "
                       "epoch_us(time) AS t, %1 AS v, coalesce(%1 > 50, false) AS hit FROM read_parquet(%2)))) WHERE hit "
                       "GROUP BY g")
            .arg(value, Log::sqlLiteral(fixture()));
    for (auto _ : state)
        database().run(sql);
}

// From the cancel of a running whole-range search to the answer of the next, empty request.
void BM_CancelSearch(benchmark::State &state)
{
    ParquetLogSource &source = openSource().source;
    for (auto _ : state) {
        // Starting the search and giving it 150 ms to get going are kept out of the time.
        state.PauseTiming();
        const quint64 search = source.requestEvents(searchQuery(), source.rangeStartUs(), source.rangeEndUs());
        QTest::qWait(150);
        state.ResumeTiming();
        source.cancel(search);
        // Asks for no signals over an empty range, so the time is mostly the wait until the source
        // is free again. An answer still arriving for the cancelled search has another id and is
        // ignored.
        waitForAnswer(source, source.requestWindow({}, 0, 0, 1, 0, 1));
    }
}

} // namespace

// Real time is needed because the source benchmarks wait in an event loop, which the CPU time of
// this thread would hardly show. main() looks the results up by function name, so a rename must be
// made there too.
BENCHMARK(BM_DuckDbScanAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DuckDbScanOne)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FirstOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Window20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TimelineWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TimelineOnePercent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_EventSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_EventSearchBareDuckDb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_CancelSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

namespace {

// The peak resident memory of this process in MiB (VmHWM), or -1.
double peakMemoryMiB()
{
    // Linux only: where /proc cannot be read the result is -1, which main() rejects as a figure.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line holds a label of 6 characters, padding, a number and its unit of kB: 262144 kB
        // gives 256 MiB.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Run as a process of its own: opens the fixture, searches the whole recording once and prints
// the process's peak memory, so that nothing the other benchmarks hold counts.
int searchAlone()
{
    ParquetLogSource source;
    QSignalSpy opened(&source, &LogDataSourceInterface::opened);
    source.open({QFileInfo(fixture()).absolutePath()});
    if (!opened.wait(120000))
        return 1;
    waitForAnswer(source, source.requestEvents(searchQuery(), source.rangeStartUs(), source.rangeEndUs()));
    // The parent parses the whole standard output as one number, so nothing else may be printed
    // there in this mode.
    std::printf("%.1f\n", peakMemoryMiB());
    return BenchVerdict::exitStatus();
}

} // namespace

// Runs in two modes. The environment check has to come before the benchmarks: a child that missed
// it would run them all and start a child of its own. The normal mode runs the benchmarks, prints
// ratios between them, then starts itself again for the memory figure.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("TANDEMIX_BENCH_SEARCH_ALONE"))
        return searchAlone();
    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    const double scanAll = reporter.seconds("BM_DuckDbScanAll");
    const double scanOne = reporter.seconds("BM_DuckDbScanOne");
    // Both times are checked before each ratio, so a benchmark without a result leaves its line
    // out and does not divide by zero.
    if (scanAll > 0 && reporter.seconds("BM_Window20") > 0)
        printRatio("requestWindow, 20 signals, 2000 buckets / DuckDB scan (stretch 1.3)",
                   reporter.seconds("BM_Window20") / scanAll, 2.0, false);
    if (scanAll > 0 && reporter.seconds("BM_Open") > 0) {
        printRatio("open to opened / DuckDB scan", reporter.seconds("BM_Open") / scanAll, 0.05, false);
        // Printed for information only; no ratio is formed from the first open.
        std::printf("(first open of a new source, DuckDB created: %.1f ms)\n", reporter.seconds("BM_FirstOpen") * 1000);
    }
    if (scanOne > 0 && reporter.seconds("BM_TimelineWhole") > 0)
        printRatio("first timeline answer, 1 signal, 1500 points / scan of time and it",
                   reporter.seconds("BM_TimelineWhole") / scanOne, 2.5, false);
    if (reporter.seconds("BM_TimelineWhole") > 0 && reporter.seconds("BM_TimelineOnePercent") > 0)
        printRatio("the same at 1 % of the range / whole range",
                   reporter.seconds("BM_TimelineOnePercent") / reporter.seconds("BM_TimelineWhole"), 0.1, false);
    if (reporter.seconds("BM_EventSearch") > 0 && reporter.seconds("BM_EventSearchBareDuckDb") > 0) {
        std::printf("event search, 1 condition, %lld rows: %.0f ms; the bare DuckDB query of the same runs: %.0f ms\n",
                    static_cast<long long>(rowCount), reporter.seconds("BM_EventSearch") * 1000, reporter.seconds("BM_EventSearchBareDuckDb") * 1000);
        printRatio("event search / bare DuckDB query of the same runs",
                   reporter.seconds("BM_EventSearch") / reporter.seconds("BM_EventSearchBareDuckDb"), 1.5, false);
    }
    {
        QProcess alone;
        // Starts from a copy of this process's variables because setProcessEnvironment() replaces
        // the whole set.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TANDEMIX_BENCH_SEARCH_ALONE"), QStringLiteral("1"));
        // The child reads this process's file, so the scratch folder must still exist while it
        // runs; as a static it does.
        environment.insert(QStringLiteral("TANDEMIX_BENCH_FIXTURE"), fixture());
        alone.setProcessEnvironment(environment);
        alone.start(QCoreApplication::applicationFilePath(), {});
        alone.waitForFinished(600000);
        const double peak = alone.readAllStandardOutput().trimmed().toDouble();
        // The exit code alone is not enough: it is also 0 when the process never started. Empty or
        // unreadable output parses as 0, so asking for a peak above 0 catches that case.
        if (alone.exitCode() == 0 && peak > 0)
            printRatio("peak memory of a process that opens and searches it, MiB", peak, 512, false);
        else
            BenchVerdict::fail("the search in a process of its own did not end with its figure");
    }
    if (reporter.seconds("BM_EventSearch") > 0 && reporter.seconds("BM_CancelSearch") > 0)
        printRatio("cancel of a whole-range search to a free thread / the search",
                   reporter.seconds("BM_CancelSearch") / reporter.seconds("BM_EventSearch"), 0.05, false);
    // Failures recorded along the way by the helpers, such as a failed statement or a missing
    // answer, reach the caller only through this status.
    return BenchVerdict::exitStatus();
}
