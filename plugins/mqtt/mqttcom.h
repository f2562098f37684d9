#pragma once

#include "core/managedcomplugin.h"

#include <QHash>
#include <QSet>

// The plug-in object of plug-in type "MQTT". Lives on the GUI thread and does no network work: it
// keeps the instance names, their no-data timeouts and the last signal list, describes the ten
// configuration fields and hands every request to its connection manager on a thread of its own.
// Signals are found on the broker by discovery (AutoDiscover); signal-list files are refused.
class MqttCom : public ManagedComPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ComPluginInterface_iid)
    Q_INTERFACES(ComPluginInterface)

public:
    explicit MqttCom(QObject *parent = nullptr);
    // Ends every link, then stops the manager thread.
    ~MqttCom() override;

    QString pluginType() const override;
    bool createInstance(const QString &instanceName) override;
    bool removeInstance(const QString &instanceName) override;
    QList<ConfigFieldDescriptor> getConfigFields() const override;
    QList<DataSignal> allSignals() const override;
    Enums::SignalDiscoveryMode getSignalDiscoveryMode() const override;
    int noDataTimeoutMs(const QString &instanceName) const override;

public slots:
    void setSignalListFilePath(const QString &path, const QString &instanceName) override;
    void setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals) override;
    void connect(const QString &instanceName, const QVariantMap &configValues) override;
    void disconnect(const QString &instanceName) override;
    void startDiscovery(const QString &instanceName, const QVariantMap &configValues) override;
    void stopDiscovery(const QString &instanceName) override;

private:
    QSet<QString> m_instances;
    QList<DataSignal> m_dataSignals;
    QHash<QString, int> m_noDataTimeoutsMs;
};
