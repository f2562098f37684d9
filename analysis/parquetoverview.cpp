/*
 * Answers overview requests with a lower and an upper curve per signal, taken from row-group
 * statistics where there are enough row groups and from a bucket query otherwise. answer() chooses
 * the way for each signal that m_cache does not hold yet, and signals whose statistics prove
 * incomplete move on to the bucket query. Both ways store points in microseconds after the start
 * of the range; only the copy handed out is put on the requested axis. A point whose value is NaN
 * breaks the curves at a gap.
 */
#include "parquetoverview.h"

#include "logdatasourceinterface.h"
#include "parquetbuckets.h"
#include "parquetconnection.h"
#include "parquetfileset.h"

#include <cmath>
#include <limits>
#include <optional>

using Log::sqlLiteral;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

ParquetOverview::ParquetOverview(ParquetConnection &connection, const ParquetFileSet &set, ParquetBucketQuery &buckets)
    : m_connection(connection)
    , m_set(set)
    , m_buckets(buckets)
{
}

// Origin and unit are left out of the key because they are applied after the cache, so one entry
// serves every axis. A range that differs by a microsecond is a new entry.
QString ParquetOverview::cacheKey(const QString &name, qint64 t0Us, qint64 t1Us, int maxPoints)
{
    return QStringList {name, QString::number(t0Us), QString::number(t1Us), QString::number(maxPoints)}.join(QLatin1Char('@'));
}

// Needs the rows in ascending bucket order, with previousBucket starting at -1 for "none yet". A
// break needs both an empty bucket in between and a time step above the threshold, so sparse but
// regular samples stay joined. With width 10, buckets 3 and 6 are drawn at 35 and 65 and the break
// at 55.
void ParquetOverview::appendBucket(OverviewEntry &entry, const BucketRow &row, int buckets, qint64 gapThresholdUs,
                                   double width, qint64 &previousBucket, qint64 &lastTimeUs)
{
    if (previousBucket >= 0 && previousBucket + 1 < row.bucket && !entry.lower.isEmpty()
        && std::min(row.minTimeUs, row.maxTimeUs) - lastTimeUs > gapThresholdUs) {
        const double x = (double(row.bucket) - 0.5) * width;
        entry.lower << QPointF(x, notANumber);
        entry.upper << QPointF(x, notANumber);
    }
    previousBucket = row.bucket;
    // Either of the two times may be the later one.
    lastTimeUs = std::max(row.minTimeUs, row.maxTimeUs);
    // A row numbered one past the end is drawn in the last bucket: with 10 buckets of width 100,
    // bucket 10 lands at 950.
    const double x = (double(std::min<qint64>(row.bucket, buckets - 1)) + 0.5) * width;
    entry.lower << QPointF(x, row.minValue);
    entry.upper << QPointF(x, row.maxValue);
}

