// The bucket queries of a window: uniform buckets from the rows, or buckets laid on cells from the
// files' summaries and, for files without one, from their rows grouped by cell.

#include "parquetbuckets.h"

#include "log/minmaxsummary.h"
#include "parquetconnection.h"
#include "parquetfileset.h"
#include "parquetsummaries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using Log::sqlIdentifier;

ParquetBucketQuery::ParquetBucketQuery(ParquetConnection &connection, const ParquetFileSet &set, ParquetSummaries &summaries)
    : m_connection(connection)
    , m_set(set)
    , m_summaries(summaries)
{
}

bool ParquetBucketQuery::query(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us, int buckets,
                               QList<QList<BucketRow>> &rows, qint64 &totalRows, QString &error)
{
    const BucketGrid window = grid(t0Us, t1Us, buckets);
    if (window.onCells())
        return queryOnCells(requestId, names, window, rows, totalRows, error);
    return queryUniform(requestId, names, window, rows, totalRows, error);
}

QString ParquetBucketQuery::bucketSql(const BucketGrid &grid) const
{
    // A row exactly at t1 belongs to the last bucket, which is closed at its end.
    const double width = double(grid.t1Us - grid.t0Us) / grid.buckets;
    return QStringLiteral("least(floor((%1 - %2) / %3)::BIGINT, %4)")
        .arg(m_set.timeUsSql(), QString::number(grid.t0Us), QString::number(width, 'f', 6), QString::number(grid.buckets - 1));
}

