#pragma once

#include "core/applicationcontext.h"
#include "core/comsignalconfig.h"
#include "core/datasignal.h"
#include "core/discovereditem.h"
#include "core/enums.h"
#include "core/result.h"
#include "core/sessiondetailsdto.h"
#include "storage/runstatechange.h"
#include "storage/storedcheck.h"
#include "storage/writefailure.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

class LoggingSession;
class Mediator;
class QThread;
class QTimer;
class SqliteDataAccess;
class QJsonObject;

namespace Com {
class ComManager;
}

// The facade through which the user interface reaches the application core: sessions and their
// interfaces, connections, discovery and the database initialisation. One process-wide instance,
// exposed to QML as the singleton "Backend" of module Tandemix, and the session catalogue (and
// source of logged events) the models read through ApplicationContext.
class Backend : public QObject, public ApplicationContext::SessionCatalogue
{
    Q_OBJECT
    /// Type names of the loaded communication plug-ins.
    Q_PROPERTY(QStringList comInterfaceNames READ comInterfaceNames NOTIFY comInterfaceNamesChanged)
    /// Instance name to the DataSignal parts of its live signal list.
    Q_PROPERTY(DataSignalMap signalLists READ signalLists NOTIFY signalListChanged)
    /// True while any interface instance is connecting, connected or disconnecting.
    Q_PROPERTY(bool anyComInterfaceIsBusy READ anyComInterfaceIsBusy NOTIFY anyComInterfaceIsBusyChanged)
    /// Whether recording is switched on.
    Q_PROPERTY(bool loggingEnabled READ loggingEnabled WRITE setLoggingEnabled NOTIFY loggingEnabledChanged)
    /// Interface name to {"bytes", "path"} of its recording file in the current run.
    Q_PROPERTY(QVariantMap fileLogStats READ fileLogStats NOTIFY fileLogStatsChanged)
    /// Bytes written by every recording file of the current run.
    Q_PROPERTY(qint64 fileLogTotalBytes READ fileLogTotalBytes NOTIFY fileLogStatsChanged)
    /// Free bytes on the volume the recording writes to; -1 when unknown.
    Q_PROPERTY(qint64 logFreeBytes READ logFreeBytes NOTIFY logFreeBytesChanged)
    /// Start of the current run (UTC); invalid while no run is open.
    Q_PROPERTY(QDateTime runStartTime READ runStartTime NOTIFY runStartTimeChanged)
    /// Interface name to the reason of its last recording failure.
    Q_PROPERTY(QVariantMap recordingErrors READ recordingErrors NOTIFY recordingErrorsChanged)
    /// Interface name to the number of samples that waited to be written when the recording fell
    /// behind with it; the entry goes once the recording has caught up. Nothing of it is lost.
    Q_PROPERTY(QVariantMap recordingBacklog READ recordingBacklog NOTIFY recordingBacklogChanged)
    /// What the recording really does.
    Q_PROPERTY(Enums::RecordingState recordingState READ recordingState NOTIFY recordingStateChanged)
    /// True while the log thread converts recordings into archives.
    Q_PROPERTY(bool archiving READ archiving NOTIFY archivingChanged)
    /// True once the database is open and the mediator handlers are registered.
    Q_PROPERTY(bool initialized READ isInitialized NOTIFY initCompleted)
    /// Why the start waits for the database (another program holds it); empty while it does not wait.
    Q_PROPERTY(QString startWaitReason READ startWaitReason NOTIFY startWaitReasonChanged)
    /// The user's changes that wait for a database another program holds, named for the user: the
    /// ends of recordings first, then the other changes, oldest first; empty when none waits.
    Q_PROPERTY(QStringList waitingChanges READ waitingChanges NOTIFY waitingChangesChanged)
    /// Why the waiting changes are not stored, one sentence for the quit question ending in a colon
    /// (the changes follow): another program holds the database, the disk holding it is full, it is
    /// read-only, ...; empty when none waits.
    Q_PROPERTY(QString waitingChangesReason READ waitingChangesReason NOTIFY waitingChangesChanged)
    /// Whether waiting can store them: true while only another program's hold keeps them out, which
    /// ends when that program lets go; false when the disk is full or the database cannot be written,
    /// which no wait mends.
    Q_PROPERTY(bool waitingChangesCanWait READ waitingChangesCanWait NOTIFY waitingChangesChanged)

public:
    /// The process-wide instance, constructed on first use without parent and handed to
    /// ApplicationContext.
    static Backend *instance();

