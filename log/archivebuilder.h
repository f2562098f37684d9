#pragma once

#include "log/archiveresult.h"
#include "log/duckdbhandles.h"

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <limits>

namespace Log {

class StagingGuard;

/// The outcome of one DuckDB query: its result, whether it succeeded and DuckDB's error text.
struct QueryOutcome
{
    DuckDbResult result;
    bool ok = false;
    QString error;
};

/// A thread-safe set of run folders, kept by their cleaned absolute paths.
class RunFolderSet
{
public:
    void insert(const QString &folder);
    void remove(const QString &folder);
    /// Whether the folder holding filePath is in the set.
    bool containsFolderOf(const QString &filePath) const;
    QSet<QString> folders() const;

private:
    mutable QMutex m_mutex;
    QSet<QString> m_folders;
};

/// Converts finished recording files into Parquet archives on the archive thread, one file at a
/// time, through a throw-away DuckDB database per file. Keeps the registry of run folders that are
/// still being recorded, which the batch never touches, and of those its coordinator holds for their
/// conversion; every other folder is held while one of its recordings is converted, and left alone
/// where someone else holds it. Everything but markActive(), releaseActive(), markHeld(),
/// releaseHeld() and requestStop() runs on the thread the object lives on.
class ArchiveBuilder : public QObject
{
    Q_OBJECT

public:
    explicit ArchiveBuilder(QObject *parent = nullptr);
    ~ArchiveBuilder() override;

    /// Converts one recording into "archive/<run id>" below archiveRoot and writes its ".done"
    /// sidecar ({"parquet", "rows", "first_t_us", "last_t_us", "recovered", "skippedRows"}), kept in
    /// the archive folder where the recording's folder cannot be written (the result's note says so).
    /// Logs and emits nothing; every outcome is in the result.
    ArchiveResult convertRecording(const QString &tdmxPath, const QString &archiveRoot);

    /// Marks a run folder as being recorded (thread-safe).
    void markActive(const QString &folder);
    /// Releases a run folder marked by markActive() (thread-safe).
    void releaseActive(const QString &folder);
    /// Whether the folder holding tdmxPath is marked active (thread-safe).
    bool isInActiveFolder(const QString &tdmxPath) const;
    /// Marks a run folder whose lock the coordinator holds for the conversions of this converter,
    /// which then convert it without taking the lock themselves (thread-safe).
    void markHeld(const QString &folder);
    /// Releases a run folder marked by markHeld() (thread-safe).
    void releaseHeld(const QString &folder);

    /// Asks the running and all later batches to stop between files and interrupts a running
    /// DuckDB query (thread-safe). Used at a quit; what is left is converted at the next start.
    void requestStop();
    /// Lets the batches that come after it run again, once a quit that stopped them was cancelled
    /// (thread-safe).
    void resume();
    bool isStopRequested() const { return m_stopRequested.load(); }

