#pragma once

#include "log/minmaxsummary.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class ParquetConnection;
class ParquetSummaries;
struct ParquetFileSet;

// One time bucket of one signal: its smallest and largest value (NaN counts as no value), the
// earliest time of each among equal values, and its number of values.
struct BucketRow
{
    qint64 bucket = 0;
    double minValue = 0.0;
    double maxValue = 0.0;
    qint64 minTimeUs = 0;
    qint64 maxTimeUs = 0;
    qint64 count = 0;
};

// The buckets of a window request. Uniform (cellUs 0): each (t1 - t0) / buckets wide. On cells: the
// bucket edges are moved to multiples of cellUs, a power of two of at most a quarter bucket, so
// that each bucket is made of whole cells of that width and the summaries of the files can answer
// for them: the inner edges to the multiple nearest to where they were, the window's ends out to
// the ends of the cells that hold t0 and t1.
struct BucketGrid
{
    qint64 t0Us = 0;
    qint64 t1Us = 0;
    int buckets = 1;
    qint64 cellUs = 0;
    /// Start of the cell that holds t0Us.
    qint64 baseUs = 0;

    bool onCells() const { return cellUs > 0; }
    /// The last microsecond of the cell that holds t1Us.
    qint64 endUs() const { return baseUs + ((t1Us - baseUs) / cellUs + 1) * cellUs - 1; }
    /// The bucket made of the cell, from 0 to buckets - 1.
    int bucketOfCell(qint64 cell) const;
};

// The extremes per bucket of a window over the signals of an opened Parquet set, from the rows or
// from the files' min/max summaries, with the same answer either way. Windows whose quarter bucket
// holds a summary cell are laid on cells; narrower ones keep uniform buckets and read rows. A few
// row groups' worth of rows are read in the connection's narrow lane, whole row groups at a time,
// kept in memory and put in their buckets here, so that zooming and panning around one place reads
// them once; larger reads are grouped by bucket inside DuckDB.
class ParquetBucketQuery
{
public:
    ParquetBucketQuery(ParquetConnection &connection, const ParquetFileSet &set, ParquetSummaries &summaries);

    /// The buckets of each name (rows[k] for names[k], ascending, only buckets with values) and the
    /// number of rows in the window; false when the statement failed (error filled) or the request
    /// ended silently (error empty).
    bool query(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us, int buckets,
               QList<QList<BucketRow>> &rows, qint64 &totalRows, QString &error);
    /// The grid a window of that many buckets is answered on.
    BucketGrid grid(qint64 t0Us, qint64 t1Us, int buckets) const;

    /// The most buckets for which a window is laid on cells.
    static constexpr int mostBucketsOnCells = 16384;
    /// Forgets the rows kept in memory (the set changes).
    void clear() { m_slice = RowSlice(); }

    /// The most values (rows of the row groups in the window times the names and the time) that a
    /// window reads row by row; larger reads are grouped inside DuckDB.
    static constexpr qint64 mostValuesReadRowByRow = qint64(1) << 23;
    /// The most values kept in memory after a window was answered from them.
    static constexpr qint64 mostValuesKept = qint64(1) << 22;

private:
    bool queryUniform(quint64 requestId, const QStringList &names, const BucketGrid &grid,
                      QList<QList<BucketRow>> &rows, qint64 &totalRows, QString &error);
    bool queryOnCells(quint64 requestId, const QStringList &names, const BucketGrid &grid,
                      QList<QList<BucketRow>> &rows, qint64 &totalRows, QString &error);
    // Every row of the set whose time lies in [fromUs, toUs]: its time and the values of some
    // columns (NaN for no value), in the order read.
    struct RowSlice
    {
        qint64 fromUs = 0;
        qint64 toUs = -1;
        std::vector<qint64> times;
        QHash<QString, std::vector<double>> values;

        bool covers(qint64 t0Us, qint64 t1Us, const QStringList &names) const;
    };

    /// The bucket width exactly as the grouped statement divides by it, or nothing when the rows
    /// cannot be put in the same buckets here.
    std::optional<double> exactBucketWidth(const BucketGrid &grid) const;
    bool loadSlice(quint64 requestId, const QStringList &names, qint64 fromUs, qint64 toUs, QString &error);
    bool queryUniformFromRows(quint64 requestId, const QStringList &names, const BucketGrid &grid, double width,
                              QList<QList<BucketRow>> &rows, qint64 &totalRows, QString &error);
    /// The buckets with values of each name, in ascending order, and the rows of all buckets.
    static void collect(const BucketGrid &grid, const QStringList &names, const std::vector<qint64> &bucketRows,
                        const std::vector<Log::SummaryExtremes> &extremes, QList<QList<BucketRow>> &rows,
                        qint64 &totalRows);
    /// The uniform bucket of the time column, from 0 to buckets - 1.
    QString bucketSql(const BucketGrid &grid) const;

    ParquetConnection &m_connection;
    const ParquetFileSet &m_set;
    ParquetSummaries &m_summaries;
    RowSlice m_slice;
};
