#pragma once

#include "eventquery.h"
#include "log/duckdbhandles.h"
#include "log/minmaxsummary.h"
#include "parquetsessionmetadata.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <optional>

// The outcome of one statement run by ParquetQueryWorker::runQuery.
struct QueryResult
{
    Log::DuckDbResult result;
    bool ok = false;
    /// Stopped by duckdb_interrupt.
    bool interrupted = false;
    /// Its request was cancelled, or its source is going: the request ends without an answer.
    bool cancelled = false;
    /// DuckDB's error text, or "query failed"; empty while nothing failed.
    QString error;
};

// Minimum and maximum of the time column in one row group, and its number of rows.
struct RowGroupSpan
{
    qint64 t0Us = 0;
    qint64 t1Us = 0;
    qint64 rows = 0;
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

// One time bucket of one signal from the bucket query.
struct BucketRow
{
    qint64 bucket = 0;
    double minValue = 0.0;
    double maxValue = 0.0;
    qint64 minTimeUs = 0;
    qint64 maxTimeUs = 0;
    qint64 count = 0;
};

// The buckets of a window request. Uniform (cellUs 0): each (t1 - t0) / buckets wide, as the bucket
// query makes them. On cells: the bucket edges are moved to multiples of cellUs, a power of two of at
// most a quarter bucket, so that each bucket is made of whole cells of that width and the summaries
// of the files can answer for them: the inner edges to the multiple nearest to where they were, the
// window's ends out to the ends of the cells that hold t0 and t1.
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

// What the window queries know of the summary of one file of the set.
struct FileSummary
{
    /// The file's level-0 cell width (from its row count and span); 0 when it is too small to be summarised.
    qint64 cellUs = 0;
    /// The summary, read or built, when it belongs to the file as it is now.
    std::shared_ptr<Log::MinMaxSummary> summary;
    /// To be built (again): it is missing, stale or damaged.
    bool wanted = false;
};

// Runs every DuckDB statement of one ParquetLogSource on that source's query thread: the opening of
// a file set from its footers, the window, overview and event queries. The GUI thread reaches it
// directly only through cancelRequest() and requestStop(), both under cancelMutex.
class ParquetQueryWorker : public QObject
{
    Q_OBJECT

public:
    explicit ParquetQueryWorker(std::atomic_bool *stopFlag);
    ~ParquetQueryWorker() override;

    /// Marks the request cancelled and interrupts its statement when it is running (any thread).
    void cancelRequest(quint64 requestId);
    /// Sets the stop flag and interrupts whatever statement runs; no statement starts after it (any thread).
    void requestStop();
    /// The files of which this worker's DuckDB database keeps read contents in memory, sorted; empty
    /// while it has no database. Opening another set of files starts a new database, so only the
    /// files of the set last opened can be listed. Query thread only.
    QStringList cachedFiles();

    // Pieces of SQL text.
    static QString nullIfNaN(const QString &expression);
    QString timestampLiteral(qint64 us) const;
    QString bucketExpression(qint64 bucketOriginUs, double bucketWidthUs) const;
    /// The overview cache keeps times, not x values: one entry serves every origin and unit.
    static QString overviewCacheKey(const QString &name, qint64 t0Us, qint64 t1Us, int maxPoints);
    /// A path as read_parquet and the parquet_* functions read it: "[", "*" and "?" are glob
    /// characters there, so each is put in brackets. A path holding a backslash and one of them
    /// cannot be written that way (see unreadablePathReason).
    static QString globEscaped(const QString &path);
    /// Why the path cannot be handed to DuckDB, or nothing.
    static std::optional<QString> unreadablePathReason(const QString &path);
    static QString sqlFileList(const QStringList &files);
    static QString parquetSource(const QStringList &files, bool withRowIds);

    static qint64 medianOf(QList<qint64> values);
    static qint64 gapThresholdFromInterval(qint64 intervalUs);
    /// Whether a row group's time span leaves room for a gap longer than five typical intervals.
    static bool mayHoldGap(const RowGroupSpan &span, double typicalIntervalUs);
    /// Ranges sorted by start with overlapping or touching ones joined.
    static QList<TimeRange> mergedRanges(QList<TimeRange> ranges);
    /// Why a file cannot be part of the set, told in words, or nothing (size and magic bytes only).
    static std::optional<QString> unreadableFileReason(const QString &path);
    qint64 globalGapThreshold() const;
    qint64 gapThresholdFor(const QString &column) const;
    int groupIndexOf(const QString &column) const;
    qint64 rowGroupCountInRange(const QString &column, qint64 t0Us, qint64 t1Us) const;
    QString conditionSql(const LogAnalysis::EventQuery &query) const;
    /// The search statement: runs found, merged, filtered by duration and cut to one more than an
    /// answer holds. Without sortRows the rows are taken in the order of the files, which must
    /// follow each other in time; a row earlier than its predecessor fails the statement with
    /// outOfOrderMarker() in its text.
    QString eventSearchSql(const LogAnalysis::EventQuery &query, const QStringList &files, qint64 gapThresholdUs,
                           qint64 t0Us, qint64 t1Us, bool sortRows) const;
    static QString outOfOrderMarker();
    /// The files ordered by their first time when their time spans neither overlap nor touch, else
    /// nothing.
    QStringList filesInTimeOrder(const QStringList &files) const;
    BucketGrid bucketGrid(qint64 t0Us, qint64 t1Us, int buckets) const;
    /// The most buckets for which a window is laid on cells.
    static constexpr int mostBucketsOnCells = 16384;

public slots:
    void doOpen(const QStringList &files);
    void doWindow(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints,
                  qint64 originUs, qint64 unitUs);
    void doOverview(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints,
                    qint64 originUs, qint64 unitUs);
    void doEvents(quint64 requestId, const QVariantMap &query, qint64 t0Us, qint64 t1Us);
    /// Builds the summary of the next file of the set that lacks a usable one and writes it beside
    /// the file; one file per call, each call queues the next, so requests are answered in between.
    void buildWantedSummaries();

signals:
    void eventsSucceeded(quint64 requestId, const QVariantList &events, const QVariantMap &summary);
    void eventsFailedInWorker(quint64 requestId, const QString &reason);
    void openSucceeded(const ParquetSessionMetadata &metadata);
    void openFailed(const QString &reason);
    void windowSucceeded(quint64 requestId, const QVariantMap &series, const QVariantMap &stats);
    void windowFailed(quint64 requestId, const QString &reason);

private:
    struct RowGroupInfo
    {
        qint64 t0Us = 0;
        qint64 t1Us = 0;
        qint64 numRows = 0;
        QString fileName;
    };
    struct FileColumn
    {
        QString file;
        QString name;
    };