    /// "archive/<runId>" resolved against archiveRoot.
    static QString archiveDirForRun(const QString &archiveRoot, const QString &runId);
    /// The final Parquet path of a recording inside archiveFolder, named after the recording's own
    /// base name ("Demo-000.tdmx" gives "Demo-0.parquet", "Demo-001.tdmx" gives "Demo-1.parquet").
    static QString parquetPathFor(const QString &archiveFolder, const QString &tdmxPath);
    /// tdmxPath + ".done".
    static QString doneSidecarPath(const QString &tdmxPath);
    /// tdmxPath + ".failed".
    static QString failedSidecarPath(const QString &tdmxPath);
    /// Where a sidecar (sidecarPath, beside its recording) is kept when the recording's folder cannot
    /// be written: under its own name in the archive folder below archiveRoot of the run that the
    /// recording's folder names; empty where that folder names no run. A sidecar beside the
    /// recording comes first; the kept one counts where there is none.
    static QString keptSidecarPath(const QString &sidecarPath, const QString &archiveRoot);
    /// Whether the recording has its ".done" sidecar, beside it or kept (keptSidecarPath).
    static bool isArchived(const QString &tdmxPath, const QString &archiveRoot);
    /// interfaceName + "::" + signalName.
    static QString qualifiedColumnName(const QString &interfaceName, const QString &signalName);
    /// The Parquet column names of a recording: the qualified names, made unique without regard to
    /// case (DuckDB compares column names that way) by a "~2", "~3", ... suffix on later duplicates.
    static QStringList uniqueColumnNames(const QString &interfaceName, const QStringList &signalNames);
    /// The earliest and latest row time (wall microseconds) the archive's timestamp column can hold
    /// (the extremes of the 64-bit range stand for infinities there); rows outside are left out of
    /// the archive and counted as skipped.
    static constexpr qint64 earliestArchivableUs = -std::numeric_limits<qint64>::max() + 1;
    static constexpr qint64 latestArchivableUs = std::numeric_limits<qint64>::max() - 1;
    static bool isArchivableTime(qint64 timeUs);
    /// Whether text is a UUID in its canonical 8-4-4-4-12 hex form.
    static bool isCanonicalUuid(const QString &text);
    /// Runs sql on connection.
    static QueryOutcome runQuery(duckdb_connection connection, const QString &sql);
    /// Removes the staging database, its write-ahead log and the spill folder of finalPath.
    static void removeStagingFiles(const QString &finalPath);
    /// Rows of about 120 s of data at the recording's mean row rate, within [2048, 122880].
    static qint64 rowGroupSize(quint64 rows, qint64 spanUs);
    /// The cleaned absolute form of path, the key of the active-folder registry.
    static QString cleanAbsolutePath(const QString &path);
    /// Whether the ".failed" sidecar of tdmxPath (beside it or, given archiveRoot, kept) marks a
    /// permanent failure.
    static bool isPermanentFailure(const QString &tdmxPath, const QString &archiveRoot = {});
    /// Writes the ".failed" sidecar of tdmxPath from result; where the recording's folder cannot be
    /// written and archiveRoot is given, it is kept in the archive folder (keptSidecarPath).
    static void writeFailedSidecar(const QString &tdmxPath, const ArchiveResult &result,
                                   const QString &archiveRoot = {});
    /// Removes what interrupted conversions left below "archive" of archiveRoot; only names this
    /// converter creates are touched, and only while the run's folder below "sessions" is held,
    /// by this call or, for ownFolders, by the coordinator (its conversion may be running elsewhere).
    static void removeArchiveTemporaries(const QString &archiveRoot, const QSet<QString> &ownFolders = {});

public slots:
    /// Converts every recording below sessionsRoot that is not done, not listed in skipPaths, not in
    /// an active folder and (unless retryPermanent) not a permanent failure. Emits archived or failed
    /// per file and finished once.
    void buildPending(const QString &sessionsRoot, const QString &archiveRoot, const QStringList &skipPaths = {},
                      bool retryPermanent = false);

signals:
    /// A recording was archived.
    void archived(const QString &tdmxPath, const QString &parquetPath, quint64 rows);
    /// A recording could not be archived; reason says why.
    void failed(const QString &tdmxPath, const QString &reason);
    /// One batch ended.
    void finished();
    /// After archived(): the recording's folder could not be written, so its ".done" sidecar is kept
    /// in the archive folder; note says what was done and what was not. Emitted once per recording,
    /// as the kept sidecar keeps later batches from converting it again.
    void archivedUnmarked(const QString &tdmxPath, const QString &note);

private:
    friend class StagingGuard;
    void setRunningConnection(duckdb_connection connection);

    RunFolderSet m_activeFolders;
    RunFolderSet m_heldFolders;

    std::atomic<bool> m_stopRequested {false};
    QMutex m_connectionMutex;
    duckdb_connection m_runningConnection = nullptr;
};

} // namespace Log
