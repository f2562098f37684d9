#pragma once

#include "core/complugininterface.h"

#include <QSet>
#include <QVariantMap>

// A plug-in for tests whose schema holds secret fields, so that the keyring paths of the core
// run through the real plug-in loader and communication manager. It remembers the configuration
// of its last connect in the dynamic property "lastConnectConfig".
class SecuredFixtureCom : public ComPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ComPluginInterface_iid)
    Q_INTERFACES(ComPluginInterface)

public:
    explicit SecuredFixtureCom(QObject *parent = nullptr);

    QString pluginType() const override;
    bool createInstance(const QString &instanceName) override;
    bool removeInstance(const QString &instanceName) override;
    QList<ConfigFieldDescriptor> getConfigFields() const override;
    QList<DataSignal> allSignals() const override;
    bool isAvailable() const override;
    Enums::SignalDiscoveryMode getSignalDiscoveryMode() const override;

public slots:
    void setSignalListFilePath(const QString &path, const QString &instanceName) override;
    void connect(const QString &instanceName, const QVariantMap &configValues) override;
    void disconnect(const QString &instanceName) override;

private:
    QSet<QString> m_instances;
};
