/*
 * Checks requests against the known instance names and passes them by method name to an
 * MqttConnectionManager on another thread, whose reports come back through relays set up in the
 * constructor. An instance must be created before it can be given signals, connected or searched
 * for topics. Requests that start something are queued, so the caller goes on at once;
 * disconnect() and stopDiscovery() block until the manager has carried them out. The no-data
 * timeout is kept on this side and is set from the configuration at each connect().
 */
#include "mqttcom.h"

#include "mqttconnectionmanager.h"

#include <QDebug>

#include <limits>

MqttCom::MqttCom(QObject *parent)
    : ManagedComPlugin(parent)
{
    // Qt can carry a type across threads in a queued call only if its meta-type system knows it,
    // so these are registered before the manager starts.
    qRegisterMetaType<RawFrame>("RawFrame");
    qRegisterMetaType<DiscoveredItem>("DiscoveredItem");
    qRegisterMetaType<QList<ComSignalConfig>>("QList<ComSignalConfig>");
    // Made without a parent, because Qt refuses to move an object that has one to another thread.
    auto *manager = new MqttConnectionManager;
    forwardDiagnostics(manager);
    // The relays are in place before startManager(), so no early report can be missed.
    relayReport(
        manager, &MqttConnectionManager::discoveryItemFound,
        [this](const QString &instanceName, const DiscoveredItem &item) { emit discoveryItemFound(instanceName, item); },
        ReportQueue::Kind::Bulk);
    relayReport(manager, &MqttConnectionManager::discoveryEnded,
                [this](const QString &instanceName) { emit discoveryEnded(instanceName); });
    startManager(manager, QStringLiteral("MqttConnectionManager"));
}

MqttCom::~MqttCom()
{
    // Done in the destructor's body, while the members and the signals used by the relay lambdas
    // still exist.
    stopManager();
    m_instances.clear();
}

QString MqttCom::pluginType() const
{
    return QStringLiteral("MQTT");
}

bool MqttCom::createInstance(const QString &instanceName)
{
    if (instanceName.isEmpty()) {
        qWarning() << "MqttCom::createInstance() - empty instance name";
        return false;
    }
    if (m_instances.contains(instanceName)) {
        qWarning() << "MqttCom::createInstance() - instance already exists:" << instanceName;
        return false;
    }
    // The name is recorded only after the manager has agreed, so m_instances never gains a name
    // that the manager turned down. An empty name or a duplicate is refused before the manager is
    // asked.
    const bool added = askManager("addConnection", instanceName);
    if (!added) {
        qWarning() << "MqttCom::createInstance() - failed to create instance:" << instanceName;
        return false;
    }
    m_instances.insert(instanceName);
    return true;
}

bool MqttCom::removeInstance(const QString &instanceName)
{
    if (!m_instances.contains(instanceName)) {
        qWarning() << "MqttCom::removeInstance() - instance not found:" << instanceName;
        return false;
    }
    // Whatever the manager answers, the name is forgotten and the instance shown as disconnected.
    // A false result therefore does not leave a name behind that blocks creating it again.
    const bool removed = askManager("removeConnection", instanceName);
    m_instances.remove(instanceName);
    setState(instanceName, Enums::ComState::DisConnected);
    return removed;
}

// The keys are a contract with the code that reads the values: MqttConnection::applyConfig() looks
// them up by the same text, and connect() below reads noDataWarningS. Some option texts carry
// meaning as well. TLS is used just when the value equals "On", and the QoS is taken from the
// first character, so "2 - Exactly once" gives 2. Rewording such an option means changing its
// reader too.
QList<ConfigFieldDescriptor> MqttCom::getConfigFields() const
{
    return {
        configField("brokerUrl", "Broker URL", "text", QStringLiteral("localhost"),
                    {{"placeholder", QStringLiteral("broker.example.com")}}),
        configField("port", "Port", "number", 1883, {{"min", 1}, {"max", 65535}, {"step", 1}}),
        configField("tls", "TLS", "combo", QStringLiteral("Off"), {{"model", QStringList{"Off", "On"}}}),
        configField("caFile", "CA certificate", "file", QString(),
                    {{"nameFilters", QStringList{"Certificates (*.pem *.crt *.cer)", "All files (*)"}},
                     {"placeholder", QStringLiteral("Optional — system certificates are used when empty")},
                     {"visibleWhen", QVariantMap{{"field", QStringLiteral("tls")}, {"equals", QStringLiteral("On")}}}}),
        configField("clientId", "Client ID", "text", QStringLiteral("tandemix-client"),
                    {{"placeholder", QStringLiteral("tandemix-client")}}),
        configField("username", "Username", "text", QString(), {{"placeholder", QStringLiteral("optional")}}),
        configField("password", "Password", "password", QString(), {{"placeholder", QStringLiteral("optional")}}),
        configField("qos", "QoS Level", "combo", QStringLiteral("0 - At most once"),
                    {{"model", QStringList{"0 - At most once", "1 - At least once", "2 - Exactly once"}}}),
        configField("keepAlive", "Keep-alive (s)", "number", 60, {{"min", 1}, {"max", 3600}, {"step", 5}}),
        configField("noDataWarningS", "No-data warning after (s)", "number", 0,
                    {{"min", 0}, {"max", 3600}, {"step", 5}, {"placeholder", QStringLiteral("0 = off")}}),
    };
}

