#pragma once

#include "simconfigdata.h"

#include "core/managedcomplugin.h"
#include "signallistfilereader.h"

#include <QMap>


// The plug-in object of plug-in type "Simulated". Lives on the GUI thread, keeps one configuration
// record per instance and hands all running work to its connection manager, which runs on a thread
// of its own from construction to destruction. The manager is reached only by invoking its slots by
// name; its reports come back queued and leave through the base class's signals.
//
// Mode "Predictable" simulates the built-in Predictable set (announced with signalListChanged on
// connect); any other mode simulates the list last given with setSignalList or read from a file.
class SimCom : public ManagedComPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ComPluginInterface_iid)
    Q_INTERFACES(ComPluginInterface)

public:
    explicit SimCom(QObject *parent = nullptr);
    // Disconnects every instance and stops the manager thread; nothing of the plug-in keeps running.
    ~SimCom() override;

    QString pluginType() const override;
    bool createInstance(const QString &instanceName) override;
    bool removeInstance(const QString &instanceName) override;
    // "updateRate", "signalVariation" and "noiseLevel"; "mode" and "signalCount" are honoured by
    // connect without being offered.
    QList<ConfigFieldDescriptor> getConfigFields() const override;
    QList<DataSignal> allSignals() const override;
    // The built-in Realistic set, without protocol parts.
    QList<ComSignalConfig> getDefaultSignals() const override;

public slots:
    void setSignalListFilePath(const QString &path, const QString &instanceName) override;
    void setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals) override;
    void connect(const QString &instanceName, const QVariantMap &configValues) override;
    void disconnect(const QString &instanceName) override;

protected:
    bool holdsInstance(const QString &instanceName) const override;
    // The simulation runs without a no-data watchdog: states are stored as reported.
    void applyManagerState(const QString &instanceName, Enums::ComState state) override;

private:
    void acceptSignalList(SimConfigData &config, const QList<ComSignalConfig> &comSignals);
    QMap<QString, SimConfigData> m_instances;
    QList<ComSignalConfig> m_signalList;
    QList<DataSignal> m_dataSignals;
    // Declared last: it goes first, before the records its answers touch.
    SignalListFileReader m_fileReader;
};