    explicit Backend(QObject *parent = nullptr);
    ~Backend() override;

    QStringList comInterfaceNames() const { return m_comInterfaceNames; }
    DataSignalMap signalLists() const { return m_signalLists; }
    bool loggingEnabled() const { return m_loggingEnabled; }
    void setLoggingEnabled(bool enabled);
    QVariantMap fileLogStats() const { return m_fileLogStats; }
    qint64 fileLogTotalBytes() const { return m_fileLogTotalBytes; }
    qint64 logFreeBytes() const { return m_logFreeBytes; }
    QDateTime runStartTime() const { return m_logConfig.sessionStart; }
    QVariantMap recordingErrors() const { return m_recordingErrors; }
    QVariantMap recordingBacklog() const { return m_recordingBacklog; }
    Enums::RecordingState recordingState() const { return m_recordingState; }
    bool archiving() const { return m_archiving; }
    bool isInitialized() const { return m_initialized; }
    QString startWaitReason() const { return m_startWaitReason; }
    QStringList waitingChanges() const;
    QString waitingChangesReason() const;
    bool waitingChangesCanWait() const;

    /// Opens or creates the database, seeds the first session and registers the mediator handlers.
    Q_INVOKABLE void tryInitialize();
    /// The start could not mark the data folder as in use (RunningCopy::Claim::NotChecked), for the
    /// reason given: the user is told in the window as the start begins, once.
    void setDataFolderUnguarded(const QString &reason) { m_unguardedReason = reason; }
    /// The program quits: no step of the start begins from now on, whatever the start waits for (a
    /// held database, a copy that still closes, the read of runs left active). Called as the event
    /// loop ends (the application's aboutToQuit) and by the program's end.
    void endStart();
    /// The window shows the notices the start raised (held while it showed its splash screen): the
    /// note of the changes lost at the last quit, named among them, goes. A start that ends before
    /// leaves the note to the next start, which names them again.
    Q_INVOKABLE void startNoticesShown();
    /// What failed in the last initialisation, with the database path and the driver's reason;
    /// empty when none happened.
    Q_INVOKABLE QString lastInitError() const { return m_lastInitError; }

    // Sessions

    /// Stores a new session under a unique form of the name.
    Q_INVOKABLE Result createSession(const QString &sessionName);
    /// Stores the session's name and interface configurations (secret fields go to the keyring).
    Q_INVOKABLE Result updateSession(const SessionDetailsDto &sessionDetails);
    /// Sets one configuration field of a stored interface of the session, as it is stored (the live
    /// instances are left as they are); a password field's text goes to the keyring. A failure when
    /// the session or the interface cannot be found.
    Result updateInterfaceField(int sessionId, const QString &instanceName, const QString &fieldId,
                                const QVariant &value);
    /// Sets the recording folder stored with the session, as it is stored; a failure when the
    /// session cannot be found.
    Result updateLoggingFolder(int sessionId, const QString &filePath);
    /// Gives the stored session the name, its other settings as they are stored; a failure when the
    /// session cannot be found.
    Result renameSession(int sessionId, const QString &name);
    /// Deletes the session with its interfaces, signal lists, recording records and keyring secrets;
    /// refused while one of its runs records.
    Q_INVOKABLE Result deleteSession(int sessionId);
    /// What deleting the session would remove: {"name", "interfaces" (instance names), "recordings"
    /// (number of its runs), "recording" (true while one of its runs records)}.
    Q_INVOKABLE QVariantMap sessionDeletionSummary(int sessionId);
    /// The stored session; id below 1 when it does not exist.
    Q_INVOKABLE SessionDetailsDto getSessionById(int sessionId);
    /// The stored name; empty for ids below 1 and unknown sessions.
    Q_INVOKABLE QString getSessionName(int sessionId);
    /// The instance names of the session's stored interfaces in their order; live instances are
    /// left as they are. Empty for ids below 1 and unknown sessions.
    Q_INVOKABLE QStringList sessionInterfaceNames(int sessionId) const override;
    /// Stores a new interface; the message of a success is the name that was stored.
    Q_INVOKABLE Result createComInterface(int sessionId, const QString &instanceName, const QString &pluginType);
    /// Deletes the stored interface and its secrets and removes its idle live instance.
    Q_INVOKABLE Result removeComInterface(int sessionId, const QString &instanceName);

