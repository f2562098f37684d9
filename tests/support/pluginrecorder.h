#pragma once

// A communication plug-in as the host meets it: the built file loaded from the program's plug-in
// folder with the checks the host makes before it asks for an instance, and what the plug-in object
// reports, recorded in arrival order for the test to compare.

#include "core/cominterfacebase.h"
#include "core/complugininterface.h"

#include <QJsonObject>
#include <QList>
#include <QMetaEnum>
#include <QPluginLoader>
#include <QPointer>
#include <QStringList>

#include <optional>

/// The name of a connection state as the tests write it ("Connected").
inline QString stateName(Enums::ComState state)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enums::ComState>().valueToKey(int(state)));
}

/// Loads the program's built plug-in `fileName` ("comsim.so") with `loader`, after checking that its
/// metadata names the communication interface and `className`; the reason when it does not load.
inline QString loadProgramPlugin(QPluginLoader &loader, const QString &fileName, const QString &className)
{
    loader.setFileName(QStringLiteral(TANDEMIX_PLUGIN_DIR "/") + fileName);
    const QJsonObject metaData = loader.metaData();
    if (metaData.value(QStringLiteral("IID")).toString() != QLatin1String(ComPluginInterface_iid))
        return QStringLiteral("%1 names the interface \"%2\"").arg(fileName, metaData.value(QStringLiteral("IID")).toString());
    if (metaData.value(QStringLiteral("className")).toString() != className)
        return QStringLiteral("%1 holds the class \"%2\", not \"%3\"")
                .arg(fileName, metaData.value(QStringLiteral("className")).toString(), className);
    return loader.load() ? QString() : loader.errorString();
}

/// Records every report of one plug-in object from record() on.
class PluginRecorder : public QObject
{
public:
    struct Diagnostic
    {
        QString message;
        Enums::NotificationSeverity severity;
    };

    QStringList states;         // "Connected"
    QStringList instanceStates; // "<instance> Connected"
    QStringList errors;
    QList<Diagnostic> diagnostics;
    QList<DataBatch> batches;
    QList<QByteArray> frames;
    QList<QStringList> signalLists; // the names of each list, in list order
    QList<DiscoveredItem> discovered;

    /// Forgets what was recorded and records the reports of `plugin` from now on.
    void record(Com::ComInterfaceBase *plugin)
    {
        if (m_plugin)
            disconnect(m_plugin, nullptr, this, nullptr);
        states.clear();
        instanceStates.clear();
        errors.clear();
        diagnostics.clear();
        batches.clear();
        frames.clear();
        signalLists.clear();
        discovered.clear();
        m_plugin = plugin;
        connect(plugin, &Com::ComInterfaceBase::stateChanged, this, [this](const QString &instance, Enums::ComState state) {
            states << stateName(state);
            instanceStates << instance + QLatin1Char(' ') + stateName(state);
        });
        connect(plugin, &Com::ComInterfaceBase::errorOccurred, this,
                [this](const QString &, const QString &message) { errors << message; });
        connect(plugin, &Com::ComInterfaceBase::diagnosticOccurred, this,
                [this](const QString &, const QString &message, Enums::NotificationSeverity severity) {
                    diagnostics.append({message, severity});
                });
        connect(plugin, &Com::ComInterfaceBase::dataReceived, this,
                [this](const QString &, const DataBatch &batch) { batches << batch; });
        connect(plugin, &Com::ComInterfaceBase::rawDataReceived, this,
                [this](const QString &, const RawFrame &frame) { frames << frame.bytes; });
        connect(plugin, &Com::ComInterfaceBase::signalListChanged, this,
                [this](const QString &, const QList<ComSignalConfig> &list) {
                    QStringList names;
                    for (const ComSignalConfig &config : list)
                        names << config.dataSignal.name();
                    signalLists << names;
                });
        connect(plugin, &Com::ComInterfaceBase::discoveryItemFound, this,
                [this](const QString &, const DiscoveredItem &item) { discovered << item; });
    }

    /// The messages of the diagnostics, of one severity only when given.
    QStringList diagnosticMessages(std::optional<Enums::NotificationSeverity> severity = std::nullopt) const
    {
        QStringList messages;
        for (const Diagnostic &diagnostic : diagnostics) {
            if (!severity || diagnostic.severity == *severity)
                messages << diagnostic.message;
        }
        return messages;
    }

private:
    QPointer<Com::ComInterfaceBase> m_plugin;
};
