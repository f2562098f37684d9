// The window and overview queries of ParquetQueryWorker.

#include "logdatasourceinterface.h"
#include "parquetqueryworker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using Log::sqlIdentifier;
using Log::sqlLiteral;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Zero counts and NaN extremes, for a request that has no signals or no time range to look at.
QVariantMap emptyWindowStats()
{
    return LogAnalysis::windowStatsMap(0, 0, {}, notANumber, notANumber);
}

} // namespace

// Emits windowFailed itself when it returns false, so a caller only has to return. The names that
// pass are those that the queries below may use as column names.
bool ParquetQueryWorker::checkNames(quint64 requestId, const QStringList &names)
{
    if (!m_isOpen) {
        emit windowFailed(requestId, QStringLiteral("source is not open"));
        return false;
    }
    for (const QString &name : names) {
        if (!m_signalColumnSet.contains(name)) {
            emit windowFailed(requestId, QStringLiteral("unknown signal: %1").arg(name));
            return false;
        }
    }
    return true;
}

// Reduces each signal to one BucketRow per bucket, in ascending bucket order; a bucket in which a
// signal has no value gets no row. On false, a non-empty error is for the caller to report, while
// an empty one means that the request is to end without a signal, as when the worker is stopping.
bool ParquetQueryWorker::queryBuckets(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us,
                                      int buckets, QList<QList<BucketRow>> &rows, qint64 &totalRows, QString &error)
{
    // The grid decides the route: whole cells, which summaries can answer, or else the exact
    // window read row by row with the SQL below.
    const BucketGrid grid = bucketGrid(t0Us, t1Us, buckets);
    if (grid.onCells())
        return queryBucketsOnCells(requestId, names, grid, rows, totalRows, error);

    const double width = double(t1Us - t0Us) / buckets;
    const QString time = QStringLiteral("epoch_us(%1)").arg(sqlIdentifier(m_timeColumn));
    // A row exactly at t1 belongs to the last bucket, which is closed at its end.
    QStringList select {QStringLiteral("least(%1, %2) AS b").arg(bucketExpression(t0Us, width), QString::number(buckets - 1)),
                        QStringLiteral("count(*) AS n")};
    for (const QString &name : names) {
        // NaN sorts above every number in DuckDB: as a missing value it can be neither an extreme nor counted.
        const QString value = nullIfNaN(sqlIdentifier(name));
        select << QStringLiteral("min(%1)::DOUBLE").arg(value) << QStringLiteral("max(%1)::DOUBLE").arg(value)
               << QStringLiteral("earliest_arg_min(%1, %2)").arg(time, value)
               << QStringLiteral("earliest_arg_max(%1, %2)").arg(time, value) << QStringLiteral("count(%1)").arg(value);
    }
    // Grouped and ordered by position: a signal column named "b" would otherwise be grouped on.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 BETWEEN %4 AND %5 GROUP BY 1 ORDER BY 1")
                            .arg(select.join(QStringLiteral(", ")), parquetSource(m_files, false),
                                 sqlIdentifier(m_timeColumn), timestampLiteral(t0Us), timestampLiteral(t1Us));
    QueryResult result;
    if (!runQuery(sql, requestId, result, true)) {
        if (!failedSilently(requestId, result))
            error = result.error;
        return false;
    }

    rows = QList<QList<BucketRow>>(names.size());
    // totalRows counts the rows of the window whether or not a signal has a value in them, so it
    // is summed per bucket and not per name.
    totalRows = 0;
    for (Log::DuckDbChunk chunk = result.result.fetchChunk(); !chunk.isNull(); chunk = result.result.fetchChunk()) {
        for (idx_t row = 0; row < chunk.size(); ++row) {
            const qint64 bucket = chunk.int64At(0, row);
            if (chunk.isValid(1, row))
                totalRows += chunk.int64At(1, row);
            for (qsizetype k = 0; k < names.size(); ++k) {
                // Column 0 is the bucket and column 1 its row count; then come five columns per
                // name in the order of the select list, so the second name (k = 1) starts at
                // column 7.
                const idx_t column = idx_t(2 + 5 * k);
                // The extremes are NULL when the bucket has rows but none with a value for this
                // signal. It is then left out, which the gap checks later see as a skipped bucket.
                if (!chunk.isValid(column, row) || !chunk.isValid(column + 2, row) || !chunk.isValid(column + 3, row))
                    continue;
                rows[k] << BucketRow {bucket,
                                      chunk.doubleAt(column, row),
                                      chunk.doubleAt(column + 1, row),
                                      chunk.int64At(column + 2, row),
                                      chunk.int64At(column + 3, row),
                                      chunk.int64At(column + 4, row)};
            }
        }
        chunk.reset();
        // Checked once per chunk, so that a long result does not hold up the end of the worker;
        // error stays empty and the caller reports nothing.
        if (isStopping())
            return false;
    }
    forgetCancelledUpTo(requestId);
    return true;
}


