#pragma once

#include "core/batchsink.h"
#include "core/comsignalconfig.h"
#include "core/configfielddescriptor.h"
#include "core/databatch.h"
#include "core/datasignal.h"
#include "core/discovereditem.h"
#include "core/enums.h"
#include "core/interfacestatistics.h"
#include "core/rawframe.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <memory>

namespace Com {

// The contract between the host and the communication plug-ins. Each plug-in provides one object of a
// class derived from this one; that object serves any number of named instances of its plug-in type,
// so every operation and every signal carries the instance name.
//
// The host and every plug-in compile this declaration alike and the host calls the plug-in through its
// table of virtual functions: never reorder, insert or remove virtual operations, signals or members.
//
// Besides the interface, the class keeps per-instance state with change notification, frame statistics,
// a no-data watchdog that turns an instance whose data stopped into NotReceivingData (one that has had
// no data since WaitingForData stays waiting), and coalesced health notices.
// Everything runs on the GUI thread, but for the batch tap: a plug-in that makes its batches on a thread
// of its own hands each of them from there to the sink the host installs (setBatchSink), and says so
// (tapsBatches), so that the recording never waits for the GUI thread.
class ComInterfaceBase : public QObject
{
    Q_OBJECT

public:
    explicit ComInterfaceBase(QObject *parent = nullptr);
    ~ComInterfaceBase() override;

    // The plug-in type name; the loader files the plug-in object under it.
    virtual QString pluginType() const = 0;
    // Creates the named instance inside the plug-in; true on success.
    virtual bool createInstance(const QString &instanceName) = 0;
    // Removes the instance; the host ignores the result.
    virtual bool removeInstance(const QString &instanceName) = 0;
    // The configuration schema of the plug-in type.
    virtual QList<ConfigFieldDescriptor> getConfigFields() const = 0;
    // The signals the plug-in currently holds.
    virtual QList<DataSignal> allSignals() const = 0;
    // Whether the plug-in type can be used.
    virtual bool isAvailable() const = 0;
    // How the type obtains its signal list; FileSchema unless overridden.
    virtual Enums::SignalDiscoveryMode getSignalDiscoveryMode() const;
    // True exactly when the discovery mode is FileSchema.
    virtual bool requiresSignalFile() const;
    // The signal list offered for a new instance; empty unless overridden.
    virtual QList<ComSignalConfig> getDefaultSignals() const;
    // Puts the host's anchor into this deliverable's process clock so that time stamps share one base.
    virtual void setClockAnchor(qint64 anchorEpochUs, qint64 anchorSteadyNs);

public slots:
    // Reads the signal-list file for the instance, off the GUI thread where that may take long.
    // Each call is answered once, at once or later: the list with signalListChanged, a file that is
    // refused or not read with diagnosticOccurred at Error severity, an unknown instance with
    // errorOccurred. A newer
    // call for the same instance may take the place of an older one that is still unanswered.
    virtual void setSignalListFilePath(const QString &path, const QString &instanceName) = 0;
    // Hands the instance its stored signal list; does nothing unless overridden.
    virtual void setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals);
    // Starts the instance with its configuration values (secret fields already filled in).
    virtual void connect(const QString &instanceName, const QVariantMap &configValues) = 0;
    // Stops the instance.
    virtual void disconnect(const QString &instanceName) = 0;
    // Starts signal discovery; does nothing unless overridden.
    virtual void startDiscovery(const QString &instanceName, const QVariantMap &configValues);
    // Stops signal discovery; does nothing unless overridden.
    virtual void stopDiscovery(const QString &instanceName);

public:
    // Milliseconds without a batch before the instance's watchdog fires; 3000 unless overridden.
    virtual int noDataTimeoutMs(const QString &instanceName) const;

    // The virtual connect and disconnect above hide QObject's; keep QObject's usable in subclasses.
    using QObject::connect;
    using QObject::disconnect;

    // The stored state of the instance; DisConnected for an unknown instance.
    Enums::ComState state(const QString &instanceName) const;
    // The instance's counters, with msSinceLastFrame filled in; a zero record for an unknown instance.
    InterfaceStatistics statistics(const QString &instanceName) const;

