#pragma once

#include "simaticconfigdata.h"

#include "plugins/common/instanceconnectionmanager.h"

// Owns the connections of all S7 instances, on a thread of its own. The plug-in object calls its
// slots by name only (queued for "connect" and "disconnect", blocking-queued otherwise); what the
// connections report comes back as queued signals that carry the instance name.
class SimaticConnectionManager : public InstanceConnectionManager
{
    Q_OBJECT

public:
    using InstanceConnectionManager::InstanceConnectionManager;

public slots:
    // Creates the connection for configData.instanceName; false for an empty or taken name.
    bool addConnection(const SimaticConfigData &configData);
    // Connects the instance with configData; false for an unknown name.
    bool connect(const SimaticConfigData &configData);
};
