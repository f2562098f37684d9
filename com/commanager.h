#pragma once

#include "com/configinuse.h"
#include "com/diagnosticaggregator.h"
#include "core/comsignalconfig.h"
#include "core/configfielddescriptor.h"
#include "core/databatch.h"
#include "core/datasignal.h"
#include "core/discovereditem.h"
#include "core/enums.h"
#include "core/loggingconfig.h"
#include "core/rawframe.h"
#include "core/result.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QThread;

namespace Log {
class LogManager;
}

namespace Com {

class ComInterfaceBase;
class ComInterfaceFactory;
class LinkNotifier;
class RecordingFeed;

// The one owner of all communication-interface instances. Loads the plug-ins, creates, connects,
// disconnects and removes instances through them, keeps every instance's signal list, relays the
// plug-ins' signals, turns link changes and diagnostics into notifications, and owns the log thread
// on which the recording coordinator runs. Lives on the GUI thread; every call comes from there.
//
// The recording does not pass through here: each plug-in object gets the manager's RecordingFeed as its
// batch sink and hands it every batch from the thread that made it; the manager's requests to the
// coordinator go through the same feed, so they keep their place among the batches. Only a plug-in that
// does not tap its batches has them recorded from dataReceived on this thread.
class ComManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList comInterfaceNames READ comInterfaceNames WRITE setComInterfaceNames
                   NOTIFY comInterfaceNamesChanged)
    Q_PROPERTY(QStringList activeComInterfaceNames READ activeComInterfaceNames NOTIFY activeComInterfaceNamesChanged)
    Q_PROPERTY(QMap<QString, QList<ComSignalConfig>> signalLists READ signalLists CONSTANT)
    Q_PROPERTY(bool anyInterfaceIsBusy READ anyInterfaceIsBusy NOTIFY anyInterfaceIsBusyChanged)