    // Interfaces, connection and discovery

    /// Lets the plug-in read a signal-list file for the instance (created when missing). The file
    /// is read off the GUI thread; signalFileRead follows once the plug-in has answered.
    Q_INVOKABLE Result setSignalListFilePath(const QString &path, const QString &instanceName,
                                             const QString &pluginType);
    /// True while a signal-list file is being read for the instance.
    Q_INVOKABLE bool isReadingSignalFile(const QString &instanceName) const;
    /// Connects the instance with its stored signals; saved secrets are read from the keyring first.
    Q_INVOKABLE void connect(const QVariantMap &configFieldIdValueMap, const QString &instanceName,
                             const QString &pluginType, int sessionId);
    /// Asks the instance to disconnect.
    Q_INVOKABLE void disConnect(const QString &instanceName);
    /// Disconnects every busy instance; allInterfacesDisconnected follows.
    Q_INVOKABLE void disconnectAll();
    /// Starts signal discovery; saved secrets are read from the keyring first.
    Q_INVOKABLE void startDiscovery(const QVariantMap &configFieldIdValueMap, const QString &instanceName,
                                    const QString &pluginType, int sessionId);
    /// Stops signal discovery of the instance.
    Q_INVOKABLE void stopDiscovery(const QString &instanceName);
    /// The last recorded state of the instance; DisConnected when none.
    Q_INVOKABLE Enums::ComState getComStateForInterface(const QString &instanceName) const;
    /// The ids of the fields whose value in shownValues the busy instance does not run with: a plug-in
    /// takes an interface's configuration when it connects it, so these take effect at the next
    /// connect. Empty while the instance is idle.
    Q_INVOKABLE QStringList fieldsAwaitingConnect(const QString &instanceName, const QString &pluginType,
                                                  const QVariantMap &shownValues) const;
    /// Health counters of the instance; empty when it does not exist.
    Q_INVOKABLE QVariantMap getComHealthForInterface(const QString &instanceName) const;
    /// Configuration schema of the plug-in type as maps {id, label, type, defaultValue, options}.
    Q_INVOKABLE QVariantList getConfigFieldsAsVariant(const QString &pluginType) const;
    /// 0 FileSchema, 1 AutoDiscover, 2 HybridDiscover; 0 for an unknown type.
    Q_INVOKABLE int getSignalDiscoveryMode(const QString &pluginType) const;
    /// The plug-in type's default signal list as signal configuration maps.
    Q_INVOKABLE QVariantList getDefaultSignals(const QString &pluginType) const;
    /// Replaces the stored signal list of the interface; entries without a name are skipped. A list
    /// the database refuses is kept as it was and the user is told why.
    Q_INVOKABLE Result saveInterfaceSignals(int sessionId, const QString &instanceName, const QVariantList &signalList);
    /// As saveInterfaceSignals, for a list held as QList<ComSignalConfig> in a QVariant (the signal
    /// list model's signalConfigs): a list of thousands of signals is stored without a map per signal.
    /// Anything else in the QVariant stores nothing and fails.
    Q_INVOKABLE Result saveInterfaceSignalConfigs(int sessionId, const QString &instanceName, const QVariant &configs);
    /// Stores the plug-in type's default signals as the signal list of an interface that has none:
    /// the program's own change, not the user's, so a refusal is not told to the user. Answers
    /// {"stored", "held": whether a database another program holds refused it}.
    Q_INVOKABLE QVariantMap storeDefaultSignals(int sessionId, const QString &instanceName, const QString &pluginType);
    /// The stored signal list of the interface as signal configuration maps.
    Q_INVOKABLE QVariantList loadInterfaceSignals(int sessionId, const QString &instanceName);
    /// loadInterfaceSignals with whether the database could be read: {"read", "signals"}. An unread
    /// list is no empty one; read again on databaseAnswersAgain.
    Q_INVOKABLE QVariantMap readInterfaceSignals(int sessionId, const QString &instanceName);
    /// True while any interface instance is busy.
    Q_INVOKABLE bool anyComInterfaceIsBusy() const;
    /// The live DataSignal of that name of the instance; invalid when there is none.
    Q_INVOKABLE QVariant getDataSignal(const QString &interfaceName, const QString &signalName) const;
    /// The live signal lists as they stand, in the form signalConfigsChanged hands them over: for a
    /// view made after the last change, which that signal no longer reaches.
    Q_INVOKABLE QVariantMap signalConfigs() const;

