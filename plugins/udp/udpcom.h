#pragma once

#include "udpconfigdata.h"

#include "core/complugininterface.h"

#include <QMap>
#include <QSet>

class QThread;
class UdpConnectionManager;

// The plug-in object of plug-in type "Udp". Lives on the GUI thread, keeps one configuration record
// per instance and hands the sockets to its connection manager on a thread of its own. Needs a
// configured signal list (FileSchema); a silent instance counts as not receiving after 2000 ms.
class UdpCom : public ComPluginInterface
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
    bool isAvailable() const override;
    int noDataTimeoutMs(const QString &instanceName) const override;

public slots:
    void setSignalListFilePath(const QString &path, const QString &instanceName) override;
    void setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals) override;
    void connect(const QString &instanceName, const QVariantMap &configValues) override;
    void disconnect(const QString &instanceName) override;

private slots:
    void onDataReceived(const QString &instanceName, const DataBatch &batch);
    void onRawDataReceived(const QString &instanceName, const RawFrame &frame);
    void onComStateChanged(const QString &instanceName, Enums::ComState state);
    void onErrorOccurred(const QString &instanceName, const QString &message);
    void onFrameDropped(const QString &instanceName, const QString &reason);
    void onDiagnosticOccurred(const QString &instanceName, const QString &message,
                              Enums::NotificationSeverity severity);

private:
    void initConnectionManager();
    void cleanupConnectionManager();
    UdpConfigData recordFor(const QString &instanceName) const;

    UdpConnectionManager *m_connectionManager = nullptr;
    QThread *m_managerThread = nullptr;
    QMap<QString, UdpConfigData> m_instances;
    // Instances whose connection the manager holds.
    QSet<QString> m_created;
};
