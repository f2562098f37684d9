#pragma once

#include "simconfigdata.h"

#include "plugins/common/instanceconnectionmanager.h"

// Owns the connections of all simulated instances, on a thread of its own. The plug-in object calls
// its slots by name only (blocking-queued but for "connect"); what the connections report comes back
// as queued signals that carry the instance name.
class SimConnectionManager : public InstanceConnectionManager
{
    Q_OBJECT

public:
    using InstanceConnectionManager::InstanceConnectionManager;

public slots:
    // Creates the connection for configData.instanceName; false for an empty or taken name.
    bool addConnection(const SimConfigData &configData);
    // Connects the instance with configData; false for an unknown name.
    bool connect(const SimConfigData &configData);
};