    // Recording control

    /// Trimmed, a "file:" URL turned into its local path, native separators as "/".
    Q_INVOKABLE QString normalizeLogRoot(const QString &path) const;
    /// True when the text, normalised, names an absolute folder: the only form taken as log root.
    Q_INVOKABLE bool isUsableLogRoot(const QString &path) const;
    /// Why the text cannot be the log root, as the end of a sentence; empty when it can: it is
    /// empty (the default folder), or an absolute path that is no file and in which, or in whose
    /// nearest existing parent, a folder can be made.
    Q_INVOKABLE QString logRootRefusal(const QString &path) const;
    /// Chooses the log root; while recording it takes effect with the next run. Empty text means
    /// the default folder; any other text that is no absolute folder is refused with a warning.
    Q_INVOKABLE void setLogRoot(const QString &path);
    /// The recording folder stored with the session; empty when it has none or does not exist.
    Q_INVOKABLE QString storedLogRoot(int sessionId);
    /// The active session, whose interfaces a recording takes: its runs are filed under it, whichever
    /// session is on view. Without one (id <= 0) a run is filed under the session on view.
    Q_INVOKABLE void setRecordingSessionId(int sessionId) { m_recordingSessionId = sessionId; }
    /// The log root in use; empty until one is set or recording falls back to the default.
    QString logRoot() const { return m_logConfig.filePath; }
    /// "logs/" in the application-data folder, created on demand; empty when it cannot be created.
    Q_INVOKABLE QString defaultLogPath() const;
    /// Ends the current run and continues recording in a new one.
    Q_INVOKABLE void startNewRun();
    /// Switches recording off as the program quits; the run's history says that quitting stopped it.
    Q_INVOKABLE void stopLoggingForQuit();
    /// The user quits: the archive work stops first, so that the conversion of the run the quit ends
    /// is never begun (the next start converts it); then recording is switched off
    /// (stopLoggingForQuit), before the quit asks about a run's end that the database refused.
    Q_INVOKABLE void beginQuit();
    /// The user cancelled a quit that had begun: the archive work runs again, and converts what the
    /// quit left unconverted.
    Q_INVOKABLE void quitCancelled();
    /// Id of the current run; empty while no run is open.
    QString currentRunId() const { return m_logConfig.sessionId; }

