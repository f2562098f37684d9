#pragma once

#include "core/complugininterface.h"
#include "core/reportqueue.h"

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
// The manager's reports reach this thread through one ReportQueue, in the order it made them: the
// samples and raw frames of one turn of the manager thread cross together, and each still comes out as
// a signal of its own.
//
// A manager has the slots initialize() and disconnectAll() and the signals dataProcessed,
// rawDataProcessed, comStateChanged and errorOccurred, with the arguments of the plug-in's signals.
class ManagedComPlugin : public ComPluginInterface
{
    Q_OBJECT

public:
    using ComPluginInterface::ComPluginInterface;
    ~ManagedComPlugin() override;

    // Always usable: the manager thread needs nothing from the machine.
    bool isAvailable() const override;

protected:
    // Moves the manager onto a new thread called threadName, wires its reports and starts the thread,
    // whose start runs the manager's initialize(). The thread deletes the manager when it ends.
    template<typename Manager>
    void startManager(Manager *manager, const QString &threadName)
    {
        using Kind = ReportQueue::Kind;
        relayReport(
            manager, &Manager::dataProcessed,
            [this](const QString &instanceName, const DataBatch &batch) { emit dataReceived(instanceName, batch); },
            Kind::Bulk);
        relayReport(
            manager, &Manager::rawDataProcessed,
            [this](const QString &instanceName, const RawFrame &frame) { emit rawDataReceived(instanceName, frame); },
            Kind::Bulk);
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
        relayReport(
            manager, &Manager::frameDropped,
            [this](const QString &instanceName, const QString &reason) { onManagerDrop(instanceName, reason); },
            ReportQueue::Kind::Bulk);
    }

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
    void onManagerDrop(const QString &instanceName, const QString &reason);

private:
    template<typename T>
    static QGenericArgument argument(const T &value)
    {
        return QArgument<T>(QMetaType::fromType<T>().name(), value);
    }

    void runManager(QObject *manager, const QString &threadName, std::function<void()> initialize);
    void warnUncallable(const char *method) const;

    QObject *m_manager = nullptr;
    QThread *m_managerThread = nullptr;
    ReportQueue m_reports{this};
};
