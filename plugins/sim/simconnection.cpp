#include "simconnection.h"

#include "simworker.h"

#include <QDebug>
#include <QMutexLocker>

#include <exception>

void SimConnection::connect(const SimConfigData &configData)
{
    QMutexLocker locker(&mutex());
    if (linkUp()) {
        qWarning() << "SimConnection::connect() - already connected for instance:" << configData.instanceName;
        return;
    }
    beginConnect(configData.instanceName);
    try {
        SimWorker *worker = initializeWorkerThread();
        // The worker is idle here (new, or stopped by a blocking-queued "stop"), so direct calls are safe.
        worker->setSignals(configData.dataSignals);
        worker->setUpdateRate(configData.updateRate);
        worker->setSignalVariation(configData.signalVariation);
        worker->setNoiseLevel(configData.noiseLevel);
        worker->setMode(configData.mode);
        requestStart();
        reportLinkUp(Enums::ComState::Connected);
    } catch (const std::exception &error) {
        qCritical().noquote() << "SimConnection::connect() - exception:" << error.what();
        emit errorOccurred(configData.instanceName,
                           QStringLiteral("Connection failed: %1").arg(QString::fromUtf8(error.what())));
        emit comStateChanged(configData.instanceName, Enums::ComState::DisConnected);
    }
}

SimWorker *SimConnection::worker() const
{
    return static_cast<SimWorker *>(workerObject());
}

SimWorker *SimConnection::initializeWorkerThread()
{
    // A disconnected connection keeps its idle worker thread, and the next connect runs it again with
    // the new settings: that is the normal way back, nothing to warn about.
    return ensureWorker<SimWorker>();
}

void SimConnection::workerFailed(const QString &message)
{
    closeLink();
    endWorkerThread();
    emit comStateChanged(instanceName(), Enums::ComState::ConnectError);
    emit errorOccurred(instanceName(), message);
}
