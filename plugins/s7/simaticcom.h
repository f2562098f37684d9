#pragma once

#include "simaticconfigdata.h"

#include "core/managedcomplugin.h"
#include "plugins/sim/signallistfilereader.h"

#include <QMap>


// The plug-in object of plug-in type "Simatic S7". Lives on the GUI thread, keeps one configuration
// record per instance and hands every request to its connection manager, which runs on a thread of
// its own from construction to destruction and is reached only by invoking its slots by name. Only
// signals with an S7 address (data-block number and byte offset) are read.
class SimaticCom : public ManagedComPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ComPluginInterface_iid)
    Q_INTERFACES(ComPluginInterface)

public:
    explicit SimaticCom(QObject *parent = nullptr);
    // Disconnects every instance and stops the manager thread.
    ~SimaticCom() override;

    QString pluginType() const override;
    bool createInstance(const QString &instanceName) override;
    bool removeInstance(const QString &instanceName) override;
    QList<ConfigFieldDescriptor> getConfigFields() const override;
    QList<DataSignal> allSignals() const override;
    Enums::SignalDiscoveryMode getSignalDiscoveryMode() const override;
    // Three poll periods, at least 1000 ms; 1000 ms for an unknown instance.
    int noDataTimeoutMs(const QString &instanceName) const override;

    // The stored configuration of an instance, for tests; the new-instance values when unknown.
    SimaticConfigData instanceConfig(const QString &instanceName) const { return m_instances.value(instanceName); }

public slots:
    void setSignalListFilePath(const QString &path, const QString &instanceName) override;
    void setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals) override;
    void connect(const QString &instanceName, const QVariantMap &configValues) override;
    void disconnect(const QString &instanceName) override;

protected:
    bool holdsInstance(const QString &instanceName) const override;

private:
    QMap<QString, SimaticConfigData> m_instances;
    // Declared last: it goes first, before the records its answers touch.
    SignalListFileReader m_fileReader;
};
