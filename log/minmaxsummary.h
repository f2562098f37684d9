#pragma once

#include "log/duckdbhandles.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Log {

/// The rows of an archive file whose time falls in [index x width, (index + 1) x width) of one
/// level of its summary.
struct SummaryCell
{
    qint64 index = 0;
    qint64 rows = 0;
    qint64 firstUs = 0;
    qint64 lastUs = 0;
};

/// The smallest and largest value of one column in one cell, with the time of each; NaN counts as
/// no value, and of equal extremes the earliest time is kept. With count 0 the other fields mean nothing.
struct SummaryExtremes
{
    double min = 0.0;
    double max = 0.0;
    qint64 minUs = 0;
    qint64 maxUs = 0;
    qint64 count = 0;

    void merge(const SummaryExtremes &other)
    {
        if (other.count == 0)
            return;
        if (count == 0) {
            *this = other;
            return;
        }
        if (other.min < min || (other.min == min && other.minUs < minUs)) {
            min = other.min;
            minUs = other.minUs;
        }
        if (other.max > max || (other.max == max && other.maxUs < maxUs)) {
            max = other.max;
            maxUs = other.maxUs;
        }
        count += other.count;
    }
};

/// What tells one archive file from any rewritten one: its size and a checksum of its Parquet
/// footer (row counts, statistics and offsets of every column chunk; of the last 64 KiB when the file
/// has no footer). A copy of the file keeps it.
struct SummaryStamp
{
    qint64 size = -1;
    quint32 tailCrc = 0;

    static std::optional<SummaryStamp> of(const QString &path);
    bool operator==(const SummaryStamp &other) const
    {
        return size == other.size && tailCrc == other.tailCrc;
    }
    bool operator!=(const SummaryStamp &other) const { return !(*this == other); }
};

/// Per-cell row counts and per-column extremes of one archive file at a few resolutions, kept in a
/// sidecar file beside it, so that a window over many rows is answered without reading them. Level
/// 0 cells are cellUs wide (a power of two, about 128 rows at the file's mean rate), every further
/// level four times as wide; cells start at multiples of their width since the epoch and only
/// cells that hold rows are kept.
///
/// A sidecar read from disk is checked piece by piece: its header when opened, the cells and each
/// column when first used; a piece whose checksum or content does not hold is refused, never used.
class MinMaxSummary
{
public:
    /// Runs one statement; false with the error text filled on failure.
    using QueryRunner = std::function<bool(const QString &sql, DuckDbResult &result, QString &error)>;

    static constexpr qint64 rowsPerCell = 128;
    static constexpr int levelShift = 2;
    /// Files with fewer rows are read directly: a window over all of them is cheap.
    static constexpr qint64 smallestSummarisedRows = qint64(1) << 19;

    /// parquetPath + ".minmax".
    static QString sidecarPath(const QString &parquetPath);
    /// Where the summary of a file that is not the program's own is kept: in the program's cache
    /// folder, named after the file's name and identity (its stamp), never beside the file.
    static QString cachedPath(const QString &parquetPath, const SummaryStamp &stamp);
    static bool isWorthwhile(qint64 rows) { return rows >= smallestSummarisedRows; }
    /// The level-0 cell width for a file of rows over spanUs: the smallest power of two of
    /// microseconds that holds rowsPerCell rows at the mean rate (1 when there is no rate).
    static qint64 cellWidthFor(qint64 rows, qint64 spanUs);

    /// Summarises the rows of fromSql (a table expression over the rows of one file) by timeUsSql
    /// (their time in microseconds, from the file's column timeColumn), for each of columns read as
    /// DOUBLE. run must know the aggregates earliest_arg_min and earliest_arg_max.
    static std::optional<MinMaxSummary> build(const QueryRunner &run, const QString &fromSql, const QString &timeColumn,
                                              const QString &timeUsSql, const QStringList &columns, qint64 cellUs,
                                              QString &error);
    /// Writes the whole summary, whole or not at all, for the file that stamp describes.
    bool write(const QString &path, const SummaryStamp &stamp, QString *error = nullptr) const;
    /// Reads and checks the header of a sidecar; cells and columns are read when first asked for.
    static std::optional<MinMaxSummary> open(const QString &path, QString *why = nullptr);

    const SummaryStamp &stamp() const { return m_stamp; }
    const QString &timeColumn() const { return m_timeColumn; }
    const QStringList &columns() const { return m_columns; }
    bool hasColumn(const QString &column) const { return m_columnIndex.contains(column); }
    qint64 cellUs() const { return m_cellUs; }
    int levelCount() const { return int(m_levelSizes.size()); }
    qint64 cellWidth(int level) const { return m_cellUs << (levelShift * level); }

    /// The cells of a level in ascending order, or nullptr when they cannot be read intact.
    const QList<SummaryCell> *cells(int level);
    /// The extremes of a column, one per cell of the level in the same order, or nullptr when
    /// they cannot be read intact or the summary has no such column.
    const QList<SummaryExtremes> *extremes(const QString &column, int level);

private:
    struct Section
    {
        qint64 offset = 0;
        qint64 length = 0;
        quint32 crc = 0;
    };

    void addCoarserLevels();
    bool loadCells();
    bool loadColumn(int column);

    QString m_path;
    SummaryStamp m_stamp;
    QString m_timeColumn;
    QStringList m_columns;
    QHash<QString, int> m_columnIndex;
    qint64 m_cellUs = 1;
    QList<qint64> m_levelSizes;
    /// Where each piece stands in the file: the cells first, then one per column.
    QList<Section> m_sections;
    bool m_cellsLoaded = false;
    QList<QList<SummaryCell>> m_cells;
    QList<bool> m_columnLoaded;
    QList<QList<QList<SummaryExtremes>>> m_extremes;
};

} // namespace Log
