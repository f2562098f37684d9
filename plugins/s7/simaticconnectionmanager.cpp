/*
 * Hands each configuration to the base templates, which create or look up the connection by its
 * instance name while holding the manager's mutex.
 */
#include "simaticconnectionmanager.h"

#include "simaticconnection.h"

bool SimaticConnectionManager::addConnection(const SimaticConfigData &configData)
{
    return addConnectionOf<SimaticConnection>(configData.instanceName);
}

bool SimaticConnectionManager::connect(const SimaticConfigData &configData)
{
    return withConnection<SimaticConnection>(configData.instanceName, "connect", [&configData](SimaticConnection *connection) {
        connection->connect(configData);
    });
}