    // Interval at which health notices are coalesced, in milliseconds.
    static constexpr int healthIntervalMs = 250;

signals:
    // Samples of one instance.
    void dataReceived(const QString &instanceName, const DataBatch &batch);
    // One raw frame for the raw-frame console.
    void rawDataReceived(const QString &instanceName, const RawFrame &frame);
    // The instance's state changed; emitted by setState only on a change.
    void stateChanged(const QString &instanceName, Enums::ComState state);
    // The instance's signal list was read, discovered or replaced.
    void signalListChanged(const QString &instanceName, const QList<ComSignalConfig> &signalList);
    // A failure the user must see.
    void errorOccurred(const QString &instanceName, const QString &message);
    // A notice or warning about the link.
    void diagnosticOccurred(const QString &instanceName, const QString &message,
                            Enums::NotificationSeverity severity);
    // One discovery result.
    void discoveryItemFound(const QString &instanceName, const DiscoveredItem &item);
    // Discovery finished.
    void discoveryEnded(const QString &instanceName);
    // The instance's statistics changed; at most once per healthIntervalMs per instance.
    void healthChanged(const QString &instanceName);

public slots:
    // Emits diagnosticOccurred unchanged, so that workers' notices can be connected straight to it.
    void emitDiagnostic(const QString &instanceName, const QString &message,
                        Enums::NotificationSeverity severity);

protected slots:
    // Emits dataReceived unchanged, so that workers' batches can be connected straight to it.
    void onDataReceived(const QString &instanceName, const DataBatch &batch);

protected:
    // Stores the state and emits stateChanged when it differs from the stored one.
    void setState(const QString &instanceName, Enums::ComState state);
    // Arms (or re-arms) the instance's no-data watchdog with noDataTimeoutMs; 0 watches without a timer.
    void startWatchdog(const QString &instanceName);
    // Removes the instance's watchdog when it has one, then sets the given state.
    void stopWatchdog(const QString &instanceName, Enums::ComState state);
    // Queues a healthChanged notice for the instance.
    void markHealthChanged(const QString &instanceName);
    // Counts frames the plug-in had to discard (one unless told), with the reason of the last.
    void recordDrop(const QString &instanceName, const QString &reason, quint64 count = 1);
    // Zeroes the counters, then marks health, sets WaitingForData and arms the watchdog.
    void resetStatistics(const QString &instanceName);
    // Applies a state the instance's link reported: WaitingForData starts counting and arms the
    // watchdog, a state that ends or interrupts the link stops it, any other state is stored.
    void applyLinkState(const QString &instanceName, Enums::ComState state);

private slots:
    void onFrameObserved(const QString &instanceName, const DataBatch &batch);

private:
    void onWatchdogExpired(const QString &instanceName);
    void emitPendingHealth();

    QMap<QString, Enums::ComState> m_states;
    QMap<QString, InterfaceStatistics> m_statistics;
    QMap<QString, qint64> m_lastFrameUs;
    QMap<QString, QTimer *> m_watchdogs;
    QTimer m_healthTimer;
    QSet<QString> m_pendingHealth;

    // Added after everything above, which the host and the plug-ins share unchanged.
public:
    // Installs the host's sink for the recording; null removes it. Any thread.
    void setBatchSink(std::shared_ptr<BatchSink> sink);
    // Whether the plug-in hands every batch to the installed sink itself; otherwise the host records
    // the batches of dataReceived.
    bool tapsBatches() const { return m_tapsBatches; }

protected:
    // The tap the plug-in's threads hand their batches to.
    const std::shared_ptr<BatchTap> &batchTap() const { return m_batchTap; }
    // Declares that the plug-in feeds batchTap() with every batch it makes.
    void setTapsBatches(bool taps) { m_tapsBatches = taps; }
    // Counts batches that the GUI side did not get one by one (merged into another or left out while
    // it could not keep up) as observed, with their samples.
    void countUnshownFrames(const QString &instanceName, quint64 frames, quint64 samples);

private:
    std::shared_ptr<BatchTap> m_batchTap = std::make_shared<BatchTap>();
    bool m_tapsBatches = false;
};

} // namespace Com
