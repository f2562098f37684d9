/*
 * Drives one serial worker on a thread of its own and turns its reports into signals that carry
 * the instance name. The first connect creates thread and worker, later connects reuse them, and
 * cleanup ends both. Control goes to the worker through invoked calls, a queued start and a
 * blocking stop, while its reports come back through one report queue. Two flags, one for a
 * requested start and one for an open port, decide whether a disconnect has work to do and whether
 * samples are passed on.
 */
#include "serialconnection.h"

#include "serialworker.h"

#include "core/threadstop.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>

SerialConnection::SerialConnection(QObject *parent)
    : QObject(parent)
{
}

SerialConnection::~SerialConnection()
{
    cleanup();
}

void SerialConnection::connect(const SerialConfigData &configData)
{
    QMutexLocker locker(&m_mutex);
    m_instanceName = configData.instanceName;
    // Emitted with m_mutex held, and the mutex is not recursive: a directly connected receiver
    // that called isRunning() would lock up. The manager therefore takes these signals through its
    // queue.
    emit comStateChanged(m_instanceName, Enums::ComState::Connecting);
    // Has to come before the start is queued, since m_worker is null until the first connect.
    initializeWorkerThread();
    // Set here and not on the worker's answer, so a disconnect that arrives before the port is
    // reported open still stops the worker.
    m_startRequested = true;
    if (!QMetaObject::invokeMethod(m_worker, "start", Qt::QueuedConnection, Q_ARG(SerialConfigData, configData)))
        qWarning() << "SerialConnection::connect() - cannot invoke start for instance:" << m_instanceName;
}

void SerialConnection::disconnect()
{
    QMutexLocker locker(&m_mutex);
    if (!m_running && !m_startRequested)
        return;
    stopLocked();
}

// The caller holds m_mutex; disconnect() and cleanup() both take it first.
void SerialConnection::stopLocked()
{
    emit comStateChanged(m_instanceName, Enums::ComState::DisConnecting);
    // Returns only when the worker has run its stop, so DisConnected below is not emitted early.
    // Called on the worker's own thread, this would wait for itself forever.
    if (m_worker && !QMetaObject::invokeMethod(m_worker, "stop", Qt::BlockingQueuedConnection))
        qWarning() << "SerialConnection::disconnect() - cannot invoke stop for instance:" << m_instanceName;
    m_running = false;
    m_startRequested = false;
    // Everything the worker reported up to its stop is already queued to this object; the marker
    // queued now comes after it, so states of the stopped run (a late WaitingForData of a start that
    // was still pending, its own DisConnected) cannot reopen the gate or restart the watchdog.
    m_ignoringStoppedRun = true;
    QMetaObject::invokeMethod(this, [this] { m_ignoringStoppedRun = false; }, Qt::QueuedConnection);
    emit comStateChanged(m_instanceName, Enums::ComState::DisConnected);
}

bool SerialConnection::isRunning() const
{
    QMutexLocker locker(&m_mutex);
    return m_running;
}

// Can be repeated: a second run, such as the destructor's after the manager's, finds both flags
// false and no thread, and only clears the name again.
void SerialConnection::cleanup()
{
    QMutexLocker locker(&m_mutex);
    if (m_running || m_startRequested)
        stopLocked();
    cleanupWorkerThread();
    m_instanceName.clear();
}