public:
    // Loads the plug-ins from the folder "plugins" beside the executable.
    explicit ComManager(QObject *parent = nullptr);
    // Loads the plug-ins from the folder "plugins" inside pluginSearchRoot.
    explicit ComManager(const QString &pluginSearchRoot, QObject *parent = nullptr);
    ~ComManager() override;

    // The process-wide manager, created on first use.
    static ComManager &instance();

    // The loaded plug-in type names.
    QStringList comInterfaceNames() const;
    // Stores the names and notifies when they differ from the current ones.
    void setComInterfaceNames(const QStringList &names);
    // The names of all created instances, sorted.
    QStringList activeComInterfaceNames() const;
    // Every instance's current signal list.
    QMap<QString, QList<ComSignalConfig>> signalLists() const;
    // Whether any instance is busy.
    bool anyInterfaceIsBusy() const;

    // Starts the log thread with the recording coordinator; once only.
    void initializeLogging();
    // Sends the recording configuration to the log thread.
    void setLogConfig(const LoggingConfig &config);
    // Asks the log thread to convert every recording under the log root that is not converted yet.
    void archivePendingRecordings(const QString &logRoot);
    // Asks the log thread to convert a run's recordings again.
    void retryArchiving(const QString &logRoot, const QString &runId);
    // Asks the log thread to stop the archive work (at a quit); the next start converts what is left.
    void stopArchiving();
    // Asks the log thread to let the archive work run again (the quit that stopped it was cancelled).
    void resumeArchiving();

    // Creates an instance of the plug-in type.
    Result createComInterface(const QString &instanceName, const QString &pluginType);
    // Removes an idle instance.
    Result removeComInterface(const QString &instanceName);
    // Connects the instance, creating it when missing; secret fields must already be filled in.
    void connectInterface(const QVariantMap &configValues, const QString &instanceName, const QString &pluginType);
    // Asks a busy instance to stop; an idle one is left as it is.
    void disConnect(const QString &instanceName);
    // Asks every busy instance (including one whose connect is still in flight) to stop, and
    // emits allInterfacesDisconnected once all of them are idle.
    void disconnectAll();
    // Starts discovery, creating the instance when missing.
    void startDiscovery(const QVariantMap &configValues, const QString &instanceName, const QString &pluginType);
    // Stops discovery.
    void stopDiscovery(const QString &instanceName);
    // Stores the instance's signal list (also before the instance exists) and hands it on.
    void setSignalList(const QString &instanceName, const QList<ComSignalConfig> &list);
    // Lets the plug-in read a signal-list file for the instance, creating the instance when missing.
    // The plug-in reads off the GUI thread; signalFileRead tells when it has answered.
    Result setSignalListFilePath(const QString &path, const QString &instanceName, const QString &pluginType);
    // True from setSignalListFilePath until the plug-in has answered for the instance.
    bool isReadingSignalFile(const QString &instanceName) const;
    // The instance's health counters as a map; empty for an unknown instance.
    QVariantMap getInterfaceStatistics(const QString &instanceName) const;
    // The configuration schema of the plug-in type.
    QList<ConfigFieldDescriptor> configFieldsAsVariant(const QString &pluginType) const;
    // The signal discovery mode of the plug-in type (FileSchema when unknown).
    int getSignalDiscoveryMode(const QString &pluginType) const;
    // The default signal list of the plug-in type.
    QList<ComSignalConfig> getDefaultSignals(const QString &pluginType) const;
    // The last state of the instance, relayed or sent by the manager itself; DisConnected when unknown.
    Enums::ComState comState(const QString &instanceName) const;
    // True for DisConnected, ConnectError and ConnectionLost.
    static bool isIdle(Enums::ComState state);
    // The fields of the given values that a busy instance does not run with: its plug-in took the
    // values of its last connect and takes these only at the next one. Empty for an idle instance.
    QStringList fieldsAwaitingConnect(const QString &instanceName, const QString &pluginType,
                                      const QVariantMap &shownValues) const;

    // The plug-in object serving the instance, or null.
    Q_INVOKABLE Com::ComInterfaceBase *getComInterface(const QString &instanceName) const;

    // The loader, for inspection.
    ComInterfaceFactory *factory() const;
    // The link notices (delays can be shortened in tests).
    LinkNotifier *linkNotifier() const;
    // The folding of repeated diagnostics.
    DiagnosticAggregator &diagnosticAggregator();
    // The log thread; null until initializeLogging.
    QThread *logThread() const;
    // The way into the recording coordinator.
    RecordingFeed &recordingFeed() const;

