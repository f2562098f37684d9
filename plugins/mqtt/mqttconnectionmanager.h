#pragma once

#include "core/comsignalconfig.h"
#include "core/databatch.h"
#include "core/discovereditem.h"
#include "core/enums.h"
#include "core/rawframe.h"

#include <QMap>
#include <QObject>
#include <QVariantMap>

class MqttConnection;

// Owns the MqttConnection of every MQTT instance on the plug-in's manager thread, where the broker
// clients and their sockets live too. Reached only by slots invoked by name; takes no lock since
// nothing but this thread touches it.
class MqttConnectionManager : public QObject
{
    Q_OBJECT

public:
    explicit MqttConnectionManager(QObject *parent = nullptr);
    ~MqttConnectionManager() override;

signals:
    void dataProcessed(const QString &instanceName, const DataBatch &batch);
    void rawDataProcessed(const QString &instanceName, const RawFrame &frame);
    void comStateChanged(const QString &instanceName, Enums::ComState state);
    void errorOccurred(const QString &instanceName, const QString &message);
    void diagnosticOccurred(const QString &instanceName, const QString &message,
                            Enums::NotificationSeverity severity);
    void discoveryItemFound(const QString &instanceName, const DiscoveredItem &item);
    void discoveryEnded(const QString &instanceName);

public slots:
    void initialize();
    bool addConnection(const QString &instanceName);
    bool removeConnection(const QString &instanceName);
    bool connect(const QString &instanceName, const QVariantMap &configValues);
    bool disconnect(const QString &instanceName);
    bool startDiscovery(const QString &instanceName, const QVariantMap &configValues);
    bool stopDiscovery(const QString &instanceName);
    bool setSignalList(const QString &instanceName, const QList<ComSignalConfig> &signalConfigs);
    // Ends every data and discovery link and removes every connection.
    void disconnectAll();
    int connectionCount();
    bool hasConnection(const QString &instanceName);

private:
    MqttConnection *find(const QString &instanceName, const char *slot);

    QMap<QString, MqttConnection *> m_connections;
};
