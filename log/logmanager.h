#pragma once

#include "core/databatch.h"
#include "core/datasignal.h"
#include "core/loggingconfig.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QThread;

namespace Log {

class ArchiveBuilder;
class RunFolderLock;
class TdmxWriter;

/// Runs recording on the log thread: starts and stops recording runs, keeps one recording-file
/// writer per interface and run, publishes file statistics and failures, and has the finished
/// recordings converted into Parquet archives by the converter on its own thread "tdmx-archive",
/// counting the results per request. Reached only through queued connections.
class LogManager : public QObject
{
    Q_OBJECT

public:
    /// How long the destructor waits for the archive thread after telling it to stop.
    static constexpr int archiveStopWaitMs = 2000;

    explicit LogManager(QObject *parent = nullptr);
    /// Closes every open recording, stops the archive work between files (interrupting DuckDB) and
    /// waits a bounded time for the archive thread; it is never terminated. What was not converted
    /// is taken up by the next archivePendingRecordings().
    ~LogManager() override;

signals:
    /// Asks the converter to convert the pending recordings below sessionsRoot.
    void archiveRequested(const QString &sessionsRoot, const QString &archiveRoot, const QStringList &skipPaths,
                          bool retryPermanent);
    /// True from the first pending conversion request until the last one finished.
    void archivingChanged(bool archiving);
    /// A recording could not be converted.
    void archiveFailed(const QString &tdmxPath, const QString &reason);
    /// The writer of an interface failed; reported once per interface and run.
    void recordingFailed(const QString &interfaceName, const QString &reason);
    /// Per interface {"bytes", "path"} of its open recording, and the sum of the bytes.
    void fileLogStatsChanged(const QVariantMap &byInterface, qint64 totalBytes);
    /// A recording run ended.
    void runStopped(const QString &sessionId);
    /// The conversion request of a run finished with these counts; not emitted once the archive work
    /// was stopped.
    void runArchived(const QString &runId, int archived, int failed);
    /// A recording was converted, but its folder could not be marked so; note says what was done.
    void archivedUnmarked(const QString &tdmxPath, const QString &note);

public slots:
    /// Switches recording on or off and starts, continues or ends runs.
    void onLoggerConfigChanged(const LoggingConfig &logConfig);
    /// Names of the signals to record; an empty list records all. Kept across runs.
    void setSignalFilter(const QStringList &selectedSignals);
    /// Remembers the signal list of an interface; an open writer keeps its columns.
    void addInterface(const QString &interfaceName, const QList<DataSignal> &dataSignals);
    /// Forgets an interface and closes its recording.
    void removeInterface(const QString &interfaceName);
    /// Records a batch into its interface's recording while a run is open.
    void onBatchReceived(const QString &instanceName, const DataBatch &batch);
    /// Keeps the interface's batches from now on until releaseInterface: they follow a signal list
    /// that has not arrived yet.
    void holdInterface(const QString &interfaceName);
    /// Records the batches held for the interface, with its signal list as it is now, and goes on.
    void releaseInterface(const QString &interfaceName);
    /// Writes the buffered rows of every writer.
    void flush();
    /// Converts every recording below the log root's "sessions" folder that has neither a ".done"
    /// nor a permanent ".failed" sidecar and is not being written (the log root of the last
    /// configuration that switched recording on).
    void archivePendingRecordings();
    /// The same below the given log root; the start-up hands over what earlier runs left there.
    void archivePendingRecordingsIn(const QString &logRoot);
    /// Converts the recordings of one run again, permanent failures included.
    void retryArchiving(const QString &logRoot, const QString &runId);
    /// Stops the archive work at a quit: a running conversion is interrupted and no other starts,
    /// so that the end neither waits for the archive thread nor shares the processors with it. What
    /// is not converted stays as it is and is converted at the next start.
    void stopArchiving();
    /// Lets the archive work run again once the quit that stopped it was cancelled; what that stop
    /// left unconverted waits for the next request that covers it.
    void resumeArchiving();

private slots:
    void onFileCreated(const QString &sessionId, const QString &filePath);
    void onArchiveBatchFinished();

private:
    struct PendingArchive
    {
        QString runId;
        int archived = 0;
        int failed = 0;
        // The run folder the request converts, held until the request has ended; none for the
        // requests of folders the converter holds itself while it converts them.
        std::shared_ptr<RunFolderLock> hold;
        QString heldFolder;
        // A stop of the archive work met the request: its run is not told as archived.
        bool stopped = false;
    };

    void startRun(const LoggingConfig &config);
    void stopRun(bool requestConversion = true);
    void holdRunFolder();
    void requestArchive(const QString &sessionsRoot, const QString &archiveRoot, bool retryPermanent, const QString &runId,
                        std::shared_ptr<RunFolderLock> hold = {});
    TdmxWriter *writerFor(const QString &interfaceName);
    void relayWriterError(const QString &interfaceName, const QString &message);
    void publishStatistics();
    void onArchived();
    void onArchiveFailed(const QString &tdmxPath, const QString &reason);

    void recordBatch(const QString &instanceName, const DataBatch &batch);
    void releaseAllHeld();

    QMap<QString, TdmxWriter *> m_writers;
    // Interfaces whose batches wait for their signal list, with the batches.
    QMap<QString, QList<DataBatch>> m_held;
    QSet<QString> m_openFailures;
    QSet<QString> m_reportedFailures;

    QThread *m_archiveThread = nullptr;
    ArchiveBuilder *m_archiveBuilder = nullptr;
    QList<PendingArchive> m_pendingArchives;
    bool m_archiveStopped = false;

    QString m_runFolder;
    // Held from before the run's first recording file is made until the run's conversion has ended,
    // for the archive converters of other processes and of other coordinators.
    std::shared_ptr<RunFolderLock> m_runFolderLock;
    LoggingConfig m_config;
    QMap<QString, QStringList> m_signalNames;
    QMap<QString, QList<DataSignal>> m_columns;
    QStringList m_signalFilter;
    bool m_recording = false;

    QString m_runId;
    QDateTime m_runStart;
    QString m_deviceId;
};

} // namespace Log