    bool ensureConnection(QString &error);
    void closeConnection();
    bool runQuery(const QString &sql, quint64 requestId, QueryResult &result, bool retryOnInterrupt);
    /// True when the request was cancelled before it ran; its id and older ones are then forgotten.
    bool droppedAsCancelled(quint64 requestId);
    void forgetCancelledUpTo(quint64 requestId);
    bool isStopping() const { return m_stopFlag && m_stopFlag->load(); }

    std::optional<QString> openFileSet(const QStringList &files);
    /// Keeps in m_files the files whose footers can be read and lists the others with a reason.
    std::optional<QString> screenFiles(const QStringList &files);
    void readKeyValueMetadata();
    std::optional<QString> readPerFileColumns(QList<FileColumn> &columns);
    void buildInterfaceGroups(const QList<RowGroupInfo> &rowGroups, const QList<FileColumn> &columns);
    /// Gaps and segments of the set: every gap of every interface, inside row groups too.
    void findGaps();
    QList<TimeRange> gapsOfGroup(const InterfaceGroup &group);
    /// Adds the gaps of one stretch read in file order; false, adding nothing, when that order is
    /// not the order of time.
    bool gapsInOrderedRange(const InterfaceGroup &group, const TimeRange &range, QList<TimeRange> &gaps);
    QList<TimeRange> gapsInUnorderedRanges(const InterfaceGroup &group, const QList<TimeRange> &ranges);

    /// Ends a request whose statement failed: silently when it was cancelled or interrupted.
    bool failedSilently(quint64 requestId, const QueryResult &result);
    void endFailedSearch(quint64 requestId, const QueryResult &result);
    bool checkNames(quint64 requestId, const QStringList &names);
    bool queryBuckets(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us, int buckets,
                      QList<QList<BucketRow>> &rows, qint64 &totalRows, QString &error);
    bool queryBucketsOnCells(quint64 requestId, const QStringList &names, const BucketGrid &grid,
                             QList<QList<BucketRow>> &rows, qint64 &totalRows, QString &error);
    /// Checks the file's summary and reads what the grid needs of it; the level to use, or -1 when
    /// the file is to be read row by row.
    int summaryLevelFor(const QString &file, const QStringList &names, const BucketGrid &grid);
    void setSummaryAside(const QString &file);
    void readSummaries();
    QStringList summarisedColumns(const QString &file) const;
    bool queryStatisticsEnvelopes(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us,
                                  qint64 originUs, double unit, QList<OverviewEntry> &entries, QStringList &fallback,
                                  QString &error);
    static void appendWindowBucket(QList<QPointF> &points, const BucketRow &row, qint64 t0Us, qint64 originUs,
                                   double width, double unit, qint64 gapThresholdUs, qint64 &previousBucket,
                                   qint64 &lastTimeUs);
    static void appendOverviewBucket(OverviewEntry &entry, const BucketRow &row, int buckets, qint64 t0Us,
                                     qint64 originUs, qint64 gapThresholdUs, double width, double unit,
                                     qint64 &previousBucket, qint64 &lastTimeUs);

    std::atomic_bool *m_stopFlag = nullptr;
    /// Where DuckDB spills what does not fit in its memory limit.
    QTemporaryDir m_spillFolder;
    Log::DuckDbDatabase m_database;
    Log::DuckDbConnection m_connection;
    QStringList m_files;
    QHash<QString, QString> m_interfaceByFile;
    QList<InterfaceGroup> m_interfaceGroups;
    QHash<QString, int> m_columnGroup;
    QList<RowGroupSpan> m_rowGroupSpans;
    /// First and last time of each file, from its row groups.
    QHash<QString, RowGroupSpan> m_fileSpans;
    QString m_timeColumn;
    bool m_timeColumnHasTimeZone = false;
    QStringList m_signalColumns;
    QSet<QString> m_signalColumnSet;
    ParquetSessionMetadata m_metadata;
    bool m_isOpen = false;
    QHash<QString, OverviewEntry> m_overviewCache;
    /// The leaf columns of each file, when they could be read.
    QHash<QString, QSet<QString>> m_columnsOfFile;
    QHash<QString, FileSummary> m_summaries;
    /// The narrowest level-0 cell of the summarised files; 0 when no file is large enough.
    qint64 m_finestCellUs = 0;

    QMutex m_cancelMutex;
    QSet<quint64> m_cancelledIds;
    quint64 m_runningRequestId = 0;
    bool m_statementRunning = false;
};
