#pragma once

#include "audiofileconfigdata.h"

#include "core/complugininterface.h"

#include <QMap>

class AudioFileConnection;

// The plug-in object of plug-in type "Audio File". Every instance is an AudioFileConnection that
// decodes, analyses and plays one audio file on a thread of its own; this object relays its reports,
// maps its states onto the base class and publishes the signal list of the instance's band layout.
// Runs on the GUI thread.
class AudioFileCom : public ComPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ComPluginInterface_iid)
    Q_INTERFACES(ComPluginInterface)

public:
    explicit AudioFileCom(QObject *parent = nullptr);
    // Deletes every instance, each waiting for its worker to stop.
    ~AudioFileCom() override;

    QString pluginType() const override;
    bool createInstance(const QString &instanceName) override;
    // Blocks until the instance's worker has stopped and its thread ended.
    bool removeInstance(const QString &instanceName) override;
    QList<ConfigFieldDescriptor> getConfigFields() const override;
    // The octave layout's signals, whatever the instances use.
    QList<DataSignal> allSignals() const override;
    bool isAvailable() const override;
    Enums::SignalDiscoveryMode getSignalDiscoveryMode() const override;
    int noDataTimeoutMs(const QString &instanceName) const override;

public slots:
    void setSignalListFilePath(const QString &path, const QString &instanceName) override;
    void setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals) override;
    void connect(const QString &instanceName, const QVariantMap &configValues) override;
    void disconnect(const QString &instanceName) override;

private slots:
    void onReady(const QString &instanceName);

private:
    QMap<QString, AudioFileConnection *> m_connections;
    QMap<QString, AudioFileConfigData> m_configs;
    QMap<QString, QList<ComSignalConfig>> m_signalLists;
};