// Draws one point per row group from the footers alone. Signals with a chunk lacking statistics
// are listed in fallback, and their entries are then incomplete.
bool ParquetOverview::queryStatisticsEnvelopes(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us,
                                               QList<OverviewEntry> &entries, QStringList &fallback, QString &error)
{
    const QString tz = m_set.timeColumnHasTimeZone ? QStringLiteral("::TIMESTAMPTZ") : QStringLiteral("::TIMESTAMP");
    const QString time = sqlLiteral(m_set.timeColumn);
    // parquet_metadata returns a row per column chunk. Grouping by file and row group folds these
    // into one row, and each max(CASE ...) picks out the value of a single column.
    QStringList select {
        QStringLiteral("max(CASE WHEN path_in_schema = %1 THEN epoch_us(stats_min_value%2) END) AS t0").arg(time, tz),
        QStringLiteral("max(CASE WHEN path_in_schema = %1 THEN epoch_us(stats_max_value%2) END) AS t1").arg(time, tz)};
    QStringList paths {time};
    for (qsizetype j = 0; j < names.size(); ++j) {
        const QString path = sqlLiteral(names.at(j));
        paths << path;
        select << QStringLiteral("max(CASE WHEN path_in_schema = %1 THEN TRY_CAST(stats_min_value AS DOUBLE) END) AS lo%2")
                      .arg(path, QString::number(j))
               << QStringLiteral("max(CASE WHEN path_in_schema = %1 THEN TRY_CAST(stats_max_value AS DOUBLE) END) AS hi%2")
                      .arg(path, QString::number(j))
               // A column chunk with values but without statistics (Parquet writers leave them out when
               // a NaN is present) cannot be drawn from its footer.
               << QStringLiteral("bool_or(path_in_schema = %1 AND stats_min_value IS NULL AND "
                                 "coalesce(stats_null_count, 0) < row_group_num_rows) AS ns%2")
                      .arg(path, QString::number(j));
    }
    const QString inner = QStringLiteral("SELECT %1 FROM parquet_metadata(%2) WHERE path_in_schema IN (%3) "
                                         "GROUP BY file_name, row_group_id")
                              .arg(select.join(QStringLiteral(", ")), ParquetFileSet::sqlFileList(m_set.files), paths.join(QStringLiteral(", ")));
    // Keeps row groups that overlap the range, even partly: 50 to 120 counts for a range of 100 to
    // 200. Those without time statistics compare as NULL and drop out. The gap test below relies
    // on the order by t0.
    const QString sql = QStringLiteral("SELECT * FROM (%1) WHERE t1 >= %2 AND t0 <= %3 ORDER BY t0").arg(inner, QString::number(t0Us), QString::number(t1Us));

    QueryResult result;
    if (!m_connection.run(sql, requestId, result, true)) {
        if (!m_connection.failedSilently(requestId, result))
            error = result.error;
        return false;
    }

    entries = QList<OverviewEntry>(names.size());
    QList<qint64> thresholds;
    for (const QString &name : names)
        thresholds << m_set.gapThresholdFor(name);
    // Empty until a signal has its first point, so no break is set ahead of it.
    QList<std::optional<qint64>> lastEnd(names.size());
    QList<bool> withoutStatistics(names.size(), false);
    for (Log::DuckDbChunk chunk = result.result.fetchChunk(); !chunk.isNull(); chunk = result.result.fetchChunk()) {
        for (idx_t row = 0; row < chunk.size(); ++row) {
            if (!chunk.isValid(0, row) || !chunk.isValid(1, row))
                continue;
            const qint64 t0 = chunk.int64At(0, row);
            const qint64 t1 = chunk.int64At(1, row);
            for (qsizetype j = 0; j < names.size(); ++j) {
                // After the two times come three columns per signal (lo, hi, ns): signal 2 has
                // columns 8, 9 and 10.
                const idx_t lo = idx_t(2 + 3 * j);
                if (chunk.isValid(lo + 2, row) && chunk.doubleAt(lo + 2, row) != 0.0)
                    withoutStatistics[j] = true;
                if (!chunk.isValid(lo, row) || !chunk.isValid(lo + 1, row))
                    continue;
                OverviewEntry &entry = entries[j];
                if (lastEnd.at(j) && t0 - *lastEnd.at(j) > thresholds.at(j)) {
                    // The break goes halfway between the row groups: an end at 1000 and a start at
                    // 5000 give 3000, less t0Us.
                    const qint64 middle = *lastEnd.at(j) + (t0 - *lastEnd.at(j)) / 2;
                    const double x = double(middle - t0Us);
                    entry.lower << QPointF(x, notANumber);
                    entry.upper << QPointF(x, notANumber);
                }
                const double x = double((t0 + t1) / 2 - t0Us);
                entry.lower << QPointF(x, chunk.doubleAt(lo, row));
                entry.upper << QPointF(x, chunk.doubleAt(lo + 1, row));
                lastEnd[j] = t1;
            }
        }
        chunk.reset();
        if (m_connection.isStopping())
            return false;
    }
    for (qsizetype j = 0; j < names.size(); ++j) {
        if (withoutStatistics.at(j))
            fallback << names.at(j);
    }
    return true;
}


