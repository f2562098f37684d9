#pragma once

#include "core/complugininterface.h"
#include "core/displayfeed.h"
#include "core/instancename.h"
#include "core/reportqueue.h"

#include <QByteArray>
#include <QDebug>
#include <QMap>
#include <QMetaObject>
#include <QMetaType>
#include <QString>

#include <functional>

class QThread;

// Base of the plug-in objects whose instances are all served by one connection manager on a thread of
// its own. Owns that thread from construction to destruction, forwards the manager's reports as the
// plug-in's signals, maps the connection states it reports onto state and watchdog, and calls the
// manager's slots by name (the manager is reached only through queued or blocking invocations).
//
// Every batch the manager makes goes, on the manager thread, to the batch tap (the host's sink for the
// recording) first. The manager's reports reach this thread through one DisplayFeed, in the order it
// made them and in bounded memory: while the tap has a sink, the GUI side gets the batches it can show
// (see DisplayFeed) and the counters still count every one; without a sink it gets every batch.
//
// A manager has the slots initialize() and disconnectAll() and the signals dataProcessed,
// rawDataProcessed, comStateChanged and errorOccurred, with the arguments of the plug-in's signals.
class ManagedComPlugin : public ComPluginInterface
{
    Q_OBJECT

public:
    explicit ManagedComPlugin(QObject *parent = nullptr);
    ~ManagedComPlugin() override;

    // Always usable: the manager thread needs nothing from the machine.
    bool isAvailable() const override;

protected:
    // Moves the manager onto a new thread called threadName, wires its reports and starts the thread,
    // whose start runs the manager's initialize(). The thread deletes the manager when it ends.
    template<typename Manager>
    void startManager(Manager *manager, const QString &threadName)
    {
        QObject::connect(
            manager, &Manager::dataProcessed, manager,
            [tap = batchTap(), feed = &m_reports](const QString &instanceName, const DataBatch &batch) {
                const bool recorded = tap->take(instanceName, batch);
                feed->postBatch(instanceName, batch, recorded);
            },
            Qt::DirectConnection);
        QObject::connect(
            manager, &Manager::rawDataProcessed, manager,
            [feed = &m_reports](const QString &instanceName, const RawFrame &frame) {
                feed->postRawFrame(instanceName, frame);
            },
            Qt::DirectConnection);
        relayReport(
            manager, &Manager::comStateChanged,
            [this](const QString &instanceName, Enums::ComState state) { onManagerState(instanceName, state); });
        relayReport(
            manager, &Manager::errorOccurred,
            [this](const QString &instanceName, const QString &message) { onManagerError(instanceName, message); });
        runManager(manager, threadName, [manager] { manager->initialize(); });
    }

    // Forwards the manager's diagnosticOccurred signal.
    template<typename Manager>
    void forwardDiagnostics(Manager *manager)
    {
        relayReport(manager, &Manager::diagnosticOccurred,
                    [this](const QString &instanceName, const QString &message, Enums::NotificationSeverity severity) {
                        emit diagnosticOccurred(instanceName, message, severity);
                    });
    }

    // Counts the frames the manager's frameDropped signal reports as dropped.
    template<typename Manager>
    void countDrops(Manager *manager)
    {
        QObject::connect(
            manager, &Manager::frameDropped, manager,
            [feed = &m_reports](const QString &instanceName, const QString &reason) {
                feed->postDrops(instanceName, 1, reason);
            },
            Qt::DirectConnection);
    }

    // Counts the frames a signal (instanceName, count, reason) of the manager reports as lost.
    template<typename Manager, typename Signal>
    void countLosses(Manager *manager, Signal signal)
    {
        QObject::connect(
            manager, signal, manager,
            [feed = &m_reports](const QString &instanceName, quint64 count, const QString &reason) {
                feed->postDrops(instanceName, count, reason);
            },
            Qt::DirectConnection);
    }

    // Has the batches the manager makes after its signal holdSignal (whose first argument is the instance
    // name) wait for the recording until releaseRecording for that instance: for a report that leads to
    // a new signal list on this thread, which the batches after it already follow.
    template<typename Manager, typename Base, typename... Args>
    void holdRecordingAfter(Manager *manager, void (Base::*holdSignal)(const QString &, Args...))
    {
        QObject::connect(
            manager, holdSignal, manager,
            [tap = batchTap()](const QString &instanceName, const std::decay_t<Args> &...) { tap->hold(instanceName); },
            Qt::DirectConnection);
    }

    // Lets the recording go on with the instance's batches held since holdRecordingAfter's signal; call
    // it once the new signal list (if any) has been announced.
    void releaseRecording(const QString &instanceName) { batchTap()->release(instanceName); }