    /// Reads the free bytes of the volume holding a folder (-1 when unknown).
    using FreeSpaceReader = std::function<qint64(const QString &folder)>;
    /// Replaces the free-space reading of the disk-space check; an empty reader restores the volume query.
    void setFreeSpaceReader(FreeSpaceReader reader);

    // Runs, archives and recorded data

    /// The recordings grouped by session: {"sessionId", "sessionName", "isOrphan", "runs"}.
    Q_INVOKABLE QVariantList loggingArchive();
    /// The same with whether the database could be read: {"read", "groups"}. A list that could not
    /// be read is no empty list; read again on databaseAnswersAgain.
    Q_INVOKABLE QVariantMap readLoggingArchive();
    /// Everything the overview of a run shows, with whether the database could be read: {"read",
    /// "run" (loggingSession), "artifacts", "events", "archivePath"}. A run that could not be read is
    /// no empty run; read again on databaseAnswersAgain.
    Q_INVOKABLE QVariantMap readLoggingRun(const QString &runId);
    /// The run's record as a map; empty when the run has no record.
    Q_INVOKABLE QVariantMap loggingSession(const QString &runId);
    /// The run's events {"eventTime", "eventType", "details"} in time order.
    Q_INVOKABLE QVariantList loggingSessionEvents(const QString &runId);
    /// The run's recording and archive files with their conversion results.
    Q_INVOKABLE QVariantMap loggingSessionArtifacts(const QString &runId);
    /// The run's archive folder when it holds Parquet files; else empty.
    Q_INVOKABLE QString loggingSessionArchivePath(const QString &runId);
    /// Converts the run's recordings again, permanent failures included.
    Q_INVOKABLE void retryArchiving(const QString &runId);
    /// Adds or removes a folder of recordings; false when that is not stored now: it waits for a
    /// database another program holds, or was refused (the user is told either way).
    Q_INVOKABLE bool registerExternalLogSession(const QString &path);
    Q_INVOKABLE bool unregisterExternalLogSession(const QString &path);
    Q_INVOKABLE QStringList getExternalLogFolders();
    /// getExternalLogFolders with whether the database could be read: {"read", "folders"}.
    Q_INVOKABLE QVariantMap readExternalLogFolders();
    /// Shows an existing folder in the desktop's file manager; anything else is refused.
    Q_INVOKABLE void openFolder(const QString &path);

    /// What the last attempt at exit could not store, named for the user, and whether the note
    /// beside the database, which the next start reads, holds it.
    struct LeftAtExit
    {
        QStringList unstored;
        bool noted = true;
    };
    /// Makes one last attempt, waiting up to 5 s for a database that another program holds (unless
    /// the user chose to quit without the waiting changes), to store the run states that are still
    /// waiting for the database; called once at exit. The runs left active by an earlier process
    /// that a start still reads are ended first, and the start goes no further. Those still not
    /// stored are noted beside the database, and the next start stores them; a run whose end could
    /// not be noted either is found still active by the next start and marked interrupted.
    LeftAtExit storePendingRunStates();
    /// How many run-state changes wait for the database.
    int pendingRunStateCount() const { return int(m_pendingRunStates.size()); }
    /// The same last attempt for the user's changes waiting in the write queue. A change that the
    /// database holds after all (its check says so) counts as stored; the others are noted beside
    /// the database and named at the next start, or, where the note cannot be written, lost.
    LeftAtExit storeWaitingChanges();
    /// The user chose to quit without the changes that wait: the last attempt at exit tries them
    /// once instead of holding the closing program up to 5 s.
    Q_INVOKABLE void quitWithoutWaitingChanges() { m_waitForChangesAtExit = false; }

    /// Shows a failed keyring write of one interface's secret to the user.
    void reportSecretStoreFailure(const QString &instanceName, const QString &message);
    /// Shows that no program could open a link; the text names the address to open by hand.
    void reportUnopenedLink(const QString &text);

