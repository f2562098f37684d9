#pragma once

#include "serialconfigdata.h"

#include "plugins/common/instanceconnectionmanager.h"

#include <QStringList>

// Owns the connections of all serial instances, on a thread of its own. The plug-in object calls its
// slots by name only (blocking-queued but for "connect"); what the connections report comes back as
// queued signals that carry the instance name.
class SerialConnectionManager : public InstanceConnectionManager
{
    Q_OBJECT

public:
    using InstanceConnectionManager::InstanceConnectionManager;

signals:
    // A notice or folded warning of one instance.
    void diagnosticOccurred(const QString &instanceName, const QString &message,
                            Enums::NotificationSeverity severity);
    // A line of one instance was thrown away.
    void frameDropped(const QString &instanceName, const QString &reason);
    // The column layout of one instance became known.
    void signalsDiscovered(const QString &instanceName, const QStringList &columnNames, bool fromHeader);

public slots:
    // Creates the connection for configData.instanceName; false for an empty or taken name.
    bool addConnection(const SerialConfigData &configData);
    // Connects the instance with configData (reopens an open port); false for an unknown name.
    bool connect(const SerialConfigData &configData);
};
