#pragma once

#include "udpconfigdata.h"

#include "core/managedcomplugin.h"
#include "plugins/sim/signallistfilereader.h"

#include <QMap>
#include <QSet>


// The plug-in object of plug-in type "Udp". Lives on the GUI thread, keeps one configuration record
// per instance and hands the sockets to its connection manager on a thread of its own. Needs a
// configured signal list (FileSchema); a silent instance counts as not receiving after 2000 ms.
class UdpCom : public ManagedComPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ComPluginInterface_iid)
    Q_INTERFACES(ComPluginInterface)

public:
    explicit UdpCom(QObject *parent = nullptr);
    ~UdpCom() override;

    QString pluginType() const override;
    bool createInstance(const QString &instanceName) override;
    bool removeInstance(const QString &instanceName) override;
    // Listen address, sender filter, port, byte order and packet size.
    QList<ConfigFieldDescriptor> getConfigFields() const override;
    QList<DataSignal> allSignals() const override;
    int noDataTimeoutMs(const QString &instanceName) const override;

public slots:
    void setSignalListFilePath(const QString &path, const QString &instanceName) override;
    void setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals) override;
    void connect(const QString &instanceName, const QVariantMap &configValues) override;
    void disconnect(const QString &instanceName) override;

private:
    UdpConfigData recordFor(const QString &instanceName) const;
    QMap<QString, UdpConfigData> m_instances;
    // Instances whose connection the manager holds.
    QSet<QString> m_created;
    // Declared last: it goes first, before the records its answers touch.
    SignalListFileReader m_fileReader;
};
