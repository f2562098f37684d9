#include "workerconnection.h"

#include "core/threadstop.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>

WorkerConnection::~WorkerConnection()
{
    cleanup();
}

void WorkerConnection::disconnect()
{
    QMutexLocker locker(&m_mutex);
    if (!m_linkUp && !m_startInForce)
        return;
    stopLocked();
}

bool WorkerConnection::isActive() const
{
    QMutexLocker locker(&m_mutex);
    return m_linkUp;
}

void WorkerConnection::cleanup()
{
    QMutexLocker locker(&m_mutex);
    if (m_linkUp || m_startInForce)
        stopLocked();
    endWorkerThread();
    m_instanceName.clear();
}

void WorkerConnection::beginConnect(const QString &instanceName)
{
    m_instanceName = instanceName;
    emit comStateChanged(m_instanceName, Enums::ComState::Connecting);
}

void WorkerConnection::runWorker(QObject *worker, std::function<void()> initialize)
{
    m_worker = worker;
    m_workerThread = new QThread(this);
    m_workerThread->setObjectName(
            QStringLiteral("%1-%2").arg(QString::fromLatin1(worker->metaObject()->className()), m_instanceName));
    worker->moveToThread(m_workerThread);
    // Posted before the thread runs, so it comes before any start the connection queues.
    if (initialize)
        QMetaObject::invokeMethod(worker, std::move(initialize), Qt::QueuedConnection);
    QObject::connect(m_workerThread, &QThread::finished, worker, &QObject::deleteLater);
    m_workerThread->start(QThread::InheritPriority);
}

void WorkerConnection::requestStart(QGenericArgument configuration)
{
    m_startInForce = true;
    if (!m_worker || !QMetaObject::invokeMethod(m_worker, "start", Qt::QueuedConnection, configuration))
        qWarning() << where("requestStart").constData() << "cannot invoke start for instance:" << m_instanceName;
}

void WorkerConnection::reportLinkUp(Enums::ComState state)
{
    m_linkUp = true;
    emit comStateChanged(m_instanceName, state);
}

void WorkerConnection::closeLink()
{
    m_linkUp = false;
    m_startInForce = false;
}

void WorkerConnection::stopLocked()
{
    emit comStateChanged(m_instanceName, Enums::ComState::DisConnecting);
    stopWorker();
    closeLink();
    // Everything the worker reported up to its stop is already queued to this object; the marker
    // queued now comes after it, so states of the stopped run (a late WaitingForData of a start that
    // was still pending, its own DisConnected) cannot reopen the gate or restart the watchdog.
    m_ignoringStoppedRun = true;
    QMetaObject::invokeMethod(this, [this] { m_ignoringStoppedRun = false; }, Qt::QueuedConnection);
    emit comStateChanged(m_instanceName, Enums::ComState::DisConnected);
}

void WorkerConnection::stopWorker()
{
    if (!m_worker || !m_workerThread || !m_workerThread->isRunning())
        return;
    // A worker blocked on a device that does not answer would hold this thread, and with it the
    // plug-in object's calls, for the device's whole time-out: cut the call short first.
    if (m_interrupt)
        m_interrupt();
    if (!QMetaObject::invokeMethod(m_worker, "stop", Qt::BlockingQueuedConnection))
        qWarning() << where("stopWorker").constData() << "cannot invoke stop for instance:" << m_instanceName;
}

void WorkerConnection::endWorkerThread()
{
    if (!m_workerThread)
        return;
    if (m_worker) {
        stopWorker();
        // Deleted by its thread's finished signal.
        m_worker = nullptr;
        m_interrupt = nullptr;
    }
    stopThread(m_workerThread, where("endWorkerThread").constData());
    m_workerThread->deleteLater();
    m_workerThread = nullptr;
}

void WorkerConnection::passSample(const DataSample &sample)
{
    // Samples queued before a stop must not outlive it.
    if (!m_linkUp)
        return;
    DataBatch batch;
    batch.instanceName = m_instanceName;
    batch.samples.append(sample);
    emit dataReceived(m_instanceName, batch);
}

void WorkerConnection::passFrame(const RawFrame &frame)
{
    if (!m_linkUp)
        return;
    emit rawDataReceived(m_instanceName, frame);
}

void WorkerConnection::onWorkerState(Enums::ComState state)
{
    if (m_ignoringStoppedRun)
        return;
    switch (state) {
    case Enums::ComState::DisConnected:
    case Enums::ComState::ConnectError:
    case Enums::ComState::ConnectionLost:
        closeLink();
        break;
    case Enums::ComState::Connected:
    case Enums::ComState::NotReceivingData:
    case Enums::ComState::WaitingForData:
        m_linkUp = true;
        break;
    default:
        break;
    }
    emit comStateChanged(m_instanceName, state);
}

void WorkerConnection::onWorkerError(const QString &message)
{
    if (m_ignoringStoppedRun)
        return;
    qWarning() << where("onWorkerError").constData() << "instance:" << m_instanceName << "error:" << message;
    workerFailed(message);
}

void WorkerConnection::workerFailed(const QString &message)
{
    emit errorOccurred(m_instanceName, message);
}

QByteArray WorkerConnection::where(const char *method) const
{
    return QByteArray(metaObject()->className()) + "::" + method + "() -";
}
