#pragma once

#include "core/complugininterface.h"

#include <QSet>
#include <QStringList>

// A puppet plug-in for the host's tests: it records every call it receives as one text line and changes
// states only when the test tells it to, through the invokable setInstanceState.
class TestCom : public ComPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ComPluginInterface_iid)
    Q_INTERFACES(ComPluginInterface)

public:
    // Tagged with the build's TEST_COM_TAG, so that tests can tell two builds of one type apart.
    TestCom();

    QString pluginType() const override;
    // Refuses an empty name, a taken name and any name that starts with "refuse".
    bool createInstance(const QString &instanceName) override;
    bool removeInstance(const QString &instanceName) override;
    QList<ConfigFieldDescriptor> getConfigFields() const override;
    QList<DataSignal> allSignals() const override;
    bool isAvailable() const override;
    Enums::SignalDiscoveryMode getSignalDiscoveryMode() const override;
    QList<ComSignalConfig> getDefaultSignals() const override;
    void setClockAnchor(qint64 anchorEpochUs, qint64 anchorSteadyNs) override;

    // The calls received since the last takeCalls, oldest first.
    Q_INVOKABLE QStringList takeCalls();
    // Sets the instance's state as the plug-in's own connection would.
    Q_INVOKABLE void setInstanceState(const QString &instanceName, Enums::ComState state);

public slots:
    // Announces a one-signal list named after the file.
    void setSignalListFilePath(const QString &path, const QString &instanceName) override;
    void setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals) override;
    void connect(const QString &instanceName, const QVariantMap &configValues) override;
    void disconnect(const QString &instanceName) override;
    void startDiscovery(const QString &instanceName, const QVariantMap &configValues) override;
    void stopDiscovery(const QString &instanceName) override;

private:
    QSet<QString> m_instances;
    QStringList m_calls;
};
