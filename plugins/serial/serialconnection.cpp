#include "serialconnection.h"

#include "serialworker.h"

#include <QMutexLocker>

void SerialConnection::connect(const SerialConfigData &configData)
{
    QMutexLocker locker(&mutex());
    beginConnect(configData.instanceName);
    ensureWorker<SerialWorker>([this](SerialWorker *worker) {
        using Kind = ReportQueue::Kind;
        forwardFromWorker(worker, &SerialWorker::diagnosticOccurred, &SerialConnection::diagnosticOccurred,
                          Kind::Prompt);
        forwardFromWorker(worker, &SerialWorker::frameDropped, &SerialConnection::frameDropped, Kind::Bulk);
        forwardFromWorker(worker, &SerialWorker::signalsDiscovered, &SerialConnection::signalsDiscovered,
                          Kind::Prompt);
    });
    requestStart(Q_ARG(SerialConfigData, configData));
}