bool ParquetBucketQuery::queryUniform(quint64 requestId, const QStringList &names, const BucketGrid &grid,
                                      QList<QList<BucketRow>> &rows, qint64 &totalRows, QString &error)
{
    const std::optional<double> width = exactBucketWidth(grid);
    if (width && m_set.rowsInRange(grid.t0Us, grid.t1Us) * (names.size() + 1) <= mostValuesReadRowByRow)
        return queryUniformFromRows(requestId, names, grid, *width, rows, totalRows, error);

    const QString time = m_set.timeUsSql();
    QStringList select {bucketSql(grid) + QStringLiteral(" AS b"), QStringLiteral("count(*) AS n")};
    for (const QString &name : names) {
        // NaN sorts above every number in DuckDB: as a missing value it can be neither an extreme nor counted.
        const QString value = ParquetFileSet::nullIfNaN(sqlIdentifier(name));
        select << QStringLiteral("min(%1)::DOUBLE").arg(value) << QStringLiteral("max(%1)::DOUBLE").arg(value)
               << QStringLiteral("earliest_arg_min(%1, %2)").arg(time, value)
               << QStringLiteral("earliest_arg_max(%1, %2)").arg(time, value) << QStringLiteral("count(%1)").arg(value);
    }
    // Grouped and ordered by position: a signal column named "b" would otherwise be grouped on.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 BETWEEN %4 AND %5 GROUP BY 1 ORDER BY 1")
                            .arg(select.join(QStringLiteral(", ")), ParquetFileSet::parquetSource(m_set.files, false),
                                 sqlIdentifier(m_set.timeColumn), m_set.timestampLiteral(grid.t0Us),
                                 m_set.timestampLiteral(grid.t1Us));
    QueryResult result;
    if (!m_connection.run(sql, requestId, result, true)) {
        if (!m_connection.failedSilently(requestId, result))
            error = result.error;
        return false;
    }

    rows = QList<QList<BucketRow>>(names.size());
    totalRows = 0;
    for (Log::DuckDbChunk chunk = result.result.fetchChunk(); !chunk.isNull(); chunk = result.result.fetchChunk()) {
        for (idx_t row = 0; row < chunk.size(); ++row) {
            const qint64 bucket = chunk.int64At(0, row);
            if (chunk.isValid(1, row))
                totalRows += chunk.int64At(1, row);
            for (qsizetype k = 0; k < names.size(); ++k) {
                const idx_t column = idx_t(2 + 5 * k);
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
        if (m_connection.isStopping())
            return false;
    }
    m_connection.forgetCancelledUpTo(requestId);
    return true;
}


namespace {

qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

__int128 floorDiv(__int128 value, __int128 divisor)
{
    const __int128 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

} // namespace

int BucketGrid::bucketOfCell(qint64 cell) const
{
    // With D = t1 - t0 and N buckets, the inner edge j lies at the multiple of cellUs nearest to
    // t0 + j D / N (halves rounded up): k_j = floor((2 N (t0 - base) + 2 j D + N cellUs) / (2 N cellUs))
    // cells after base. The cell belongs to the last bucket whose edge does not lie after it, the
    // largest j with k_j <= cell, that is with 2 j D < N (2 cellUs (cell + 1) - 2 (t0 - base) - cellUs).
    const __int128 n = buckets;
    const __int128 span = __int128(t1Us) - t0Us;
    const __int128 bound = n * (2 * __int128(cellUs) * (cell + 1) - 2 * (__int128(t0Us) - baseUs) - cellUs);
    const __int128 bucket = floorDiv(bound - 1, 2 * span);
    return int(std::clamp<__int128>(bucket, 0, buckets - 1));
}

BucketGrid ParquetBucketQuery::grid(qint64 t0Us, qint64 t1Us, int buckets) const
{
    const qint64 finestCellUs = m_summaries.finestCellUs();
    BucketGrid grid {t0Us, t1Us, std::max(buckets, 1), 0, 0};
    // Far from the ends of the 64-bit range, so that no cell edge near the window overflows.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 4;
    if (finestCellUs <= 0 || grid.buckets > mostBucketsOnCells || t1Us <= t0Us || t0Us < -limit || t1Us > limit)
        return grid;
    const qint64 span = t1Us - t0Us;
    // A cell of at most a quarter bucket keeps every bucket within a quarter of its width.
    const qint64 quarter = span / (4 * qint64(grid.buckets));
    if (quarter < finestCellUs)
        return grid;
    qint64 cell = finestCellUs;
    while (cell <= quarter / 2)
        cell <<= 1;
    grid.cellUs = cell;
    grid.baseUs = floorDiv(t0Us, cell) * cell;
    return grid;
}

bool ParquetBucketQuery::queryOnCells(quint64 requestId, const QStringList &names, const BucketGrid &grid,
                                      QList<QList<BucketRow>> &rows, qint64 &totalRows, QString &error)
{
    // Per bucket: its rows and, per name, its extremes, gathered from cells in any order.
    const qsizetype nameCount = names.size();
    std::vector<qint64> bucketRows(size_t(grid.buckets), 0);
    std::vector<Log::SummaryExtremes> extremes(size_t(grid.buckets) * size_t(std::max<qsizetype>(nameCount, 1)));

    // Files whose summary can answer, and the level of it to use.
    QStringList rawFiles;
    QList<std::pair<QString, int>> summarised;
    for (const QString &file : std::as_const(m_set.files)) {
        const int level = m_summaries.levelFor(file, m_set.columnsOfFile.value(file), names, grid.cellUs);
        if (level < 0)
            rawFiles << file;
        else
            summarised << std::make_pair(file, level);
    }
    // The rows of the files without a summary are read, over the same whole cells.
    if (!rawFiles.isEmpty()) {
        // A name that none of these files holds is no column of their union.
        QSet<QString> present;
        const bool allFiles = rawFiles.size() == m_set.files.size();
        for (const QString &file : std::as_const(rawFiles))
            present.unite(m_set.columnsOfFile.value(file));
        const QString time = m_set.timeUsSql();
        QStringList select {QStringLiteral("(%1 - %2) // %3 AS c").arg(time, QString::number(grid.baseUs), QString::number(grid.cellUs)),
                            QStringLiteral("count(*) AS n")};
        for (const QString &name : names) {
            const QString value = allFiles || present.contains(name) ? ParquetFileSet::nullIfNaN(sqlIdentifier(name)) : QStringLiteral("NULL::DOUBLE");
            select << QStringLiteral("min(%1)::DOUBLE").arg(value) << QStringLiteral("max(%1)::DOUBLE").arg(value)
                   << QStringLiteral("earliest_arg_min(%1, %2)").arg(time, value)
                   << QStringLiteral("earliest_arg_max(%1, %2)").arg(time, value) << QStringLiteral("count(%1)").arg(value);
        }
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 BETWEEN %4 AND %5 GROUP BY 1")
                                .arg(select.join(QStringLiteral(", ")), ParquetFileSet::parquetSource(rawFiles, false), sqlIdentifier(m_set.timeColumn),
                                     m_set.timestampLiteral(grid.baseUs), m_set.timestampLiteral(grid.endUs()));
        QueryResult result;
        if (!m_connection.run(sql, requestId, result, true)) {
            if (!m_connection.failedSilently(requestId, result))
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
            if (m_connection.isStopping())
                return false;
        }
    }

    // The summaries answer for the other files, cell by cell.
    for (const auto &[file, level] : std::as_const(summarised)) {
        Log::MinMaxSummary &summary = m_summaries.summaryOf(file);
        const QList<Log::SummaryCell> &cells = *summary.cells(level);
        const qint64 width = summary.cellWidth(level);
        const QSet<QString> present = m_set.columnsOfFile.value(file);
        QList<const QList<Log::SummaryExtremes> *> columns;
        for (const QString &name : names)
            columns << (present.contains(name) ? summary.extremes(name, level) : nullptr);
        const qint64 from = floorDiv(grid.baseUs, width);
        const qint64 to = floorDiv(grid.endUs() + 1, width);
        auto it = std::lower_bound(cells.cbegin(), cells.cend(), from,
                                   [](const Log::SummaryCell &c, qint64 index) { return c.index < index; });
        for (; it != cells.cend() && it->index < to; ++it) {
            const qsizetype i = it - cells.cbegin();
            const int bucket = grid.bucketOfCell((it->index * width - grid.baseUs) / grid.cellUs);
            bucketRows[size_t(bucket)] += it->rows;
            for (qsizetype k = 0; k < nameCount; ++k) {
                if (columns.at(k))
                    extremes[size_t(bucket) * size_t(nameCount) + size_t(k)].merge(columns.at(k)->at(i));
            }
        }
    }

    collect(grid, names, bucketRows, extremes, rows, totalRows);
    m_connection.forgetCancelledUpTo(requestId);
    return true;
}

void ParquetBucketQuery::collect(const BucketGrid &grid, const QStringList &names, const std::vector<qint64> &bucketRows,
                                 const std::vector<Log::SummaryExtremes> &extremes, QList<QList<BucketRow>> &rows,
                                 qint64 &totalRows)
{
    const qsizetype nameCount = names.size();
    rows = QList<QList<BucketRow>>(nameCount);
    totalRows = 0;
    for (int bucket = 0; bucket < grid.buckets; ++bucket) {
        totalRows += bucketRows[size_t(bucket)];
        for (qsizetype k = 0; k < nameCount; ++k) {
            const Log::SummaryExtremes &e = extremes[size_t(bucket) * size_t(nameCount) + size_t(k)];
            if (e.count > 0)
                rows[k] << BucketRow {bucket, e.min, e.max, e.minUs, e.maxUs, e.count};
        }
    }
}

bool ParquetBucketQuery::RowSlice::covers(qint64 t0Us, qint64 t1Us, const QStringList &names) const
{
    return fromUs <= t0Us && t1Us <= toUs
        && std::all_of(names.cbegin(), names.cend(), [this](const QString &name) { return values.contains(name); });
}

std::optional<double> ParquetBucketQuery::exactBucketWidth(const BucketGrid &grid) const
{
    // The grouped statement divides by the width written with six decimals, which DuckDB reads as
    // a decimal and turns into a double: exactly the double nearest to that text as long as the
    // text's digits fit a double's mantissa. Times finer than microseconds compare otherwise in
    // the statement than their microseconds here.
    const double width = QString::number(double(grid.t1Us - grid.t0Us) / grid.buckets, 'f', 6).toDouble();
    if (m_set.timeColumnInNanoseconds || !(width > 0.0) || width * 1e6 >= 9007199254740992.0)
        return std::nullopt;
    return width;
}

bool ParquetBucketQuery::loadSlice(quint64 requestId, const QStringList &names, qint64 fromUs, qint64 toUs,
                                   QString &error)
{
    m_slice = RowSlice();
    QStringList select {m_set.timeUsSql()};
    for (const QString &name : names)
        select << ParquetFileSet::nullIfNaN(sqlIdentifier(name));
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 BETWEEN %4 AND %5")
                            .arg(select.join(QStringLiteral(", ")), ParquetFileSet::parquetSource(m_set.files, false),
                                 sqlIdentifier(m_set.timeColumn), m_set.timestampLiteral(fromUs),
                                 m_set.timestampLiteral(toUs));
    QueryResult result;
    if (!m_connection.run(sql, requestId, result, true, ParquetConnection::Lane::Narrow)) {
        if (!m_connection.failedSilently(requestId, result))
            error = result.error;
        return false;
    }
    RowSlice slice;
    slice.fromUs = fromUs;
    slice.toUs = toUs;
    const idx_t rowCount = result.result.rowCount();
    slice.times.reserve(rowCount);
    std::vector<std::vector<double>> columns(size_t(names.size()));
    for (std::vector<double> &column : columns)
        column.reserve(rowCount);
    constexpr double noValue = std::numeric_limits<double>::quiet_NaN();
    for (Log::DuckDbChunk chunk = result.result.fetchChunk(); !chunk.isNull(); chunk = result.result.fetchChunk()) {
        for (idx_t row = 0; row < chunk.size(); ++row) {
            slice.times.push_back(chunk.int64At(0, row));
            for (size_t k = 0; k < columns.size(); ++k)
                columns[k].push_back(chunk.isValid(idx_t(1 + k), row) ? chunk.doubleAt(idx_t(1 + k), row) : noValue);
        }
        chunk.reset();
        if (m_connection.isStopping())
            return false;
    }
    for (qsizetype k = 0; k < names.size(); ++k)
        slice.values.insert(names.at(k), std::move(columns[size_t(k)]));
    m_slice = std::move(slice);
    return true;
}

bool ParquetBucketQuery::queryUniformFromRows(quint64 requestId, const QStringList &names, const BucketGrid &grid,
                                             double width, QList<QList<BucketRow>> &rows, qint64 &totalRows,
                                             QString &error)
{
    if (!m_slice.covers(grid.t0Us, grid.t1Us, names)) {
        // Whole row groups, so that the next window around the same place is answered from memory.
        qint64 fromUs = grid.t0Us;
        qint64 toUs = grid.t1Us;
        for (const RowGroupSpan &span : m_set.rowGroupSpans) {
            if (span.t1Us >= grid.t0Us && span.t0Us <= grid.t1Us) {
                fromUs = std::min(fromUs, span.t0Us);
                toUs = std::max(toUs, span.t1Us);
            }
        }
        if (!loadSlice(requestId, names, fromUs, toUs, error))
            return false;
    }

    // The bucket and the values of the grouped statement, merged by the rules of its aggregates:
    // smallest and largest value, the earliest time of equal ones, values counted.
    const qsizetype nameCount = names.size();
    QList<const std::vector<double> *> columns;
    for (const QString &name : names)
        columns << &*m_slice.values.constFind(name);
    std::vector<qint64> bucketRows(size_t(grid.buckets), 0);
    std::vector<Log::SummaryExtremes> extremes(size_t(grid.buckets) * size_t(std::max<qsizetype>(nameCount, 1)));
    const double lastBucket = grid.buckets - 1;
    for (size_t row = 0; row < m_slice.times.size(); ++row) {
        const qint64 timeUs = m_slice.times[row];
        if (timeUs < grid.t0Us || timeUs > grid.t1Us)
            continue;
        const size_t bucket = size_t(std::min(std::floor(double(timeUs - grid.t0Us) / width), lastBucket));
        ++bucketRows[bucket];
        for (qsizetype k = 0; k < nameCount; ++k) {
            const double value = (*columns.at(k))[row];
            if (!std::isnan(value))
                extremes[bucket * size_t(nameCount) + size_t(k)].merge(Log::SummaryExtremes {value, value, timeUs, timeUs, 1});
        }
    }
    collect(grid, names, bucketRows, extremes, rows, totalRows);
    // A slice larger than kept is read again next time rather than held.
    if (qint64(m_slice.times.size()) * (m_slice.values.size() + 1) > mostValuesKept)
        m_slice = RowSlice();
    m_connection.forgetCancelledUpTo(requestId);
    return true;
}
