#include "simaticconnection.h"

#include "simaticworker.h"

#include <QDebug>
#include <QMutexLocker>

void SimaticConnection::connect(const SimaticConfigData &configData)
{
    QMutexLocker locker(&mutex());
    if (startInForce()) {
        qWarning() << "SimaticConnection::connect() - already active for instance:" << configData.instanceName;
        return;
    }
    beginConnect(configData.instanceName);
    ensureWorker<SimaticWorker>();
    requestStart(Q_ARG(SimaticConfigData, configData));
}

SimaticWorker *SimaticConnection::worker() const
{
    return static_cast<SimaticWorker *>(workerObject());
}
