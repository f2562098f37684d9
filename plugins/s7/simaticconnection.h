#pragma once

#include "simaticconfigdata.h"

#include "plugins/serial/helpers/instanceconnection.h"

#include <QMutex>

class QThread;
class SimaticWorker;

// One S7 instance on the connection-manager thread. Owns a worker thread with one SimaticWorker,
// starts it on connect (the first time once the worker has initialised itself) and stops it on
// disconnect; attaches the instance name to everything the worker reports and wraps each sample in a
// batch of one. A second connect while a connect is in force is refused.
class SimaticConnection : public InstanceConnection
{
    Q_OBJECT

public:
    explicit SimaticConnection(QObject *parent = nullptr);
    ~SimaticConnection() override;

    void connect(const SimaticConfigData &configData);
    void disconnect() override;
    // Samples are passed on: the worker has reported an open link and no disconnect came since.
    bool isActive() const override;
    // Stops an active worker and its thread; run before the connection is removed.
    void cleanup() override;
    // The worker, for tests; null while there is no worker thread.
    SimaticWorker *worker() const { return m_worker; }

private slots:
    void onWorkerDataReceived(const DataSample &sample);
    void onWorkerRawDataReceived(const RawFrame &frame);
    void onWorkerComStateChanged(Enums::ComState state);
    void onWorkerError(const QString &message);

private:
    void initializeWorkerThread();
    void onWorkerInitialized(SimaticWorker *worker);
    void stopWorker();
    void cleanupWorkerThread();

    QString m_instanceName;
    SimaticWorker *m_worker = nullptr;
    QThread *m_workerThread = nullptr;
    // The configuration of the connect that waits for the new worker to initialise itself.
    SimaticConfigData m_pendingConfig;
    bool m_workerInitialized = false;
    bool m_forwarding = false;
    bool m_active = false;
    mutable QMutex m_mutex;
};