    /// The ids of the plug-in type's password fields, in schema order.
    QStringList passwordFieldIds(const QString &pluginType) const;

signals:
    /// An error to show as an error toast.
    void errorOccurred(const QString &message);
    void comStateChanged(const QString &instanceName, Enums::ComState state);
    void comHealthChanged(const QString &instanceName);
    /// The live signal lists changed; instance name to a list of signal configuration maps.
    void signalListChanged(const QVariantMap &signalLists);
    /// Follows signalListChanged at once with the same lists, each instance's as a ComSignalConfigList
    /// in a QVariant, for QML: QML hands every handler of a signal its own script copy of the
    /// arguments, taking parameters or not, and a list of maps costs milliseconds per thousand
    /// signals to copy, where a ComSignalConfigList is one wrapper.
    void signalConfigsChanged(const QVariantMap &configLists);
    /// The read of a signal-list file ended: accepted when its list was announced (signalListChanged
    /// came first), else the file was refused and the user told why.
    void signalFileRead(const QString &instanceName, const QString &path, bool accepted);
    void comInterfaceNamesChanged();
    void anyComInterfaceIsBusyChanged();
    void loggingEnabledChanged();
    void recordingStateChanged();
    void recordingErrorsChanged();
    void recordingBacklogChanged();
    void fileLogStatsChanged();
    void newRunStarted();
    /// A run that ended holding nothing was removed from the recordings.
    void runDropped(const QString &runId);
    void logFreeBytesChanged();
    void runStartTimeChanged();
    void archivingChanged();
    /// The database answers again after a statement gave up on a lock that another program held:
    /// views that show stored data read again.
    void databaseAnswersAgain();
    void allInterfacesDisconnected();
    /// A notice to show as a toast: source and message joined by ": ".
    void notificationRequested(const QString &message, Enums::NotificationSeverity severity);
    /// A notice for the event log, its parts apart.
    void eventLogged(const QString &source, const QString &message, Enums::NotificationSeverity severity,
                     const QString &detail);
    /// The first-run session was stored.
    void firstRunSeedCompleted(int sessionId);
    void sessionCreated(int sessionId);
    /// The session's stored details (its name among them) were replaced.
    void sessionUpdated(int sessionId);
    /// The session and the list entries of its recordings are gone from the database.
    void sessionDeleted(int sessionId);
    void initCompleted();
    void initFailed(const QString &message);
    void startWaitReasonChanged();
    void waitingChangesChanged();
    void discoveryItemFound(const QString &instanceName, const QVariantMap &item);
    void discoveryEnded(const QString &instanceName);

private slots:
    void updateRecordingState();
    void checkLogDiskSpace();
    void onRecordingFailed(const QString &interfaceName, const QString &reason);
    void onRecordingFellBehind(const QString &interfaceName, qint64 waitingSamples);
    void onRecordingCaughtUp(const QString &interfaceName);
    void onLogRunStopped(const QString &sessionId);
    void onArchiveFailed(const QString &tdmxPath, const QString &reason);
    void onArchivedUnmarked(const QString &tdmxPath, const QString &note);
    void onRunArchived(const QString &runId, int archived, int failed);

private:
    void initialize();
    void continueStart();
    void waitForDatabase();
    bool closingCopyHoldsTheStart();
    void waitForClosingCopy();
    void reportInitFailure(const QString &what);
    void setStartWaitReason(const QString &reason);
    // Names the changes that an earlier run of the program could not store before it ended, but for
    // those that the database holds after all.
    void reportChangesLostAtLastQuit(const QList<CheckedChange> &noted);
    // Stores the first session with its demo interface; false when a database that another program
    // holds stopped it, to be called again once the database answers.
    bool seedFirstRunData();
    void registerMediatorHandlers();
    /// Reads the instance's secret fields from the keyring into a copy of the configuration and
    /// hands it to then(); a keyring failure is reported for the instance instead.
    // Stores the named signals of the list as the interface's list; a failure is also notified.
    Result storeInterfaceSignals(int sessionId, const QString &instanceName, const QList<ComSignalConfig> &signalList);
    // Runs save now and answers its result; when another program holds the database, the save waits
    // in the write queue with the user's other changes instead (what names it there, check tells
    // whether it was stored after all), and the answer is a success that says so. A refusal later
    // is reported by the queue.
    Result saveOrWait(const QString &what, const std::function<Result()> &save, const StoredCheck &check);
    void withResolvedSecrets(const QVariantMap &configFieldIdValueMap, const QString &instanceName,
                             const QString &pluginType, int sessionId,
                             std::function<void(const QVariantMap &)> then);
    void notify(const QString &source, const QString &message, Enums::NotificationSeverity severity,
                const QString &detail = QString());
    void connectWriteQueueReports();
    // Tells the user that a change of a session was refused, with the database's state when that is why.
    void reportSessionWriteFailure(const QString &title, const QString &message);
    void onComErrorOccurred(const QString &instanceName, const QString &message);
    void onComSignalListChanged(const QMap<QString, QList<ComSignalConfig>> &lists);
    void onComDiscoveryItemFound(const QString &instanceName, const DiscoveredItem &item);
    void onComInterfaceNamesChanged();
    bool isRecordingSession(int sessionId) const;

