#pragma once

#include "simconfigdata.h"

#include "plugins/serial/helpers/instanceconnection.h"

#include "core/reportqueue.h"

#include <QMutex>

class QThread;
class SimWorker;

// One simulated instance on the connection-manager thread. Owns a worker thread with one SimWorker,
// configures and starts the worker on connect (queued "start") and stops it on disconnect
// (blocking-queued "stop"), wraps each sample into a batch of one and reports the instance's states.
// A disconnected connection keeps its idle worker thread and reuses it on the next connect; a worker
// error tears the thread down.
class SimConnection : public InstanceConnection
{
    Q_OBJECT

public:
    explicit SimConnection(QObject *parent = nullptr);
    ~SimConnection() override;

    // Configures and starts the worker; emits Connecting, then Connected (or DisConnected after
    // "Connection failed: %1" when the set-up throws). Only logs when already connected.
    void connect(const SimConfigData &configData);
    // Stops the worker and emits DisConnecting, DisConnected; nothing when not connected.
    void disconnect() override;
    // Whether the connection is connected.
    bool isActive() const override;
    // Disconnects when connected and stops the worker thread; run before the connection is removed.
    void cleanup() override;
    // The worker, for tests and benchmarks; null while there is no worker thread.
    SimWorker *worker() const { return m_worker; }

private slots:
    void onWorkerDataReceived(const DataSample &sample);
    void onWorkerRawDataReceived(const RawFrame &frame);
    void onWorkerError(const QString &message);

private:
    void initializeWorkerThread();
    void cleanupWorkerThread();

    QString m_instanceName;
    SimWorker *m_worker = nullptr;
    QThread *m_workerThread = nullptr;
    QList<DataSignal> m_dataSignals;
    bool m_connected = false;
    mutable QMutex m_mutex;
    // The worker's reports, run on this thread in the order the worker made them.
    ReportQueue m_workerReports{this};
};
