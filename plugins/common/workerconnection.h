#pragma once

#include "instanceconnection.h"

#include "core/datasample.h"
#include "core/reportqueue.h"

#include <QGenericArgument>
#include <QMutex>

#include <functional>
#include <type_traits>

class QThread;

// What a worker offers besides the slots and signals every worker has.
namespace WorkerTraits {

template<typename W, typename = void>
struct ReportsStates : std::false_type
{};
template<typename W>
struct ReportsStates<W, std::void_t<decltype(&W::comStateChanged)>> : std::true_type
{};

template<typename W, typename = void>
struct Initializes : std::false_type
{};
template<typename W>
struct Initializes<W, std::void_t<decltype(&W::initialize)>> : std::true_type
{};

template<typename W, typename = void>
struct Interrupts : std::false_type
{};
template<typename W>
struct Interrupts<W, std::void_t<decltype(&W::interruptBlockingCall)>> : std::true_type
{};

} // namespace WorkerTraits

// An instance's link whose device work runs in a worker object on a thread of its own. The
// connection lives on its plug-in's connection-manager thread, makes the worker thread at the first
// connect and keeps it, idle, across disconnects; cleanup ends it. The worker is reached only by
// queued calls ("start" queued, "stop" blocking-queued) and reports without the instance name, which
// the connection puts in front. Its reports cross in one ReportQueue, so that what one turn of the
// worker makes crosses together and in order.
//
// Samples and raw frames are passed on (each sample in a batch of its own) only while the link is
// up: from an up state (WaitingForData, Connected, NotReceivingData) until a down state
// (DisConnected, ConnectError, ConnectionLost) or a stop. A disconnect stops the worker whenever a
// start was asked for since the last stop, even before the worker has reported its link up, and
// does not wait on the device: a worker that can be interrupted is interrupted first. What the
// stopped run still reports afterwards (a late state or error) is dropped, so it cannot reopen the
// gate or make the instance look busy again.
//
// A worker has the slots start (with the configuration, or none) and stop and the signals
// dataProcessed(DataSample), rawDataProcessed(RawFrame) and errorOccurred(QString). When it has them,
// its slot initialize() runs on its thread before any other call, its signal
// comStateChanged(Enums::ComState) reports the link, and interruptBlockingCall() (safe from any
// thread) is called before each stop.
class WorkerConnection : public InstanceConnection
{
    Q_OBJECT

public:
    using InstanceConnection::InstanceConnection;
    // Ends the worker thread.
    ~WorkerConnection() override;

    // DisConnecting, blocking "stop", DisConnected; nothing when no start is in force and the link is
    // not up.
    void disconnect() override;
    // The link is up: samples are passed on.
    bool isActive() const override;
    // Disconnects and ends the worker thread; run before the connection is removed.
    void cleanup() override;

protected:
    // Guards every public call of the connection; take it in the derived connect.
    QMutex &mutex() const { return m_mutex; }
    const QString &instanceName() const { return m_instanceName; }
    // isActive() for a caller that holds the mutex.
    bool linkUp() const { return m_linkUp; }
    // Whether a start was asked for since the last stop and no down state came since.
    bool startInForce() const { return m_startInForce; }
    // The worker, or null while there is no worker thread.
    QObject *workerObject() const { return m_worker; }

    // Takes the name the reports carry and reports Connecting.
    void beginConnect(const QString &instanceName);

    // The worker; at the first call a Worker is made on a new thread, with its reports relayed here
    // and relayMore(worker) run to relay the reports only this kind of worker makes (see
    // forwardFromWorker) before the thread starts.
    template<typename Worker, typename RelayMore = void (*)(Worker *)>
    Worker *ensureWorker(RelayMore relayMore = [](Worker *) {})
    {
        if (m_worker)
            return static_cast<Worker *>(m_worker);
        auto *worker = new Worker;
        using Kind = ReportQueue::Kind;
        m_workerReports.relay(
            worker, &Worker::dataProcessed, [this](const DataSample &sample) { passSample(sample); }, Kind::Bulk);
        m_workerReports.relay(
            worker, &Worker::rawDataProcessed, [this](const RawFrame &frame) { passFrame(frame); }, Kind::Bulk);
        m_workerReports.relay(
            worker, &Worker::errorOccurred, [this](const QString &message) { onWorkerError(message); }, Kind::Prompt);
        if constexpr (WorkerTraits::ReportsStates<Worker>::value) {
            m_workerReports.relay(
                worker, &Worker::comStateChanged, [this](Enums::ComState state) { onWorkerState(state); },
                Kind::Prompt);
        }
        relayMore(worker);
        std::function<void()> initialize;
        if constexpr (WorkerTraits::Initializes<Worker>::value)
            initialize = [worker] { worker->initialize(); };
        if constexpr (WorkerTraits::Interrupts<Worker>::value)
            m_interrupt = [worker] { worker->interruptBlockingCall(); };
        runWorker(worker, std::move(initialize));
        return worker;
    }

    // Re-emits a worker's signal as the connection's signal of the same arguments with the instance
    // name in front, in order with the worker's other reports.
    template<typename Worker, typename Connection, typename... Args>
    void forwardFromWorker(Worker *worker, void (Worker::*signal)(Args...),
                           void (Connection::*connectionSignal)(const QString &, Args...), ReportQueue::Kind kind)
    {
        auto *connection = static_cast<Connection *>(this);
        m_workerReports.relay(
            worker, signal,
            [connection, connectionSignal](const std::decay_t<Args> &...args) {
                (connection->*connectionSignal)(connection->instanceName(), args...);
            },
            kind);
    }

    // Queues the worker's "start" with the configuration (none when not given) and puts the start in
    // force. Call it after ensureWorker(), with the mutex held.
    void requestStart(QGenericArgument configuration = QGenericArgument());

    // Opens the gate and reports state, for a connection whose link is up as soon as it asked for the
    // start.
    void reportLinkUp(Enums::ComState state);

    // Stops the worker, if it runs, and ends its thread; the worker is deleted by its thread.
    void endWorkerThread();

    // What a worker error does once it is logged: reports it. A connection whose worker cannot go on
    // after an error ends it here.
    virtual void workerFailed(const QString &message);

    // Turns the gate off and marks the start as no longer in force, as a down state does.
    void closeLink();

private:
    void runWorker(QObject *worker, std::function<void()> initialize);
    void stopLocked();
    void stopWorker();
    void passSample(const DataSample &sample);
    void passFrame(const RawFrame &frame);
    void onWorkerState(Enums::ComState state);
    void onWorkerError(const QString &message);
    QByteArray where(const char *method) const;

    QString m_instanceName;
    QObject *m_worker = nullptr;
    QThread *m_workerThread = nullptr;
    std::function<void()> m_interrupt;
    bool m_linkUp = false;
    bool m_startInForce = false;
    // Set by a stop until every report the stopped worker had queued has gone by.
    bool m_ignoringStoppedRun = false;
    mutable QMutex m_mutex;
    // The worker's reports, run on this thread in the order the worker made them.
    ReportQueue m_workerReports{this};
};