    QVariant querySessionById(const QVariantMap &params);
    QVariantMap queryPaginatedSessions(const QVariantMap &params);
    void refreshLiveSignalList(int sessionId, const QString &instanceName);
    bool isInstanceBusy(const QString &instanceName) const;

    void connectRecordingReports();
    /// Stores a new run of the current session and makes it the current run; the reason when it
    /// cannot be stored (then nothing changes), and in brief the reason in a few words.
    QString beginRun(const QDateTime &start, const QString &details, QString *brief);
    /// Stores the run as completed, with details as its last event; runName names it for the user
    /// while the end waits for the database.
    void completeRun(const QString &runId, const QString &runName, const QString &details);
    void stopLogging(const QString &details);
    void switchRecordingOff();
    static QString formatRunName(const QDateTime &time);
    static QString checkLogRootWritable(const QString &root);
    void onFileLogStatsReported(const QVariantMap &byInterface, qint64 totalBytes);
    void onLoggingEnabledChangedForDiskCheck();
    void onComArchivingChanged(bool archiving);
    /// Ends the runs left active by an earlier process as their recording files show. Returns true
    /// when their files are being read on a worker; the start goes on when they are read.
    bool recoverInterruptedRuns();
    // What the recording files of a run tell of its end.
    struct RecordedEnd
    {
        // The run has recording files and every one of them was closed in order: the run was stopped.
        bool stopped = false;
        // Time of the latest sample in any of them; invalid when none holds a sample.
        QDateTime lastSample;
    };
    // Reads each file to its last record where the end marker is missing, which takes long for a
    // long recording: it runs on a worker thread.
    static RecordedEnd readRecordedEnd(const QString &runFolder);
    void endRunsLeftActive(const QList<LoggingSession> &runs, const QHash<QString, RecordedEnd> &ends);
    // Waits for the reader of the runs left active, if one is still at work, at most waitMs, and ends
    // those runs; false when the reader had not ended by then (the runs stay active for the next
    // start, which reads them again).
    bool finishRunEndRead(int waitMs);
    // Stores the ends of runs that the last quit could not store; a run among them is no run a
    // crash left open.
    void storeRunStatesNotedAtLastQuit(const QList<RunStateChange> &noted);
    /// Queues a change of a run's stored state and writes what is queued; a write the database
    /// refuses is shown once and retried until it succeeds or the program ends. runName names the
    /// run for the user while the change waits.
    void storeRunState(const RunStateChange &change, const QString &runName);
    // Writes the waiting run states in order (waitMs as for SqliteDataAccess::recordRunState) and
    // says when fewer wait; false while some still wait.
    bool writePendingRunStates(int waitMs);
    bool writeRunStates(int waitMs);
    void archiveRecordingsLeftUnconverted();
    bool isRecordingOfAnotherDatabase(const QString &tdmxPath);
    void reportArchiveFailures();
    void reportArchivesUnmarked();
    void dropRunIfNothingRecorded(const QString &runId);
    QString runLogRoot(const QString &runId);
    QString existingRunDirectory(const QString &runId);

