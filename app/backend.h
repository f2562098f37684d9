#pragma once

#include "core/comsignalconfig.h"
#include "core/datasignal.h"
#include "core/discovereditem.h"
#include "core/enums.h"
#include "core/result.h"
#include "core/sessiondetailsdto.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class Mediator;
class SqliteDataAccess;
class QJsonObject;

namespace Com {
class ComManager;
}

// The facade through which the user interface reaches the application core: sessions and their
// interfaces, connections, discovery and the database initialisation. One process-wide instance,
// exposed to QML as the singleton "Backend" of module Tandemix.
class Backend : public QObject
{
    Q_OBJECT
    /// Type names of the loaded communication plug-ins.
    Q_PROPERTY(QStringList comInterfaceNames READ comInterfaceNames NOTIFY comInterfaceNamesChanged)
    /// Instance name to the DataSignal parts of its live signal list.
    Q_PROPERTY(DataSignalMap signalLists READ signalLists NOTIFY signalListChanged)
    /// True while any interface instance is connecting, connected or disconnecting.
    Q_PROPERTY(bool anyComInterfaceIsBusy READ anyComInterfaceIsBusy NOTIFY anyComInterfaceIsBusyChanged)
    /// Whether recording is switched on.
    Q_PROPERTY(bool loggingEnabled READ loggingEnabled NOTIFY loggingEnabledChanged)
    /// True once the database is open and the mediator handlers are registered.
    Q_PROPERTY(bool initialized READ isInitialized NOTIFY initCompleted)

public:
    /// The process-wide instance, constructed on first use without parent.
    static Backend *instance();

    explicit Backend(QObject *parent = nullptr);
    ~Backend() override;

    QStringList comInterfaceNames() const { return m_comInterfaceNames; }
    DataSignalMap signalLists() const { return m_signalLists; }
    bool loggingEnabled() const { return m_loggingEnabled; }
    bool isInitialized() const { return m_initialized; }

    /// Opens or creates the database, seeds the first session and registers the mediator handlers.
    Q_INVOKABLE void tryInitialize();
    /// Message of the last initialisation failure; empty when none happened.
    Q_INVOKABLE QString lastInitError() const { return m_lastInitError; }

    // Sessions

    /// Stores a new session under a unique form of the name.
    Q_INVOKABLE Result createSession(const QString &sessionName);
    /// Stores the session's name and interface configurations (secret fields go to the keyring).
    Q_INVOKABLE Result updateSession(const SessionDetailsDto &sessionDetails);
    /// Deletes the session with its interfaces, signal lists and keyring secrets.
    Q_INVOKABLE Result deleteSession(int sessionId);
    /// The stored session; id below 1 when it does not exist.
    Q_INVOKABLE SessionDetailsDto getSessionById(int sessionId);
    /// The stored name; empty for ids below 1 and unknown sessions.
    Q_INVOKABLE QString getSessionName(int sessionId);
    /// Stores a new interface; the message of a success is the name that was stored.
    Q_INVOKABLE Result createComInterface(int sessionId, const QString &instanceName, const QString &pluginType);
    /// Deletes the stored interface and its secrets and removes its idle live instance.
    Q_INVOKABLE Result removeComInterface(int sessionId, const QString &instanceName);

    // Interfaces, connection and discovery

