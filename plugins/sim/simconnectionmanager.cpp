/*
 * Binds the base class's connection templates to SimConnection; the instance name in the
 * configuration selects the connection that each call acts on.
 */
#include "simconnectionmanager.h"

#include "simconnection.h"

bool SimConnectionManager::addConnection(const SimConfigData &configData)
{
    return addConnectionOf<SimConnection>(configData.instanceName);
}

bool SimConnectionManager::connect(const SimConfigData &configData)
{
    return withConnection<SimConnection>(configData.instanceName, "connect", [&configData](SimConnection *connection) {
        connection->connect(configData);
    });
}
