#pragma once

#include "serialconfigdata.h"

#include "core/managedcomplugin.h"
#include "plugins/sim/signallistfilereader.h"

#include <QMap>
#include <QStringList>


// The plug-in object of plug-in type "SerialPort". Lives on the GUI thread, keeps one configuration
// record per instance, builds it from the editor's map at every connect and hands all port work to
// its connection manager on a thread of its own. The columns a device announces are merged into the
// instance's signal list (reconcileSignals) and published with signalListChanged.
class SerialCom : public ManagedComPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ComPluginInterface_iid)
    Q_INTERFACES(ComPluginInterface)

public:
    explicit SerialCom(QObject *parent = nullptr);
    // Disconnects every instance and stops the manager thread.
    ~SerialCom() override;

    QString pluginType() const override;
    bool createInstance(const QString &instanceName) override;
    bool removeInstance(const QString &instanceName) override;
    // Port (the ports present now), baud rate, data bits, parity, stop bits, flow control,
    // delimiter and custom delimiter.
    QList<ConfigFieldDescriptor> getConfigFields() const override;
    QList<DataSignal> allSignals() const override;
    Enums::SignalDiscoveryMode getSignalDiscoveryMode() const override;
    int noDataTimeoutMs(const QString &instanceName) const override;

public slots:
    void setSignalListFilePath(const QString &path, const QString &instanceName) override;
    void setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals) override;
    void connect(const QString &instanceName, const QVariantMap &configValues) override;
    void disconnect(const QString &instanceName) override;

protected:
    bool holdsInstance(const QString &instanceName) const override;

private slots:
    void onSignalsDiscovered(const QString &instanceName, const QStringList &columnNames, bool fromHeader);

private:
    QMap<QString, SerialConfigData> m_instances;
    // Declared last: it goes first, before the records its answers touch.
    SignalListFileReader m_fileReader;
};
