#pragma once

#include "parquetsessionmetadata.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Minimum and maximum of the time column in one row group (or file), and its number of rows.
struct RowGroupSpan
{
    qint64 t0Us = 0;
    qint64 t1Us = 0;
    qint64 rows = 0;
    /// The file the row group belongs to (empty in the spans of a whole file).
    QString file;
};

// The files of one interface ("tm_interface"; empty for files without one). Its samples are judged
// for gaps on their own, against the interface's own threshold.
struct InterfaceGroup
{
    QString name;
    QStringList files;
    qint64 gapThresholdUs = 0;
    QList<RowGroupSpan> spans;
    /// Median of the mean sample intervals of its row groups, unrounded; 0 when none could be measured.
    double typicalIntervalUs = 0.0;
    /// Number of its row groups whose mean interval was measured.
    qsizetype measuredRowGroups = 0;
};

// A stretch of time, in microseconds since the epoch.
struct TimeRange
{
    qint64 startUs = 0;
    qint64 endUs = 0;
};

// What the queries of a Parquet source know of the set of files it opened: the readable files,
// their time column and signal columns, the interfaces they belong to with their gap thresholds,
// and the row-group spans from the footers. ParquetFooterReader fills it; the window, overview,
// gap and event queries read it and build their SQL text with it.
struct ParquetFileSet
{
    QStringList files;
    QString timeColumn;
    bool timeColumnHasTimeZone = false;
    /// The time column holds nanoseconds, which epoch_us() truncates.
    bool timeColumnInNanoseconds = false;
    QStringList signalColumns;
    QSet<QString> signalColumnSet;
    QHash<QString, QString> interfaceByFile;
    QList<InterfaceGroup> interfaceGroups;
    /// Signal column -> index into interfaceGroups; -1 for a column that files of several
    /// interfaces hold.
    QHash<QString, int> columnGroup;
    QList<RowGroupSpan> rowGroupSpans;
    /// First and last time of each file, from its row groups, and its rows.
    QHash<QString, RowGroupSpan> fileSpans;
    /// The leaf columns of each file, when they could be read.
    QHash<QString, QSet<QString>> columnsOfFile;
    ParquetSessionMetadata metadata;
    bool isOpen = false;

    // Pieces of SQL text.
    static QString nullIfNaN(const QString &expression);
    /// A path as read_parquet and the parquet_* functions read it: "[", "*" and "?" are glob
    /// characters there, so each is put in brackets. A path holding a backslash and one of them
    /// cannot be written that way (see unreadablePathReason).
    static QString globEscaped(const QString &path);
    /// Why the path cannot be handed to DuckDB, or nothing.
    static std::optional<QString> unreadablePathReason(const QString &path);
    static QString sqlFileList(const QStringList &files);
    static QString parquetSource(const QStringList &files, bool withRowIds);
    QString timestampLiteral(qint64 us) const;
    /// The time column in microseconds since the epoch.
    QString timeUsSql() const;

    static qint64 medianOf(QList<qint64> values);
    static qint64 gapThresholdFromInterval(qint64 intervalUs);
    qint64 globalGapThreshold() const;
    qint64 gapThresholdFor(const QString &column) const;
    /// The names, in their order, that are signal columns of the set; a signal only files that were
    /// left out held is not among them.
    QStringList heldSignals(const QStringList &names) const;
    qint64 rowGroupCountInRange(const QString &column, qint64 t0Us, qint64 t1Us) const;
    /// Rows of the row groups of the set that overlap [t0Us, t1Us].
    qint64 rowsInRange(qint64 t0Us, qint64 t1Us) const;
    /// Leaves a file that failed while it was read out of the set, with the reason among the
    /// unreadable files; signal columns that no other file holds go with it, and the range shrinks
    /// to the row groups left. The gaps are the caller's to find again.
    void leaveOut(const QString &file, const QString &reason);
    /// The set made of some of its files only (in the set's order), as if the others were left out.
    ParquetFileSet restrictedTo(const QStringList &kept) const;
    /// The file of the set that DuckDB named in an error text ("Failed to read file ...") and the
    /// reason in words (readFailureReason), or nothing when it named no file of the set.
    std::optional<std::pair<QString, QString>> failingFileIn(const QString &error) const;
    /// Why a file whose data failed to read is left out, in words for the user, from DuckDB's error
    /// text: what is wrong with it, then DuckDB's own detail in brackets where it gives one.
    static QString readFailureReason(const QString &error, const QString &file);

    /// The files ordered by their first time when their time spans neither overlap nor touch, else
    /// nothing.
    QStringList filesInTimeOrder(const QStringList &files) const;

private:
    void remove(const QSet<QString> &gone);
    /// Drops the signal columns that no file of the set holds any more, with their units and
    /// interface entries, and works out again which interface each column left belongs to.
    void keepHeldColumns();
};