// On false, error holds the reason, or is left as it was when the query failed silently or the
// connection is stopping.
bool ParquetOverview::answer(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us, int buckets,
                             qint64 originUs, double unitUs, QVariantMap &series, QVariantMap &stats, QString &error)
{
    const auto keyOf = [&](const QString &name) { return cacheKey(name, t0Us, t1Us, buckets); };
    // Entries are built and cached in microseconds after t0Us and put on the requested axis below.
    QStringList bucketNames;
    QStringList statisticsNames;
    for (const QString &name : names) {
        // Also skips a name that occurs twice in the request, so it is queried once.
        if (m_cache.contains(keyOf(name)) || bucketNames.contains(name) || statisticsNames.contains(name))
            continue;
        // Statistics are used from half as many row groups as buckets: for 1000 buckets, 499 row
        // groups go to the bucket query and 500 to the statistics.
        if (m_set.rowGroupCountInRange(name, t0Us, t1Us) * 2 < buckets)
            bucketNames << name;
        else
            statisticsNames << name;
    }

    if (!statisticsNames.isEmpty()) {
        QList<OverviewEntry> entries;
        QStringList fallback;
        if (!queryStatisticsEnvelopes(requestId, statisticsNames, t0Us, t1Us, entries, fallback, error))
            return false;
        for (qsizetype j = 0; j < statisticsNames.size(); ++j) {
            // An entry with missing row groups must not be cached, or later requests would reuse
            // it.
            if (!fallback.contains(statisticsNames.at(j)))
                m_cache.insert(keyOf(statisticsNames.at(j)), entries.at(j));
        }
        bucketNames << fallback;
    }

    // An empty range would make the bucket width zero. Signals left without an entry here are
    // missing from the answer.
    if (!bucketNames.isEmpty() && t0Us < t1Us) {
        QList<QList<BucketRow>> rows;
        qint64 totalRows = 0;
        if (!m_buckets.query(requestId, bucketNames, t0Us, t1Us, buckets, rows, totalRows, error))
            return false;
        const double width = double(t1Us - t0Us) / buckets;
        for (qsizetype k = 0; k < bucketNames.size(); ++k) {
            qint64 previousBucket = -1;
            qint64 lastTimeUs = 0;
            const qint64 threshold = m_set.gapThresholdFor(bucketNames.at(k));
            OverviewEntry entry;
            for (const BucketRow &row : rows.at(k))
                appendBucket(entry, row, buckets, threshold, width, previousBucket, lastTimeUs);
            // Stored even when no bucket had rows, so the same request does not query again.
            m_cache.insert(keyOf(bucketNames.at(k)), entry);
        }
    }

    QVariantMap perSignal;
    // The infinities give way to the first value and remain if there is none, which the count
    // below tests with isfinite.
    double overallMin = std::numeric_limits<double>::infinity();
    double overallMax = -std::numeric_limits<double>::infinity();
    for (const QString &name : names) {
        const auto cached = m_cache.constFind(keyOf(name));
        if (cached == m_cache.cend())
            continue;
        double signalMin = std::numeric_limits<double>::infinity();
        double signalMax = -std::numeric_limits<double>::infinity();
        qint64 count = 0;
        for (qsizetype i = 0; i < cached->lower.size(); ++i) {
            if (std::isnan(cached->lower.at(i).y()))
                continue;
            signalMin = std::fmin(signalMin, cached->lower.at(i).y());
            signalMax = std::fmax(signalMax, cached->upper.at(i).y());
            // Counts the drawn points, not the samples behind them.
            ++count;
        }
        overallMin = std::fmin(overallMin, signalMin);
        overallMax = std::fmax(overallMax, signalMax);
        const double shift = double(t0Us - originUs);
        // Takes the points by value, so the cached ones stay in microseconds. With t0Us 5000000,
        // origin 2000000 and unit 1000, a point at 500 moves to 3000.5.
        const auto onAxis = [shift, unitUs](QList<QPointF> points) {
            for (QPointF &point : points)
                point.setX((point.x() + shift) / unitUs);
            return points;
        };
        series.insert(name, QVariantMap {{QStringLiteral("lower"), QVariant::fromValue(onAxis(cached->lower))},
                                         {QStringLiteral("upper"), QVariant::fromValue(onAxis(cached->upper))}});
        perSignal.insert(name, LogAnalysis::signalStatsMap(count, signalMin, signalMax));
    }
    const qint64 totalRows = m_set.metadata.totalRows;
    const qint64 count = std::isfinite(overallMin) ? totalRows * names.size() : 0;
    m_connection.forgetCancelledUpTo(requestId);
    stats = LogAnalysis::windowStatsMap(count, totalRows, perSignal, overallMin, overallMax);
    return true;
}