    Com::ComManager *m_comManager = nullptr;
    SqliteDataAccess *m_dataAccess = nullptr;
    Mediator *m_mediator = nullptr;
    QStringList m_comInterfaceNames;
    DataSignalMap m_signalLists;
    bool m_loggingEnabled = false;
    LoggingConfig m_logConfig;
    // The session a new run is filed under (the active one), and the session the open run belongs to.
    int m_recordingSessionId = -1;
    int m_runParentSessionId = -1;
    // The root the open run writes to; the disk-space check measures its volume even after
    // the chosen root changed during the run.
    QString m_runLogRoot;
    QVariantMap m_fileLogStats;
    qint64 m_fileLogTotalBytes = 0;
    qint64 m_logFreeBytes = -1;
    int m_diskWarningLevel = 0;
    QTimer *m_diskSpaceTimer = nullptr;
    FreeSpaceReader m_freeSpaceReader;
    QVariantMap m_recordingErrors;
    QVariantMap m_recordingBacklog;
    Enums::RecordingState m_recordingState = Enums::RecordingState::Idle;
    QSet<QString> m_announceOnArchive;
    /// Runs the user switched off whose stop the log thread has not reported yet, by run id.
    struct SwitchedOffRun
    {
        QString name;
        QString logRoot;
    };
    QHash<QString, SwitchedOffRun> m_switchedOffRuns;
    bool m_archiving = false;
    QList<QPair<QString, QString>> m_pendingArchiveFailures;
    // Recordings archived whose folder could not be marked so, with what was done instead.
    QList<QPair<QString, QString>> m_pendingUnmarkedArchives;
    bool m_initialized = false;
    // The runs left active by an earlier process are ended; until then the start waits for the
    // reader of their recordings, which runs while it is set.
    bool m_runsRecovered = false;
    QThread *m_runEndReader = nullptr;
    QList<LoggingSession> m_runsLeftActive;
    std::shared_ptr<QHash<QString, RecordedEnd>> m_recordedEnds;
    // The program quits: a start still under way ends where it stands (endStart).
    bool m_quitting = false;
    // The quit stopped the archive work (beginQuit); a cancelled quit lets it run again.
    bool m_archiveStoppedByQuit = false;
    // This start named the changes the last quit lost; their note goes once the window shows them.
    bool m_lostChangesNamed = false;
    bool m_databaseOpened = false;
    bool m_tablesReady = false;
    // How far the seeding of the first session got before a held database stopped it.
    struct FirstRunSeed
    {
        int sessionId = -1;
        QString interfaceName;
    };
    FirstRunSeed m_seed;
    // Set while the start waits for a database that another program holds; it goes on once it answers.
    QString m_startWaitReason;
    bool m_waitForChangesAtExit = true;
    QString m_lastInitError;
    QString m_unguardedReason;
    // Run-state changes not yet stored, oldest first, and the timer that retries them.
    struct PendingRunState
    {
        RunStateChange change;
        // What the change is, named for the user.
        QString what;
    };
    QList<PendingRunState> m_pendingRunStates;
    QTimer *m_runStateRetryTimer = nullptr;
    bool m_runStateFailureShown = false;
    // Why the database refused the oldest waiting run state last.
    WriteFailure m_runStateRefusal;
};
