/*
 * Runs one S7 instance through a worker on a thread of its own and passes the worker's samples,
 * states and errors on under the instance's name. The first connect builds thread and worker, and
 * the start waits until the worker reports that it is initialized; disconnect stops the worker but
 * keeps both for the next connect, and only cleanup takes them down. m_active marks a connection
 * that is wanted or running, m_forwarding lets data through. Worker signals arrive queued, while
 * stopping blocks until the worker has finished.
 */
#include "simaticconnection.h"

#include "simaticworker.h"

#include "core/threadstop.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>

SimaticConnection::SimaticConnection(QObject *parent)
    : InstanceConnection(parent)
{
}

SimaticConnection::~SimaticConnection()
{
    // Ends the worker thread while the members that its shutdown uses still exist.
    cleanup();
}

void SimaticConnection::connect(const SimaticConfigData &configData)
{
    QMutexLocker locker(&m_mutex);
    if (m_active) {
        qWarning() << "SimaticConnection::connect() - already active for instance:" << configData.instanceName;
        return;
    }
    m_instanceName = configData.instanceName;
    // Set before the link is up, so that a second connect during the attempt is turned away. A
    // failed attempt clears it in onWorkerComStateChanged.
    m_active = true;
    emit comStateChanged(m_instanceName, Enums::ComState::Connecting);

    if (!m_workerThread && !m_worker) {
        // Kept for onWorkerInitialized, because start must not run before the worker's initialize
        // has finished.
        m_pendingConfig = configData;
        initializeWorkerThread();
        return;
    }
    if (!m_workerInitialized) {
        // The first start is still waiting for the worker; it takes this configuration.
        m_pendingConfig = configData;
        return;
    }
    if (!QMetaObject::invokeMethod(m_worker, "start", Qt::QueuedConnection, Q_ARG(SimaticConfigData, configData)))
        qWarning() << "SimaticConnection::connect() - cannot invoke start for instance:" << m_instanceName;
}

void SimaticConnection::initializeWorkerThread()
{
    m_workerThread = new QThread(this);
    // Created without a parent, because an object with a parent cannot be moved to another thread.
    m_worker = new SimaticWorker;
    m_workerInitialized = false;
    m_worker->moveToThread(m_workerThread);
    // Queued, so the worker never waits for this thread. That matters in stopWorker, where this
    // thread waits for the worker: a blocking signal in the other direction would lock both.
    QObject::connect(m_worker, &SimaticWorker::dataProcessed, this, &SimaticConnection::onWorkerDataReceived,
                     Qt::QueuedConnection);
    QObject::connect(m_worker, &SimaticWorker::rawDataProcessed, this, &SimaticConnection::onWorkerRawDataReceived,
                     Qt::QueuedConnection);
    QObject::connect(m_worker, &SimaticWorker::comStateChanged, this, &SimaticConnection::onWorkerComStateChanged,
                     Qt::QueuedConnection);
    QObject::connect(m_worker, &SimaticWorker::errorOccurred, this, &SimaticConnection::onWorkerError,
                     Qt::QueuedConnection);
    QObject::connect(m_workerThread, &QThread::started, m_worker, &SimaticWorker::initialize, Qt::QueuedConnection);
    // The worker is deleted through its own thread's end, so no code here may delete it directly.
    QObject::connect(m_workerThread, &QThread::finished, m_worker, &QObject::deleteLater);
    // Runs on this thread; the worker thread never waits for it.
    SimaticWorker *worker = m_worker;
    // The lambda carries the pointer only to compare it with m_worker, which tells a late report
    // of a dropped worker from one of the current worker.
    QObject::connect(
        m_worker, &SimaticWorker::initialized, this, [this, worker] { onWorkerInitialized(worker); },
        Qt::QueuedConnection);
    m_workerThread->start(QThread::InheritPriority);
}

void SimaticConnection::onWorkerInitialized(SimaticWorker *worker)
{
    QMutexLocker locker(&m_mutex);
    // A worker dropped by cleanup, or a connect undone by a disconnect, starts nothing.
    if (worker != m_worker)
        return;
    // Noted even when the connect has been undone meanwhile, so that the next connect can invoke
    // start directly.
    m_workerInitialized = true;
    if (!m_active)
        return;
    if (!QMetaObject::invokeMethod(m_worker, "start", Qt::QueuedConnection, Q_ARG(SimaticConfigData, m_pendingConfig)))
        qWarning() << "SimaticConnection::onWorkerInitialized() - cannot invoke start for instance:" << m_instanceName;
}