void SerialConnection::initializeWorkerThread()
{
    // One thread and worker serve all connects until cleanup, so a reconnect does not relay the
    // signals twice.
    if (m_workerThread || m_worker)
        return;
    m_workerThread = new QThread(this);
    // Created without a parent, because Qt does not move an object that has one to another thread.
    m_worker = new SerialWorker;
    m_worker->moveToThread(m_workerThread);
    // Through one queue, so that the lines of one read cross together and in order with the states.
    using Kind = ReportQueue::Kind;
    m_workerReports.relay(
        m_worker, &SerialWorker::dataProcessed, [this](const DataSample &sample) { onWorkerDataReceived(sample); },
        Kind::Bulk);
    m_workerReports.relay(
        m_worker, &SerialWorker::rawDataProcessed, [this](const RawFrame &frame) { onWorkerRawDataReceived(frame); },
        Kind::Bulk);
    m_workerReports.relay(
        m_worker, &SerialWorker::comStateChanged,
        [this](Enums::ComState state) { onWorkerComStateChanged(state); }, Kind::Prompt);
    m_workerReports.relay(
        m_worker, &SerialWorker::errorOccurred, [this](const QString &message) { onWorkerError(message); },
        Kind::Prompt);
    m_workerReports.relay(
        m_worker, &SerialWorker::diagnosticOccurred,
        [this](const QString &message, Enums::NotificationSeverity severity) { onWorkerDiagnostic(message, severity); },
        Kind::Prompt);
    m_workerReports.relay(
        m_worker, &SerialWorker::frameDropped, [this](const QString &reason) { onWorkerFrameDropped(reason); },
        Kind::Bulk);
    m_workerReports.relay(
        m_worker, &SerialWorker::signalsDiscovered,
        [this](const QStringList &columnNames, bool fromHeader) { onWorkerSignalsDiscovered(columnNames, fromHeader); },
        Kind::Prompt);
    QObject::connect(m_workerThread, &QThread::started, m_worker, &SerialWorker::initialize, Qt::QueuedConnection);
    QObject::connect(m_workerThread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_workerThread->start(QThread::InheritPriority);
}

void SerialConnection::cleanupWorkerThread()
{
    if (!m_workerThread)
        return;
    if (m_worker) {
        // A blocking call to a thread that is not running would never return, hence the check
        // first.
        if (m_workerThread->isRunning()
            && !QMetaObject::invokeMethod(m_worker, "stop", Qt::BlockingQueuedConnection)) {
            qWarning() << "SerialConnection::cleanupWorkerThread() - cannot invoke stop for instance:"
                       << m_instanceName;
        }
        // Deleted by its thread's finished signal.
        m_worker = nullptr;
    }
    // Qt aborts the program when a running QThread is destroyed, so the thread is stopped before
    // it is released.
    stopThread(m_workerThread, "SerialConnection::cleanupWorkerThread()");
    m_workerThread->deleteLater();
    m_workerThread = nullptr;
}

void SerialConnection::onWorkerDataReceived(const DataSample &sample)
{
    // The gate opens with the first state that means an open port and closes with a stop, an error
    // or a loss.
    if (!m_running)
        return;
    DataBatch batch;
    batch.instanceName = m_instanceName;
    batch.samples.append(sample);
    emit dataReceived(m_instanceName, batch);
}

void SerialConnection::onWorkerRawDataReceived(const RawFrame &frame)
{
    if (!m_running)
        return;
    emit rawDataReceived(m_instanceName, frame);
}

void SerialConnection::onWorkerComStateChanged(Enums::ComState state)
{
    if (m_ignoringStoppedRun)
        return;
    switch (state) {
    case Enums::ComState::DisConnected:
    case Enums::ComState::ConnectError:
    case Enums::ComState::ConnectionLost:
        // The run has ended by itself. With both flags cleared, a later disconnect() returns at
        // once and emits no further states.
        m_running = false;
        m_startRequested = false;
        break;
    case Enums::ComState::Connected:
    case Enums::ComState::NotReceivingData:
    case Enums::ComState::WaitingForData:
        m_running = true;
        break;
    // Other states leave the flags alone and are only passed on.
    default:
        break;
    }
    emit comStateChanged(m_instanceName, state);
}

void SerialConnection::onWorkerError(const QString &message)
{
    if (m_ignoringStoppedRun)
        return;
    qWarning() << "SerialConnection::onWorkerError() - instance:" << m_instanceName << "error:" << message;
    emit errorOccurred(m_instanceName, message);
}

void SerialConnection::onWorkerDiagnostic(const QString &message, Enums::NotificationSeverity severity)
{
    // Passed on whether or not the port is open, so a message made during opening gets out too.
    emit diagnosticOccurred(m_instanceName, message, severity);
}

void SerialConnection::onWorkerFrameDropped(const QString &reason)
{
    emit frameDropped(m_instanceName, reason);
}

void SerialConnection::onWorkerSignalsDiscovered(const QStringList &columnNames, bool fromHeader)
{
    emit signalsDiscovered(m_instanceName, columnNames, fromHeader);
}
