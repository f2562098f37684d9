#pragma once

#include "simconfigdata.h"

#include "core/enums.h"
#include "core/databatch.h"
#include "core/rawframe.h"

#include <QMutex>
#include <QObject>

class QThread;
class SimWorker;

// One simulated instance on the connection-manager thread. Owns a worker thread with one SimWorker,
// configures and starts the worker on connect (queued "start") and stops it on disconnect
// (blocking-queued "stop"), wraps each sample into a DataBatch and reports the instance's states.
// A disconnected connection keeps its idle worker thread and reuses it on the next connect; a worker
// error tears the thread down.
class SimConnection : public QObject
{
    Q_OBJECT

public:
    explicit SimConnection(QObject *parent = nullptr);
    ~SimConnection() override;

    // Configures and starts the worker; emits Connecting, then Connected (or DisConnected after
    // "Connection failed: %1" when the set-up throws). Only logs when already connected.
    void connect(const SimConfigData &configData);
    // Stops the worker and emits DisConnecting, DisConnected; nothing when not connected.
    void disconnect();
    // Whether the connection is connected.
    bool isConnected() const;
    // Disconnects when connected and stops the worker thread; run before the connection is removed.
    void cleanup();
    // The worker, for tests and benchmarks; null while there is no worker thread.
    SimWorker *worker() const { return m_worker; }

signals:
    // One sample of the instance, as a batch of one.
    void dataReceived(const QString &instanceName, const DataBatch &batch);
    // One raw text frame of the instance.
    void rawDataReceived(const QString &instanceName, const RawFrame &frame);
    // The instance's state changed.
    void comStateChanged(const QString &instanceName, Enums::ComState state);
    // The instance failed.
    void errorOccurred(const QString &instanceName, const QString &message);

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
};