void SimaticConnection::stopWorker()
{
    // A blocking call to a thread that is not running would never return, as nothing there would
    // take it up.
    if (!m_worker || !m_workerThread || !m_workerThread->isRunning())
        return;
    // A worker blocked on a PLC that does not answer would hold this thread, and with it the plug-in
    // object's calls, for the PLC's whole time-out: cut the call short so that the stop runs at once.
    m_worker->interruptBlockingCall();
    // Returns only after stop has run on the worker's thread, so the callers can report
    // DisConnected or end the thread straight afterwards.
    if (!QMetaObject::invokeMethod(m_worker, "stop", Qt::BlockingQueuedConnection))
        qWarning() << "SimaticConnection - cannot invoke stop for instance:" << m_instanceName;
}

void SimaticConnection::disconnect()
{
    QMutexLocker locker(&m_mutex);
    if (!m_active)
        return;
    emit comStateChanged(m_instanceName, Enums::ComState::DisConnecting);
    stopWorker();
    // Samples the worker queued before it stopped are delivered after this call, and the data
    // slots drop them while this is false.
    m_forwarding = false;
    m_active = false;
    emit comStateChanged(m_instanceName, Enums::ComState::DisConnected);
}

bool SimaticConnection::isActive() const
{
    QMutexLocker locker(&m_mutex);
    // Tells whether data is let through, which begins when the worker reports Connected,
    // WaitingForData or NotReceivingData. m_active would already be true during the attempt.
    return m_forwarding;
}

void SimaticConnection::cleanup()
{
    QMutexLocker locker(&m_mutex);
    if (m_active) {
        stopWorker();
        m_forwarding = false;
        m_active = false;
        emit comStateChanged(m_instanceName, Enums::ComState::DisConnected);
    }
    cleanupWorkerThread();
    // Cleared last, because the state signal and the warnings on the way here still use the name.
    m_instanceName.clear();
}

void SimaticConnection::cleanupWorkerThread()
{
    if (!m_workerThread)
        return;
    if (m_worker) {
        // Comes before the thread is stopped, since the blocking stop needs that thread's event
        // loop, and before m_worker is cleared, since it is called through that pointer.
        stopWorker();
        // Deleted by its thread's finished signal.
        m_worker = nullptr;
    }
    m_workerInitialized = false;
    stopThread(m_workerThread, "SimaticConnection::cleanupWorkerThread()");
    m_workerThread->deleteLater();
    // With both pointers null, a later connect builds a new thread and worker.
    m_workerThread = nullptr;
}

void SimaticConnection::onWorkerDataReceived(const DataSample &sample)
{
    if (!m_forwarding)
        return;
    // Each sample travels as a batch of one.
    DataBatch batch;
    batch.instanceName = m_instanceName;
    batch.samples.append(sample);
    emit dataReceived(m_instanceName, batch);
}

void SimaticConnection::onWorkerRawDataReceived(const RawFrame &frame)
{
    if (!m_forwarding)
        return;
    emit rawDataReceived(m_instanceName, frame);
}

void SimaticConnection::onWorkerComStateChanged(Enums::ComState state)
{
    switch (state) {
    case Enums::ComState::DisConnected:
    case Enums::ComState::ConnectError:
    case Enums::ComState::ConnectionLost:
        // Allows a new connect after the worker has given up; without this, connect would report
        // the instance as already active.
        m_active = false;
        break;
    case Enums::ComState::Connected:
    case Enums::ComState::NotReceivingData:
    case Enums::ComState::WaitingForData:
        m_forwarding = true;
        m_active = true;
        break;
    // Other states, such as Connecting, leave both flags alone and are only passed on.
    default:
        break;
    }
    emit comStateChanged(m_instanceName, state);
}

void SimaticConnection::onWorkerError(const QString &message)
{
    qWarning() << "SimaticConnection::onWorkerError() - instance:" << m_instanceName << "error:" << message;
    // An error changes no flag; only a state reported by the worker does that.
    emit errorOccurred(m_instanceName, message);
}
