#pragma once

#include "log/minmaxsummary.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class ParquetConnection;
struct ParquetFileSet;

// The min/max summaries of the files of an opened Parquet set: read and checked at open (beside the
// file, where the program's own archives carry theirs, or else in the cache), built when missing,
// stale or damaged (and stored in the cache, or kept in memory when that fails), and handed to the
// window queries only whole and intact.
class ParquetSummaries
{
public:
    /// Forgets every summary.
    void clear();
    /// Reads the headers of the sidecars of the set's files that are large enough to be summarised;
    /// those missing, stale or damaged are marked to be built.
    void read(const ParquetFileSet &set);
    /// Forgets the summary of a file that left the set.
    void forget(const QString &file) { m_summaries.remove(file); }
    /// Whether a file of the set still waits for its summary to be built.
    bool anyWanted() const;
    /// Builds the summary of the next file that wants one and writes it to the cache; false when
    /// none was left to build. failure: DuckDB's error when the file could not be read.
    bool buildNext(ParquetConnection &connection, const ParquetFileSet &set, QString &failure);
    /// The level of the file's summary that answers for cells of cellUs, with the cells and the
    /// extremes of the names that the file holds read and checked; -1 when the file is to be read
    /// row by row (no usable summary, or a piece of it found damaged, which is then set aside to be
    /// built again).
    int levelFor(const QString &file, const QSet<QString> &present, const QStringList &names, qint64 cellUs);
    /// The file's summary; only valid after levelFor() gave a level for it.
    Log::MinMaxSummary &summaryOf(const QString &file) { return *m_summaries[file].summary; }
    /// The narrowest level-0 cell of the summarised files; 0 when no file is large enough.
    qint64 finestCellUs() const { return m_finestCellUs; }

private:
    struct FileSummary
    {
        /// The file's level-0 cell width (from its row count and span).
        qint64 cellUs = 0;
        /// The summary, read or built, when it belongs to the file as it is now.
        std::shared_ptr<Log::MinMaxSummary> summary;
        /// To be built (again): it is missing, stale or damaged.
        bool wanted = false;
    };

    static QStringList summarisedColumns(const ParquetFileSet &set, const QString &file);

    QHash<QString, FileSummary> m_summaries;
    qint64 m_finestCellUs = 0;
};
