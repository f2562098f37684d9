#include "simconnection.h"

#include "simworker.h"

#include "core/threadstop.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>

#include <exception>

SimConnection::SimConnection(QObject *parent)
    : InstanceConnection(parent)
{
}

SimConnection::~SimConnection()
{
    cleanup();
}

void SimConnection::connect(const SimConfigData &configData)
{
    QMutexLocker locker(&m_mutex);
    if (m_connected) {
        qWarning() << "SimConnection::connect() - already connected for instance:" << configData.instanceName;
        return;
    }
    m_instanceName = configData.instanceName;
    m_dataSignals = configData.dataSignals;
    emit comStateChanged(m_instanceName, Enums::ComState::Connecting);

    try {
        initializeWorkerThread();
        if (m_worker) {
            // The worker is idle here (new, or stopped by a blocking-queued "stop"), so direct calls are safe.
            m_worker->setSignals(m_dataSignals);
            m_worker->setUpdateRate(configData.updateRate);
            m_worker->setSignalVariation(configData.signalVariation);
            m_worker->setNoiseLevel(configData.noiseLevel);
            m_worker->setMode(configData.mode);
            if (!QMetaObject::invokeMethod(m_worker, "start", Qt::QueuedConnection))
                qWarning() << "SimConnection::connect() - cannot invoke start for instance:" << m_instanceName;
        }
        m_connected = true;
        emit comStateChanged(m_instanceName, Enums::ComState::Connected);
    } catch (const std::exception &error) {
        qCritical().noquote() << "SimConnection::connect() - exception:" << error.what();
        emit errorOccurred(m_instanceName, QStringLiteral("Connection failed: %1").arg(QString::fromUtf8(error.what())));
        emit comStateChanged(m_instanceName, Enums::ComState::DisConnected);
    }
}

void SimConnection::disconnect()
{
    QMutexLocker locker(&m_mutex);
    if (!m_connected)
        return;
    emit comStateChanged(m_instanceName, Enums::ComState::DisConnecting);
    if (m_worker && !QMetaObject::invokeMethod(m_worker, "stop", Qt::BlockingQueuedConnection))
        qWarning() << "SimConnection::disconnect() - cannot invoke stop for instance:" << m_instanceName;
    m_connected = false;
    emit comStateChanged(m_instanceName, Enums::ComState::DisConnected);
}

bool SimConnection::isActive() const
{
    QMutexLocker locker(&m_mutex);
    return m_connected;
}

void SimConnection::cleanup()
{
    // disconnect() takes the mutex itself.
    if (isActive())
        disconnect();
    cleanupWorkerThread();
    m_dataSignals.clear();
    m_instanceName.clear();
}

void SimConnection::initializeWorkerThread()
{
    if (m_workerThread || m_worker) {
        qWarning() << "SimConnection::initializeWorkerThread() - worker thread already exists";
        return;
    }
    m_workerThread = new QThread(this);
    m_workerThread->setObjectName(QStringLiteral("SimWorker-%1").arg(m_instanceName));
    m_worker = new SimWorker;
    m_worker->moveToThread(m_workerThread);
    // Through one queue, so that what one turn of the worker makes crosses together, in order.
    using Kind = ReportQueue::Kind;
    m_workerReports.relay(
        m_worker, &SimWorker::dataProcessed, [this](const DataSample &sample) { onWorkerDataReceived(sample); },
        Kind::Bulk);
    m_workerReports.relay(
        m_worker, &SimWorker::rawDataProcessed, [this](const RawFrame &frame) { onWorkerRawDataReceived(frame); },
        Kind::Bulk);
    m_workerReports.relay(
        m_worker, &SimWorker::errorOccurred, [this](const QString &message) { onWorkerError(message); },
        Kind::Prompt);
    QObject::connect(m_workerThread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_workerThread->start(QThread::InheritPriority);
}

void SimConnection::cleanupWorkerThread()
{
    if (!m_workerThread)
        return;
    if (m_worker) {
        if (m_workerThread->isRunning()
            && !QMetaObject::invokeMethod(m_worker, "stop", Qt::BlockingQueuedConnection)) {
            qWarning() << "SimConnection::cleanupWorkerThread() - cannot invoke stop for instance:" << m_instanceName;
        }
        // Deleted by its thread's finished signal.
        m_worker = nullptr;
    }
    stopThread(m_workerThread, "SimConnection::cleanupWorkerThread()");
    m_workerThread->deleteLater();
    m_workerThread = nullptr;
}

void SimConnection::onWorkerDataReceived(const DataSample &sample)
{
    // Samples queued before a disconnect must not outlive it.
    if (!m_connected)
        return;
    DataBatch batch;
    batch.instanceName = m_instanceName;
    batch.samples.append(sample);
    emit dataReceived(m_instanceName, batch);
}

void SimConnection::onWorkerRawDataReceived(const RawFrame &frame)
{
    if (!m_connected)
        return;
    emit rawDataReceived(m_instanceName, frame);
}

void SimConnection::onWorkerError(const QString &message)
{
    qWarning() << "SimConnection::onWorkerError() - instance:" << m_instanceName << "error:" << message;
    m_connected = false;
    cleanupWorkerThread();
    emit comStateChanged(m_instanceName, Enums::ComState::ConnectError);
    emit errorOccurred(m_instanceName, message);
}
