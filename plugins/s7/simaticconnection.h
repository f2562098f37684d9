#pragma once

#include "simaticconfigdata.h"

#include "plugins/common/workerconnection.h"

class SimaticWorker;

// One S7 instance on the connection-manager thread: a WorkerConnection whose SimaticWorker polls the
// PLC. A connect while an earlier one is still in force is refused. A stop first interrupts a PLC call
// the worker is blocked in, so that it never waits for the PLC's time-out.
class SimaticConnection : public WorkerConnection
{
    Q_OBJECT

public:
    using WorkerConnection::WorkerConnection;

    // Emits Connecting and queues "start" with the configuration; only logs while a connect is in force.
    void connect(const SimaticConfigData &configData);
    // The worker, for tests; null while there is no worker thread.
    SimaticWorker *worker() const;
};