    // Runs slot on this thread for every emission of the manager's signal, in order with the manager's
    // other reports. Connect the manager's signals through here, never queued on their own.
    template<typename Manager, typename Signal, typename Slot>
    void relayReport(Manager *manager, Signal signal, Slot slot, ReportQueue::Kind kind = ReportQueue::Kind::Prompt)
    {
        m_reports.relay(manager, signal, std::move(slot), kind);
    }

    // Disconnects every instance, then ends the manager's thread. Call it from the destructor of the
    // derived class, while the manager's reports can still reach it; later calls do nothing.
    void stopManager();

    QObject *manager() const { return m_manager; }

    // The data signals of every instance's configuration record (anything with a `comSignals` list).
    template<typename Records>
    static QList<DataSignal> signalsOfRecords(const Records &records)
    {
        QList<DataSignal> result;
        for (const auto &record : records) {
            for (const ComSignalConfig &signal : record.comSignals)
                result.append(signal.dataSignal);
        }
        return result;
    }

    // Keeps a new record (of the configuration type the manager's addConnection takes) named
    // instanceName in records and has the manager add its connection; false, with nothing kept, for
    // an empty or taken name or when the manager refuses.
    template<typename Record>
    bool addInstanceRecord(QMap<QString, Record> &records, const QString &instanceName)
    {
        const QByteArray caller = callerName("createInstance");
        if (!acceptsNewInstanceName(instanceName, records.contains(instanceName), caller.constData()))
            return false;
        Record record;
        record.instanceName = instanceName;
        records.insert(instanceName, record);
        if (askManager("addConnection", record))
            return true;
        records.remove(instanceName);
        qWarning() << caller.constData() << "- failed to create instance:" << instanceName;
        return false;
    }

    // Has the manager remove the connection of a held instance, drops its record and runs
    // forgetInstance() (what else the plug-in keeps of it, and its last state); false for an
    // unknown name or when the manager fails.
    template<typename Record, typename Forget>
    bool removeInstanceRecord(QMap<QString, Record> &records, const QString &instanceName, Forget forgetInstance)
    {
        const QByteArray caller = callerName("removeInstance");
        if (!records.contains(instanceName)) {
            qWarning() << caller.constData() << "- instance not found:" << instanceName;
            return false;
        }
        const bool removed = askManager("removeConnection", instanceName);
        records.remove(instanceName);
        if (!removed)
            qWarning() << caller.constData() << "- failed to remove instance:" << instanceName;
        forgetInstance();
        return removed;
    }

    // The record of a held instance; null for an unknown name, which is logged with method and reported
    // as the instance's error "Instance not found".
    template<typename Record>
    Record *heldRecord(QMap<QString, Record> &records, const QString &instanceName, const char *method)
    {
        const auto it = records.find(instanceName);
        if (it != records.end())
            return &*it;
        reportUnknownInstance(instanceName, method);
        return nullptr;
    }

    // Calls a manager slot that answers a bool and waits for its answer; false when it cannot be called.
    template<typename... Args>
    bool askManager(const char *method, const Args &...args)
    {
        bool answer = false;
        if (!m_manager
            || !QMetaObject::invokeMethod(m_manager, method, Qt::BlockingQueuedConnection,
                                          Q_RETURN_ARG(bool, answer), argument(args)...)) {
            warnUncallable(method);
            return false;
        }
        return answer;
    }

    // Calls a manager slot, queued or blocking; one that cannot be called is logged.
    template<typename... Args>
    void tellManager(const char *method, Qt::ConnectionType type, const Args &...args)
    {
        if (!m_manager || !QMetaObject::invokeMethod(m_manager, method, type, argument(args)...))
            warnUncallable(method);
    }

    // Whether the manager's reports for the instance still count. An instance is set DisConnected when
    // it is removed: the states its connection reports while going must not make it look busy again.
    virtual bool holdsInstance(const QString &instanceName) const;
    // Applies a state the manager reported; applyLinkState unless overridden.
    virtual void applyManagerState(const QString &instanceName, Enums::ComState state);

private slots:
    void onManagerState(const QString &instanceName, Enums::ComState state);
    void onManagerError(const QString &instanceName, const QString &message);

private:
    template<typename T>
    static QGenericArgument argument(const T &value)
    {
        return QArgument<T>(QMetaType::fromType<T>().name(), value);
    }

    void runManager(QObject *manager, const QString &threadName, std::function<void()> initialize);
    // "<plug-in class>::<method>()", for log lines.
    QByteArray callerName(const char *method) const;
    void reportUnknownInstance(const QString &instanceName, const char *method);
    void warnUncallable(const char *method) const;

    QObject *m_manager = nullptr;
    QThread *m_managerThread = nullptr;
    DisplayFeed m_reports;
};