signals:
    // The plug-in type names changed.
    void comInterfaceNamesChanged();
    // An instance was created or removed.
    void activeComInterfaceNamesChanged();
    // Latest values of an instance: the batch's latest values, else the values of its last sample.
    void dataReceived(const QString &instanceName, const SignalValuesList &data);
    // A batch with samples reached this thread; emitted before dataReceived. Under load a plug-in that
    // taps its batches for the recording gives this thread fewer, larger batches, and leaves some out.
    void batchReceived(const QString &instanceName, const DataBatch &batch);
    // A raw frame of an instance.
    void rawDataReceived(const QString &instanceName, const RawFrame &frame);
    // An instance's state, relayed from its plug-in or set by the manager itself.
    void stateChanged(const QString &instanceName, Enums::ComState state);
    // Some instance's signal list changed; carries every list.
    void signalListChanged(const QMap<QString, QList<ComSignalConfig>> &list);
    // The plug-in answered the read of the file at path: accepted when it announced the file's
    // list (signalListChanged has carried it already), else it refused the file and said why.
    void signalFileRead(const QString &instanceName, const QString &path, bool accepted);
    // An error of an instance for the user.
    void errorOccurred(const QString &instanceName, const QString &message);
    // One discovery result.
    void discoveryItemFound(const QString &instanceName, const DiscoveredItem &item);
    // Discovery of an instance finished.
    void discoveryEnded(const QString &instanceName);
    // An instance was removed.
    void comInstanceRemoved(const QString &name);
    // The recording configuration, for the log thread.
    void logConfigChanged(const LoggingConfig &logConfig);
    // A request to convert the pending recordings, for the log thread.
    void archivePendingRequested(const QString &logRoot);
    // A request to archive a run again, for the log thread.
    void archiveRetryRequested(const QString &logRoot, const QString &runId);
    // A request to stop the archive work (a quit), for the log thread.
    void archiveStopRequested();
    // A request to let it run again (the quit was cancelled), for the log thread.
    void archiveResumeRequested();
    // A busy flag changed.
    void anyInterfaceIsBusyChanged();
    // A disconnectAll finished.
    void allInterfacesDisconnected();
    // A signal list was set while logging is initialised.
    void interfaceRegistered(const QString &instanceName, const QList<DataSignal> &dataSignals);
    // Relays of the recording coordinator.
    void fileLogStatsChanged(const QVariantMap &byInterface, qint64 totalBytes);
    void logRunStopped(const QString &sessionId);
    void archivingChanged(bool archiving);
    void archiveFailed(const QString &tdmxPath, const QString &reason);
    void archivedUnmarked(const QString &tdmxPath, const QString &note);
    void runArchived(const QString &runId, int archived, int failed);
    void recordingFailed(const QString &interfaceName, const QString &reason);
    // More samples wait for the log thread than it should take to write, the last of them from this
    // interface: nothing is lost, but they are held in memory.
    void recordingFellBehind(const QString &interfaceName, qint64 waitingSamples);
    // The log thread has caught up with the backlog reported for this interface.
    void recordingCaughtUp(const QString &interfaceName);
    // A notice for the user about an instance's link or a diagnostic.
    void linkNotification(const QString &source, const QString &message, Enums::NotificationSeverity severity);
    // An instance's statistics changed.
    void healthChanged(const QString &instanceName);

private slots:
    void onDataReceived(const QString &instanceName, const DataBatch &batch);
    void onRawDataReceived(const QString &instanceName, const RawFrame &frame);
    void onPluginsLoaded();
    void onComStateChanged(const QString &instanceName, Enums::ComState state);
    void onComInterfaceError(const QString &instanceName, const QString &message);
    void onComInterfaceDiagnostic(const QString &instanceName, const QString &message,
                                  Enums::NotificationSeverity severity);
    void onDiscoveryItemFound(const QString &instanceName, const DiscoveredItem &item);
    void onSignalListChanged(const QString &instanceName, const QList<ComSignalConfig> &signalList);

private:
    void connectPlugin(ComInterfaceBase *plugin);
    void setBusy(const QString &instanceName, bool busy);
    void finishSignalFileRead(const QString &instanceName, bool accepted);
    void reportDiagnosticSummary(const QString &key, const QString &message, quint64 count);
    void connectLogCoordinator();
    bool isLoggingInitialized() const;

    Log::LogManager *m_logManager = nullptr;
    QThread *m_logThread = nullptr;
    // Carries every request and batch to the coordinator on the log thread; shared with the plug-in
    // objects, which may outlive the manager.
    std::shared_ptr<RecordingFeed> m_recordingFeed;
    // The latest file statistics of the log thread, of which at most one waits for this thread.
    struct FileStatsMailbox;
    std::shared_ptr<FileStatsMailbox> m_fileStats;
    QMap<QString, ComInterfaceBase *> m_instances;
    ComInterfaceFactory *m_factory = nullptr;
    QStringList m_comInterfaceNames;
    QMap<QString, QList<ComSignalConfig>> m_signalLists;
    // Instance name to the signal-list file its plug-in is reading.
    QHash<QString, QString> m_signalFileReads;
    QMap<QString, bool> m_busy;
    QMap<QString, Enums::ComState> m_states;
    ConfigInUse m_configInUse;
    bool m_disconnectingAll = false;
    QSet<QString> m_pendingDisconnect;

    QSet<const ComInterfaceBase *> m_connectedPlugins;
    LinkNotifier *m_linkNotifier = nullptr;
    QHash<QString, Enums::NotificationSeverity> m_severities;
    DiagnosticAggregator m_diagnostics;
};

} // namespace Com
