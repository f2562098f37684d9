#pragma once

#include "simconfigdata.h"

#include "plugins/common/workerconnection.h"

class SimWorker;

// One simulated instance on the connection-manager thread: a WorkerConnection whose SimWorker
// generates the samples. A connect configures the idle worker directly, queues "start" and reports
// Connected at once, as the simulation sends at once. A disconnected connection keeps its idle worker
// thread and reuses it on the next connect; a worker error tears the thread down.
class SimConnection : public WorkerConnection
{
    Q_OBJECT

public:
    using WorkerConnection::WorkerConnection;

    // Configures and starts the worker; emits Connecting, then Connected (or DisConnected after
    // "Connection failed: %1" when the set-up throws). Only logs when already connected.
    void connect(const SimConfigData &configData);
    // The worker, for tests and benchmarks; null while there is no worker thread.
    SimWorker *worker() const;

protected:
    // Ends the worker thread and reports ConnectError before the error.
    void workerFailed(const QString &message) override;

private:
    SimWorker *initializeWorkerThread();
};