namespace {

// Rounds towards minus infinity, where C++ division rounds towards zero: floorDiv(-7, 4) starts
// from the quotient -1 and gives -2. Times before 1970 are negative and would otherwise land one
// cell too late. The divisor must be positive, as the correction looks only at the sign of the
// value.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// The same for the products in bucketOfCell(), which can exceed 64 bits.
__int128 floorDiv(__int128 value, __int128 divisor)
{
    const __int128 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

} // namespace

// Maps a cell, counted from baseUs, to its bucket. With t0 = 10, t1 = 90, two buckets, cellUs = 8
// and baseUs = 8, the inner edge at 50 moves to 48, five cells after the base: cell 4 gives a
// bound of 136 and bucket 0, cell 5 a bound of 168 and bucket 1. Needs t1Us > t0Us, or the
// division is by zero.
int BucketGrid::bucketOfCell(qint64 cell) const
{
    // With D = t1 - t0 and N buckets, the inner edge j lies at the multiple of cellUs nearest to
    // t0 + j D / N (halves rounded up): k_j = floor((2 N (t0 - base) + 2 j D + N cellUs) / (2 N cellUs))
    // cells after base. The cell belongs to the last bucket whose edge does not lie after it, the
    // largest j with k_j <= cell, that is with 2 j D < N (2 cellUs (cell + 1) - 2 (t0 - base) - cellUs).
    const __int128 n = buckets;
    const __int128 span = __int128(t1Us) - t0Us;
    const __int128 bound = n * (2 * __int128(cellUs) * (cell + 1) - 2 * (__int128(t0Us) - baseUs) - cellUs);
    // The condition is a strict 2 j D < bound, so the largest whole j is the floor of (bound - 1)
    // / (2 D).
    const __int128 bucket = floorDiv(bound - 1, 2 * span);
    // The first cell may begin well before t0 and give -1: with t0 = 14 in the example above its
    // bound is -8. The cells at the end are held to the last bucket in the same way.
    return int(std::clamp<__int128>(bucket, 0, buckets - 1));
}

// Chooses the cell width and the start of the grid for a window. cellUs and baseUs stay 0 when
// cells cannot serve it: no summarised file, too many buckets, an empty window, times too near the
// 64-bit limits, or buckets too narrow for the finest cells.
BucketGrid ParquetQueryWorker::bucketGrid(qint64 t0Us, qint64 t1Us, int buckets) const
{
    // At least one bucket, as the count divides the span below.
    BucketGrid grid {t0Us, t1Us, std::max(buckets, 1), 0, 0};
    // Far from the ends of the 64-bit range, so that no cell edge near the window overflows.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 4;
    if (m_finestCellUs <= 0 || grid.buckets > mostBucketsOnCells || t1Us <= t0Us || t0Us < -limit || t1Us > limit)
        return grid;
    const qint64 span = t1Us - t0Us;
    // A cell of at most a quarter bucket keeps every bucket within a quarter of its width.
    const qint64 quarter = span / (4 * qint64(grid.buckets));
    if (quarter < m_finestCellUs)
        return grid;
    qint64 cell = m_finestCellUs;
    // Ends at the largest doubling of the finest cell that still fits in the quarter: from 1000
    // with a quarter of 10000 it goes through 2000 and 4000 to 8000. Comparing with half the
    // quarter before doubling keeps the cell from overshooting.
    while (cell <= quarter / 2)
        cell <<= 1;
    grid.cellUs = cell;
    // The last cell edge at or before t0, so the grid may start a little before the window; rows
    // between the two count in the first bucket.
    grid.baseUs = floorDiv(t0Us, cell) * cell;
    return grid;
}

// Splits the files into those whose summary answers and those whose rows must be read, and merges
// both into the same per-bucket totals. Both parts cover the same whole cells, so the counts and
// extremes may take in rows just outside t0 to t1. Returns and reports failures as queryBuckets()
// does.
bool ParquetQueryWorker::queryBucketsOnCells(quint64 requestId, const QStringList &names, const BucketGrid &grid,
                                             QList<QList<BucketRow>> &rows, qint64 &totalRows, QString &error)
{
    // Per bucket: its rows and, per name, its extremes, gathered from cells in any order.
    const qsizetype nameCount = names.size();
    std::vector<qint64> bucketRows(size_t(grid.buckets), 0);
    // One flat array, bucket by bucket: the extremes of name k in bucket b are at b * nameCount +
    // k. Each use below must keep this layout.
    std::vector<Log::SummaryExtremes> extremes(size_t(grid.buckets) * size_t(std::max<qsizetype>(nameCount, 1)));

    // Files whose summary can answer, and the level of it to use.
    QStringList rawFiles;
    QList<std::pair<QString, int>> summarised;
    for (const QString &file : std::as_const(m_files)) {
        const int level = summaryLevelFor(file, names, grid);
        if (level < 0)
            rawFiles << file;
        else
            summarised << std::make_pair(file, level);
    }
    // The rows of the files without a summary are read, over the same whole cells.
    if (!rawFiles.isEmpty()) {
        // A name that none of these files holds is no column of their union.
        QSet<QString> present;
        const bool allFiles = rawFiles.size() == m_files.size();
        for (const QString &file : std::as_const(rawFiles))
            present.unite(m_columnsOfFile.value(file));
        const QString time = QStringLiteral("epoch_us(%1)").arg(sqlIdentifier(m_timeColumn));
        // The WHERE clause admits no row before baseUs, so the difference is not negative and the
        // integer division numbers the cells from 0, as bucketOfCell() expects.
        QStringList select {QStringLiteral("(%1 - %2) // %3 AS c").arg(time, QString::number(grid.baseUs), QString::number(grid.cellUs)),
                            QStringLiteral("count(*) AS n")};
        for (const QString &name : names) {
            // A typed NULL stands in for a missing column, so that each name keeps its five result
            // columns and the offsets below stay right. Its extremes come back NULL and are
            // skipped.
            const QString value = allFiles || present.contains(name) ? nullIfNaN(sqlIdentifier(name)) : QStringLiteral("NULL::DOUBLE");
            select << QStringLiteral("min(%1)::DOUBLE").arg(value) << QStringLiteral("max(%1)::DOUBLE").arg(value)
                   << QStringLiteral("earliest_arg_min(%1, %2)").arg(time, value)
                   << QStringLiteral("earliest_arg_max(%1, %2)").arg(time, value) << QStringLiteral("count(%1)").arg(value);
        }
        // Unlike the query in queryBuckets(), this one needs no ORDER BY: the cells are merged
        // into their buckets in whatever order they arrive.
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 BETWEEN %4 AND %5 GROUP BY 1")
                                .arg(select.join(QStringLiteral(", ")), parquetSource(rawFiles, false), sqlIdentifier(m_timeColumn),
                                     timestampLiteral(grid.baseUs), timestampLiteral(grid.endUs()));
        QueryResult result;
        if (!runQuery(sql, requestId, result, true)) {
            if (!failedSilently(requestId, result))
                error = result.error;
            return false;
        }
        for (Log::DuckDbChunk chunk = result.result.fetchChunk(); !chunk.isNull(); chunk = result.result.fetchChunk()) {
            for (idx_t row = 0; row < chunk.size(); ++row) {
                const int bucket = grid.bucketOfCell(chunk.int64At(0, row));
                bucketRows[size_t(bucket)] += chunk.int64At(1, row);
                for (qsizetype k = 0; k < nameCount; ++k) {
                    const idx_t column = idx_t(2 + 5 * k);
                    if (!chunk.isValid(column, row) || !chunk.isValid(column + 2, row) || !chunk.isValid(column + 3, row))
                        continue;
                    extremes[size_t(bucket) * size_t(nameCount) + size_t(k)].merge(
                        Log::SummaryExtremes {chunk.doubleAt(column, row), chunk.doubleAt(column + 1, row),
                                              chunk.int64At(column + 2, row), chunk.int64At(column + 3, row),
                                              chunk.int64At(column + 4, row)});
                }
            }
            chunk.reset();
            if (isStopping())
                return false;
        }
    }

    // The summaries answer for the other files, cell by cell.
    for (const auto &[file, level] : std::as_const(summarised)) {
        // Only files for which a level was found are in this list, so the summary and its cells
        // are used without a null check.
        Log::MinMaxSummary &summary = *m_summaries.value(file).summary;
        const QList<Log::SummaryCell> &cells = *summary.cells(level);
        const qint64 width = summary.cellWidth(level);
        const QSet<QString> present = m_columnsOfFile.value(file);
        // A null entry marks a signal that the file does not hold. The file's rows still count
        // towards the bucket totals.
        QList<const QList<Log::SummaryExtremes> *> columns;
        for (const QString &name : names)
            columns << (present.contains(name) ? summary.extremes(name, level) : nullptr);
        const qint64 from = floorDiv(grid.baseUs, width);
        // endUs() is the last microsecond of the grid, so one more gives the first cell that is no
        // longer part of it; the loop stops before that index.
        const qint64 to = floorDiv(grid.endUs() + 1, width);
        // The binary search relies on the cells being sorted by index. When the file has no cell
        // at the start, it lands on the next one present.
        auto it = std::lower_bound(cells.cbegin(), cells.cend(), from,
                                   [](const Log::SummaryCell &c, qint64 index) { return c.index < index; });
        for (; it != cells.cend() && it->index < to; ++it) {
            // Cells and extremes are parallel lists: the position in one, not the cell's index,
            // selects the entry in the other.
            const qsizetype i = it - cells.cbegin();
            // Summary cells are numbered from time 0 in steps of width, grid cells from baseUs in
            // steps of cellUs. With width 4, cellUs 8 and baseUs 8, the summary cells 2 and 3
            // start at 8 and 12 and fall in grid cell 0, and cell 4 starts at 16 and falls in grid
            // cell 1.
            const int bucket = grid.bucketOfCell((it->index * width - grid.baseUs) / grid.cellUs);
            bucketRows[size_t(bucket)] += it->rows;
            for (qsizetype k = 0; k < nameCount; ++k) {
                if (columns.at(k))
                    extremes[size_t(bucket) * size_t(nameCount) + size_t(k)].merge(columns.at(k)->at(i));
            }
        }
    }

    rows = QList<QList<BucketRow>>(nameCount);
    totalRows = 0;
    // Going through the buckets in order gives the rows the ascending order that the append
    // functions need, though the cells were gathered in any order. A count of 0 means no value, so
    // no row is made.
    for (int bucket = 0; bucket < grid.buckets; ++bucket) {
        totalRows += bucketRows[size_t(bucket)];
        for (qsizetype k = 0; k < nameCount; ++k) {
            const Log::SummaryExtremes &e = extremes[size_t(bucket) * size_t(nameCount) + size_t(k)];
            if (e.count > 0)
                rows[k] << BucketRow {bucket, e.min, e.max, e.minUs, e.maxUs, e.count};
        }
    }
    forgetCancelledUpTo(requestId);
    return true;
}

// Adds a bucket's extremes to a line, preceded by a NaN point where the line must break. Call it
// with one signal's buckets in ascending order; previousBucket starts at -1 and carries over, with
// lastTimeUs, from call to call.
void ParquetQueryWorker::appendWindowBucket(QList<QPointF> &points, const BucketRow &row, qint64 t0Us, qint64 originUs,
                                            double width, double unit, qint64 gapThresholdUs, qint64 &previousBucket,
                                            qint64 &lastTimeUs)
{
    // Both tests are needed: a signal sampled more slowly than the bucket width skips buckets
    // without having a gap, so the time between the neighbouring extremes must also exceed the
    // threshold. The NaN point goes to the centre of the bucket before this one: for bucket 5 and
    // width 10 that is 45 after t0.
    if (previousBucket >= 0 && previousBucket + 1 < row.bucket && !points.isEmpty()
        && std::min(row.minTimeUs, row.maxTimeUs) - lastTimeUs > gapThresholdUs)
        points << QPointF(((double(row.bucket) - 0.5) * width + double(t0Us - originUs)) / unit, notANumber);
    previousBucket = row.bucket;

    const QPointF pmin(double(row.minTimeUs - originUs) / unit, row.minValue);
    const QPointF pmax(double(row.maxTimeUs - originUs) / unit, row.maxValue);
    // The extremes are added in time order, so that the line does not run backwards. A bucket with
    // a single value gets one point.
    if (row.minTimeUs <= row.maxTimeUs) {
        lastTimeUs = row.maxTimeUs;
        points << pmin;
        if (row.minValue != row.maxValue)
            points << pmax;
    } else {
        lastTimeUs = row.minTimeUs;
        points << pmax << pmin;
    }
}

// Adds one point to each of the two envelope lines, at the centre of the bucket. lower and upper
// get the same x, gap points included, so they stay equally long; doOverview() reads them by a
// common index.
void ParquetQueryWorker::appendOverviewBucket(OverviewEntry &entry, const BucketRow &row, int buckets, qint64 t0Us,
                                              qint64 originUs, qint64 gapThresholdUs, double width, double unit,
                                              qint64 &previousBucket, qint64 &lastTimeUs)
{
    if (previousBucket >= 0 && previousBucket + 1 < row.bucket && !entry.lower.isEmpty()
        && std::min(row.minTimeUs, row.maxTimeUs) - lastTimeUs > gapThresholdUs) {
        const double x = ((double(row.bucket) - 0.5) * width + double(t0Us - originUs)) / unit;
        entry.lower << QPointF(x, notANumber);
        entry.upper << QPointF(x, notANumber);
    }
    previousBucket = row.bucket;
    lastTimeUs = std::max(row.minTimeUs, row.maxTimeUs);
    const double x = ((double(std::min<qint64>(row.bucket, buckets - 1)) + 0.5) * width + double(t0Us - originUs)) / unit;
    entry.lower << QPointF(x, row.minValue);
    entry.upper << QPointF(x, row.maxValue);
}

// Answers a window request with a line and statistics per signal. The work goes from the checks
// through queryBuckets() to appendWindowBucket(), and ends in one windowSucceeded for all names.
void ParquetQueryWorker::doWindow(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints,
                                  qint64 originUs, qint64 unitUs)
{
    if (droppedAsCancelled(requestId))
        return;
    if (!checkNames(requestId, names))
        return;
    if (t1Us <= t0Us || names.isEmpty()) {
        forgetCancelledUpTo(requestId);
        emit windowSucceeded(requestId, {}, emptyWindowStats());
        return;
    }

    // maxPoints sets the number of buckets, not a limit on points: a bucket can add two extremes
    // and a gap point before them.
    const int buckets = std::max(maxPoints, 1);
    QList<QList<BucketRow>> rows;
    qint64 totalRows = 0;
    QString error;
    if (!queryBuckets(requestId, names, t0Us, t1Us, buckets, rows, totalRows, error)) {
        if (!error.isEmpty())
            emit windowFailed(requestId, error);
        return;
    }

    const double unit = double(std::max<qint64>(unitUs, 1));
    const double width = double(t1Us - t0Us) / buckets;
    QVariantMap series;
    QVariantMap perSignal;
    // Starting from the infinities lets any value replace them. A signal without rows keeps both,
    // along with a count of 0.
    double windowMin = std::numeric_limits<double>::infinity();
    double windowMax = -std::numeric_limits<double>::infinity();
    qint64 windowCount = 0;
    for (qsizetype k = 0; k < names.size(); ++k) {
        const QString &name = names.at(k);
        qint64 previousBucket = -1;
        qint64 lastTimeUs = 0;
        const qint64 threshold = gapThresholdFor(name);
        double signalMin = std::numeric_limits<double>::infinity();
        double signalMax = -std::numeric_limits<double>::infinity();
        qint64 signalCount = 0;
        QList<QPointF> points;
        points.reserve(rows.at(k).size() * 2);
        for (const BucketRow &row : rows.at(k)) {
            appendWindowBucket(points, row, t0Us, originUs, width, unit, threshold, previousBucket, lastTimeUs);
            // std::fmin/fmax keep the running value when the row's is NaN.
            signalMin = std::fmin(signalMin, row.minValue);
            signalMax = std::fmax(signalMax, row.maxValue);
            signalCount += row.count;
        }
        windowMin = std::fmin(windowMin, signalMin);
        windowMax = std::fmax(windowMax, signalMax);
        windowCount += signalCount;
        series.insert(name, QVariant::fromValue(points));
        perSignal.insert(name, LogAnalysis::signalStatsMap(signalCount, signalMin, signalMax));
    }
    emit windowSucceeded(requestId, series,
                         LogAnalysis::windowStatsMap(windowCount, totalRows, perSignal, windowMin, windowMax));
}

// Draws the envelopes from the Parquet footers alone, one point per row group at the middle of its
// time span, without reading values. Names with a column chunk that lacks statistics are added to
// fallback; their entries may be incomplete and must not be used.
bool ParquetQueryWorker::queryStatisticsEnvelopes(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us,
                                                  qint64 originUs, double unit, QList<OverviewEntry> &entries,
                                                  QStringList &fallback, QString &error)
{
    const QString tz = m_timeColumnHasTimeZone ? QStringLiteral("::TIMESTAMPTZ") : QStringLiteral("::TIMESTAMP");
    const QString time = sqlLiteral(m_timeColumn);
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
    // parquet_metadata gives one row per column chunk. Grouping by file and row group turns these
    // into one row per row group, where each max(CASE ...) picks the value of the single matching
    // column.
    const QString inner = QStringLiteral("SELECT %1 FROM parquet_metadata(%2) WHERE path_in_schema IN (%3) "
                                         "GROUP BY file_name, row_group_id")
                              .arg(select.join(QStringLiteral(", ")), sqlFileList(m_files), paths.join(QStringLiteral(", ")));
    // A row group that only overlaps the range counts whole, so its extremes may lie outside the
    // range. The order by start time is what the gap check below builds on.
    const QString sql = QStringLiteral("SELECT * FROM (%1) WHERE t1 >= %2 AND t0 <= %3 ORDER BY t0").arg(inner, QString::number(t0Us), QString::number(t1Us));

    QueryResult result;
    if (!runQuery(sql, requestId, result, true)) {
        if (!failedSilently(requestId, result))
            error = result.error;
        return false;
    }

    entries = QList<OverviewEntry>(names.size());
    QList<qint64> thresholds;
    for (const QString &name : names)
        thresholds << gapThresholdFor(name);
    // Kept per signal, as a signal can be missing from some row groups; unset until its first
    // point, so no gap is drawn before it.
    QList<std::optional<qint64>> lastEnd(names.size());
    QList<bool> withoutStatistics(names.size(), false);
    for (Log::DuckDbChunk chunk = result.result.fetchChunk(); !chunk.isNull(); chunk = result.result.fetchChunk()) {
        for (idx_t row = 0; row < chunk.size(); ++row) {
            if (!chunk.isValid(0, row) || !chunk.isValid(1, row))
                continue;
            const qint64 t0 = chunk.int64At(0, row);
            const qint64 t1 = chunk.int64At(1, row);
            for (qsizetype j = 0; j < names.size(); ++j) {
                const idx_t lo = idx_t(2 + 3 * j);
                // Must come before the check of the extremes: a chunk without statistics has NULL
                // extremes and would be skipped unnoticed.
                if (chunk.isValid(lo + 2, row) && chunk.doubleAt(lo + 2, row) != 0.0)
                    withoutStatistics[j] = true;
                if (!chunk.isValid(lo, row) || !chunk.isValid(lo + 1, row))
                    continue;
                OverviewEntry &entry = entries[j];
                if (lastEnd.at(j) && t0 - *lastEnd.at(j) > thresholds.at(j)) {
                    // The break goes halfway between the row groups: one that ends at 100 and a
                    // next that starts at 300, with a threshold of 50, give a NaN point at 200.
                    const qint64 middle = *lastEnd.at(j) + (t0 - *lastEnd.at(j)) / 2;
                    const double x = double(middle - originUs) / unit;
                    entry.lower << QPointF(x, notANumber);
                    entry.upper << QPointF(x, notANumber);
                }
                const double x = double((t0 + t1) / 2 - originUs) / unit;
                entry.lower << QPointF(x, chunk.doubleAt(lo, row));
                entry.upper << QPointF(x, chunk.doubleAt(lo + 1, row));
                lastEnd[j] = t1;
            }
        }
        chunk.reset();
        if (isStopping())
            return false;
    }
    for (qsizetype j = 0; j < names.size(); ++j) {
        if (withoutStatistics.at(j))
            fallback << names.at(j);
    }
    return true;
}

// Answers an overview request from the cache, filling in first what is missing. Each missing
// signal goes to the footer statistics or to the buckets; the result is then put together from the
// cache alone, for old and new entries alike.
void ParquetQueryWorker::doOverview(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints,
                                    qint64 originUs, qint64 unitUs)
{
    if (droppedAsCancelled(requestId))
        return;
    if (!checkNames(requestId, names))
        return;
    if (names.isEmpty()) {
        forgetCancelledUpTo(requestId);
        emit windowSucceeded(requestId, {}, emptyWindowStats());
        return;
    }

    const int buckets = std::max(maxPoints, 1);
    const double unit = double(std::max<qint64>(unitUs, 1));
    // The origin and unit of the axis are not part of the key, so a request that changes only
    // these is served from the cache.
    const auto keyOf = [&](const QString &name) { return overviewCacheKey(name, t0Us, t1Us, buckets); };
    // Entries are built and cached in microseconds after t0Us and put on the requested axis below.
    const double cachedUnit = 1.0;

    QStringList bucketNames;
    QStringList statisticsNames;
    for (const QString &name : names) {
        // Also drops repeated names, so that each signal is queried once.
        if (m_overviewCache.contains(keyOf(name)) || bucketNames.contains(name) || statisticsNames.contains(name))
            continue;
        // Footers are used once the row groups number at least half the buckets: with 1000
        // buckets, 499 row groups still go to the buckets and 500 to the statistics. Fewer would
        // draw too coarse an envelope.
        if (rowGroupCountInRange(name, t0Us, t1Us) * 2 < buckets)
            bucketNames << name;
        else
            statisticsNames << name;
    }

    if (!statisticsNames.isEmpty()) {
        QList<OverviewEntry> entries;
        QStringList fallback;
        QString error;
        if (!queryStatisticsEnvelopes(requestId, statisticsNames, t0Us, t1Us, t0Us, cachedUnit, entries, fallback, error)) {
            if (!error.isEmpty())
                emit windowFailed(requestId, error);
            return;
        }
        for (qsizetype j = 0; j < statisticsNames.size(); ++j) {
            if (!fallback.contains(statisticsNames.at(j)))
                m_overviewCache.insert(keyOf(statisticsNames.at(j)), entries.at(j));
        }
        // Has to happen before the bucket query below, which then covers these names too.
        bucketNames << fallback;
    }

    // An empty range would give buckets of no width. Its names get no cache entry here and are
    // left out of the answer.
    if (!bucketNames.isEmpty() && t0Us < t1Us) {
        QList<QList<BucketRow>> rows;
        qint64 totalRows = 0;
        QString error;
        if (!queryBuckets(requestId, bucketNames, t0Us, t1Us, buckets, rows, totalRows, error)) {
            if (!error.isEmpty())
                emit windowFailed(requestId, error);
            return;
        }
        const double width = double(t1Us - t0Us) / buckets;
        for (qsizetype k = 0; k < bucketNames.size(); ++k) {
            qint64 previousBucket = -1;
            qint64 lastTimeUs = 0;
            const qint64 threshold = gapThresholdFor(bucketNames.at(k));
            OverviewEntry entry;
            for (const BucketRow &row : rows.at(k))
                appendOverviewBucket(entry, row, buckets, t0Us, t0Us, threshold, width, cachedUnit, previousBucket,
                                     lastTimeUs);
            // Stored even when the signal has no rows, so that the same request does not query it
            // again.
            m_overviewCache.insert(keyOf(bucketNames.at(k)), entry);
        }
    }

    QVariantMap series;
    QVariantMap perSignal;
    double overallMin = std::numeric_limits<double>::infinity();
    double overallMax = -std::numeric_limits<double>::infinity();
    for (const QString &name : names) {
        const auto cached = m_overviewCache.constFind(keyOf(name));
        if (cached == m_overviewCache.cend())
            continue;
        double signalMin = std::numeric_limits<double>::infinity();
        double signalMax = -std::numeric_limits<double>::infinity();
        qint64 count = 0;
        for (qsizetype i = 0; i < cached->lower.size(); ++i) {
            if (std::isnan(cached->lower.at(i).y()))
                continue;
            signalMin = std::fmin(signalMin, cached->lower.at(i).y());
            signalMax = std::fmax(signalMax, cached->upper.at(i).y());
            // Counts envelope points, not the samples behind them; gap points are passed over
            // above.
            ++count;
        }
        overallMin = std::fmin(overallMin, signalMin);
        overallMax = std::fmax(overallMax, signalMax);
        const double shift = double(t0Us - originUs);
        // Takes the list by value, so the cached points stay as they are. A point 500 after t0Us =
        // 2000, with originUs = 1000 and unitUs = 1000, moves to (500 + 1000) / 1000 = 1.5.
        const auto onAxis = [shift, unit](QList<QPointF> points) {
            for (QPointF &point : points)
                point.setX((point.x() + shift) / unit);
            return points;
        };
        series.insert(name, QVariantMap {{QStringLiteral("lower"), QVariant::fromValue(onAxis(cached->lower))},
                                         {QStringLiteral("upper"), QVariant::fromValue(onAxis(cached->upper))}});
        perSignal.insert(name, LogAnalysis::signalStatsMap(count, signalMin, signalMax));
    }
    // Not a count of values in the range: it is the row total of the whole source times the number
    // of names, or 0 when nothing was drawn and the minimum is still infinite.
    const qint64 count = std::isfinite(overallMin) ? m_metadata.totalRows * names.size() : 0;
    forgetCancelledUpTo(requestId);
    emit windowSucceeded(requestId, series,
                         LogAnalysis::windowStatsMap(count, m_metadata.totalRows, perSignal, overallMin, overallMax));
}