QList<DataSignal> MqttCom::allSignals() const
{
    return m_dataSignals;
}

Enums::SignalDiscoveryMode MqttCom::getSignalDiscoveryMode() const
{
    return Enums::SignalDiscoveryMode::AutoDiscover;
}

// Gives 0, which the field's placeholder describes as off, for an instance that has not been
// connected yet.
int MqttCom::noDataTimeoutMs(const QString &instanceName) const
{
    return m_noDataTimeoutsMs.value(instanceName, 0);
}

// The path is not stored or opened. The refusal goes out as a diagnostic as well as to the log, so
// that the user learns why the file had no effect.
void MqttCom::setSignalListFilePath(const QString &path, const QString &instanceName)
{
    qWarning() << "MqttCom::setSignalListFilePath() - MQTT is AutoDiscover; schema-file import is not supported.";
    emit diagnosticOccurred(instanceName,
                            QStringLiteral("MQTT signals are discovered on the broker; the signal-list file %1 was "
                                           "not read")
                                    .arg(path),
                            Enums::NotificationSeverity::Error);
}

// Replaces the stored list and does not merge, so an empty list clears it. Data signals are kept
// here for allSignals(), while the manager gets the full configuration. An unknown instance is
// ignored without a report.
void MqttCom::setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals)
{
    if (!m_instances.contains(instanceName))
        return;
    m_dataSignals.clear();
    for (const ComSignalConfig &signal : comSignals)
        m_dataSignals.append(signal.dataSignal);
    tellManager("setSignalList", Qt::QueuedConnection, instanceName, comSignals);
}

// This name hides QObject::connect inside the class, so wiring signals here takes the full
// QObject::connect. Unlike disconnect(), an unknown instance is also reported through
// errorOccurred, because the caller is waiting for an outcome.
void MqttCom::connect(const QString &instanceName, const QVariantMap &configValues)
{
    if (!m_instances.contains(instanceName)) {
        qWarning() << "MqttCom::connect() - instance not found:" << instanceName;
        emit errorOccurred(instanceName, QStringLiteral("Instance not found"));
        return;
    }
    // Missing, non-numeric and negative values become 0. A value of 30 is stored as 30000 ms, and
    // from 2147484 s upwards the result is held at the largest int. It is stored before the
    // request is queued, so noDataTimeoutMs() already answers for the new link when its first
    // reports arrive.
    const int seconds = qMax(0, configValues.value(QStringLiteral("noDataWarningS"), 0).toInt());
    // In 64 bits: an hour-scale value times 1000 must not wrap round.
    m_noDataTimeoutsMs.insert(instanceName,
                              int(qMin<qint64>(qint64(seconds) * 1000, std::numeric_limits<int>::max())));
    tellManager("connect", Qt::QueuedConnection, instanceName, configValues);
}

void MqttCom::disconnect(const QString &instanceName)
{
    if (!m_instances.contains(instanceName)) {
        qWarning() << "MqttCom::disconnect() - instance not found:" << instanceName;
        return;
    }
    // Blocking, so the manager has handled the request when this returns. Such a call must not
    // come from the manager's own thread: it would wait for itself and deadlock.
    tellManager("disconnect", Qt::BlockingQueuedConnection, instanceName);
}

void MqttCom::startDiscovery(const QString &instanceName, const QVariantMap &configValues)
{
    if (!m_instances.contains(instanceName)) {
        qWarning() << "MqttCom::startDiscovery() - instance not found:" << instanceName;
        emit errorOccurred(instanceName, QStringLiteral("Instance not found"));
        return;
    }
    // The configuration travels with the request, so discovery can run with values that have not
    // been used for a connect. The no-data timeout is left as it is.
    tellManager("startDiscovery", Qt::QueuedConnection, instanceName, configValues);
}

void MqttCom::stopDiscovery(const QString &instanceName)
{
    if (!m_instances.contains(instanceName)) {
        qWarning() << "MqttCom::stopDiscovery() - instance not found:" << instanceName;
        return;
    }
    // Blocks like disconnect(), with the same rule about the calling thread.
    tellManager("stopDiscovery", Qt::BlockingQueuedConnection, instanceName);
}