    /// Lets the plug-in read a signal-list file for the instance (created when missing).
    Q_INVOKABLE Result setSignalListFilePath(const QString &path, const QString &instanceName,
                                             const QString &pluginType);
    /// Connects the instance with its stored signals; saved secrets are read from the keyring first.
    Q_INVOKABLE void connect(const QVariantMap &configFieldIdValueMap, const QString &instanceName,
                             const QString &pluginType, int sessionId);
    /// Asks the instance to disconnect.
    Q_INVOKABLE void disConnect(const QString &instanceName);
    /// Disconnects every busy instance; allInterfacesDisconnected follows.
    Q_INVOKABLE void disconnectAll();
    /// Starts signal discovery; saved secrets are read from the keyring first.
    Q_INVOKABLE void startDiscovery(const QVariantMap &configFieldIdValueMap, const QString &instanceName,
                                    const QString &pluginType, int sessionId);
    /// Stops signal discovery of the instance.
    Q_INVOKABLE void stopDiscovery(const QString &instanceName);
    /// The last recorded state of the instance; DisConnected when none.
    Q_INVOKABLE Enums::ComState getComStateForInterface(const QString &instanceName) const;
    /// Health counters of the instance; empty when it does not exist.
    Q_INVOKABLE QVariantMap getComHealthForInterface(const QString &instanceName) const;
    /// Configuration schema of the plug-in type as maps {id, label, type, defaultValue, options}.
    Q_INVOKABLE QVariantList getConfigFieldsAsVariant(const QString &pluginType) const;
    /// 0 FileSchema, 1 AutoDiscover, 2 HybridDiscover; 0 for an unknown type.
    Q_INVOKABLE int getSignalDiscoveryMode(const QString &pluginType) const;
    /// The plug-in type's default signal list as signal configuration maps.
    Q_INVOKABLE QVariantList getDefaultSignals(const QString &pluginType) const;
    /// Replaces the stored signal list of the interface; entries without a name are skipped.
    Q_INVOKABLE void saveInterfaceSignals(int sessionId, const QString &instanceName, const QVariantList &signalList);
    /// The stored signal list of the interface as signal configuration maps.
    Q_INVOKABLE QVariantList loadInterfaceSignals(int sessionId, const QString &instanceName);
    /// True while any interface instance is busy.
    Q_INVOKABLE bool anyComInterfaceIsBusy() const;
    /// The live DataSignal of that name of the instance; invalid when there is none.
    Q_INVOKABLE QVariant getDataSignal(const QString &interfaceName, const QString &signalName) const;

    /// The ids of the plug-in type's password fields, in schema order.
    QStringList passwordFieldIds(const QString &pluginType) const;

    // Signal configuration maps

    /// Reads a signal configuration map; missing keys take their defaults.
    static ComSignalConfig variantToComSignalConfig(const QVariantMap &map);
    /// Writes a signal configuration map with the common keys and every set protocol field.
    static QVariantMap comSignalConfigToVariant(const ComSignalConfig &config);
    /// Writes the map of a discovered item.
    static QVariantMap discoveredItemToVariant(const DiscoveredItem &item);

signals:
    /// An error to show as an error toast.
    void errorOccurred(const QString &message);
    void comStateChanged(const QString &instanceName, Enums::ComState state);
    void comHealthChanged(const QString &instanceName);
    /// The live signal lists changed; instance name to a list of signal configuration maps.
    void signalListChanged(const QVariantMap &signalLists);
    void comInterfaceNamesChanged();
    void anyComInterfaceIsBusyChanged();
    void loggingEnabledChanged();
    void allInterfacesDisconnected();
    /// A notice to show as a toast: source and message joined by ": ".
    void notificationRequested(const QString &message, Enums::NotificationSeverity severity);
    /// A notice for the event log, its parts apart.
    void eventLogged(const QString &source, const QString &message, Enums::NotificationSeverity severity,
                     const QString &detail);
    /// The first-run session was stored.
    void firstRunSeedCompleted(int sessionId);
    void sessionCreated(int sessionId);
    void initCompleted();
    void initFailed(const QString &message);
    void discoveryItemFound(const QString &instanceName, const QVariantMap &item);
    void discoveryEnded(const QString &instanceName);

private:
    void initialize();
    void reportInitFailure(const QString &message);
    void seedFirstRunData();
    void registerMediatorHandlers();
    void notify(const QString &source, const QString &message, Enums::NotificationSeverity severity,
                const QString &detail = QString());
    void onComErrorOccurred(const QString &instanceName, const QString &message);
    void onComSignalListChanged(const QMap<QString, QList<ComSignalConfig>> &lists);
    void onComDiscoveryItemFound(const QString &instanceName, const DiscoveredItem &item);
    void onComInterfaceNamesChanged();

    QVariant querySessionById(const QVariantMap &params);
    QVariantMap queryPaginatedSessions(const QVariantMap &params);
    void refreshLiveSignalList(int sessionId, const QString &instanceName);
    bool isInstanceBusy(const QString &instanceName) const;

    Com::ComManager *m_comManager = nullptr;
    SqliteDataAccess *m_dataAccess = nullptr;
    Mediator *m_mediator = nullptr;
    QStringList m_comInterfaceNames;
    DataSignalMap m_signalLists;
    bool m_loggingEnabled = false;
    LoggingConfig m_logConfig;
    bool m_initialized = false;
    QString m_lastInitError;
};
