#pragma once

#include "serialconfigdata.h"

#include "plugins/common/workerconnection.h"

#include <QStringList>

// One serial instance on the connection-manager thread: a WorkerConnection whose SerialWorker owns
// the port. Every connect reports Connecting and queues "start", which reopens a port that is open;
// besides samples, raw frames, states and errors it passes on the worker's notices, dropped frames
// and announced columns.
class SerialConnection : public WorkerConnection
{
    Q_OBJECT

public:
    using WorkerConnection::WorkerConnection;

    // Emits Connecting and queues "start" with the configuration (reopens an open port).
    void connect(const SerialConfigData &configData);

signals:
    // A notice or folded warning of the instance.
    void diagnosticOccurred(const QString &instanceName, const QString &message,
                            Enums::NotificationSeverity severity);
    // A line of the instance was thrown away.
    void frameDropped(const QString &instanceName, const QString &reason);
    // The instance's column layout became known.
    void signalsDiscovered(const QString &instanceName, const QStringList &columnNames, bool fromHeader);
};
