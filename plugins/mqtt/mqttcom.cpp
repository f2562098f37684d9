#include "mqttcom.h"

#include "mqttconnectionmanager.h"

#include "core/threadstop.h"

#include <QDebug>
#include <QThread>

#include <limits>

namespace {

ConfigFieldDescriptor makeField(const QString &id, const QString &label, const QString &type,
                                const QVariant &defaultValue, const QVariantMap &options)
{
    ConfigFieldDescriptor field;
    field.id = id;
    field.label = label;
    field.type = type;
    field.defaultValue = defaultValue;
    field.options = options;
    return field;
}

} // namespace

MqttCom::MqttCom(QObject *parent)
    : ComPluginInterface(parent)
{
    qRegisterMetaType<RawFrame>("RawFrame");
    qRegisterMetaType<DiscoveredItem>("DiscoveredItem");
    qRegisterMetaType<QList<ComSignalConfig>>("QList<ComSignalConfig>");
    initConnectionManager();
}

MqttCom::~MqttCom()
{
    cleanupConnectionManager();
}

void MqttCom::initConnectionManager()
{
    m_managerThread = new QThread(this);
    m_managerThread->setObjectName(QStringLiteral("MqttConnectionManager"));
    m_connectionManager = new MqttConnectionManager;
    m_connectionManager->moveToThread(m_managerThread);
    using M = MqttConnectionManager;
    QObject::connect(m_connectionManager, &M::dataProcessed, this, &MqttCom::onDataReceived, Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &M::rawDataProcessed, this, &MqttCom::onRawDataReceived, Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &M::comStateChanged, this, &MqttCom::onComStateChanged, Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &M::errorOccurred, this, &MqttCom::onErrorOccurred, Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &M::diagnosticOccurred, this, &MqttCom::onDiagnosticOccurred,
                     Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &M::discoveryItemFound, this, &MqttCom::onDiscoveryItemFound,
                     Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &M::discoveryEnded, this, &MqttCom::discoveryEnded, Qt::QueuedConnection);
    QObject::connect(m_managerThread, &QThread::started, m_connectionManager, &M::initialize, Qt::QueuedConnection);
    QObject::connect(m_managerThread, &QThread::finished, m_connectionManager, &QObject::deleteLater);
    m_managerThread->start(QThread::InheritPriority);
}

void MqttCom::cleanupConnectionManager()
{
    if (!m_managerThread)
        return;
    if (m_connectionManager) {
        if (!QMetaObject::invokeMethod(m_connectionManager, "disconnectAll", Qt::BlockingQueuedConnection))
            qWarning() << "MqttCom::cleanupConnectionManager() - cannot invoke disconnectAll";
        m_connectionManager = nullptr;
    }
    stopThread(m_managerThread, "MqttCom::cleanupConnectionManager()");
    m_managerThread->deleteLater();
    m_managerThread = nullptr;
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
    bool added = false;
    if (!QMetaObject::invokeMethod(m_connectionManager, "addConnection", Qt::BlockingQueuedConnection,
                                   Q_RETURN_ARG(bool, added), Q_ARG(QString, instanceName))) {
        added = false;
    }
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
    bool removed = false;
    if (!QMetaObject::invokeMethod(m_connectionManager, "removeConnection", Qt::BlockingQueuedConnection,
                                   Q_RETURN_ARG(bool, removed), Q_ARG(QString, instanceName))) {
        removed = false;
    }
    m_instances.remove(instanceName);
    setState(instanceName, Enums::ComState::DisConnected);
    return removed;
}

QList<ConfigFieldDescriptor> MqttCom::getConfigFields() const
{
    return {
        makeField("brokerUrl", "Broker URL", "text", QStringLiteral("localhost"),
                  {{"placeholder", QStringLiteral("broker.example.com")}}),
        makeField("port", "Port", "number", 1883, {{"min", 1}, {"max", 65535}, {"step", 1}}),
        makeField("tls", "TLS", "combo", QStringLiteral("Off"), {{"model", QStringList{"Off", "On"}}}),
        makeField("caFile", "CA certificate", "file", QString(),
                  {{"nameFilters", QStringList{"Certificates (*.pem *.crt *.cer)", "All files (*)"}},
                   {"placeholder", QStringLiteral("Optional — system certificates are used when empty")},
                   {"visibleWhen", QVariantMap{{"field", QStringLiteral("tls")}, {"equals", QStringLiteral("On")}}}}),
        makeField("clientId", "Client ID", "text", QStringLiteral("tandemix-client"),
                  {{"placeholder", QStringLiteral("tandemix-client")}}),
        makeField("username", "Username", "text", QString(), {{"placeholder", QStringLiteral("optional")}}),
        makeField("password", "Password", "password", QString(), {{"placeholder", QStringLiteral("optional")}}),
        makeField("qos", "QoS Level", "combo", QStringLiteral("0 - At most once"),
                  {{"model", QStringList{"0 - At most once", "1 - At least once", "2 - Exactly once"}}}),
        makeField("keepAlive", "Keep-alive (s)", "number", 60, {{"min", 1}, {"max", 3600}, {"step", 5}}),
        makeField("noDataWarningS", "No-data warning after (s)", "number", 0,
                  {{"min", 0}, {"max", 3600}, {"step", 5}, {"placeholder", QStringLiteral("0 = off")}}),
    };
}

QList<DataSignal> MqttCom::allSignals() const
{
    return m_dataSignals;
}

bool MqttCom::isAvailable() const
{
    return true;
}

Enums::SignalDiscoveryMode MqttCom::getSignalDiscoveryMode() const
{
    return Enums::SignalDiscoveryMode::AutoDiscover;
}

int MqttCom::noDataTimeoutMs(const QString &instanceName) const
{
    return m_noDataTimeoutsMs.value(instanceName, 0);
}

void MqttCom::setSignalListFilePath(const QString &, const QString &)
{
    qWarning() << "MqttCom::setSignalListFilePath() - MQTT is AutoDiscover; schema-file import is not supported.";
}

void MqttCom::setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals)
{
    if (!m_instances.contains(instanceName))
        return;
    m_dataSignals.clear();
    for (const ComSignalConfig &signal : comSignals)
        m_dataSignals.append(signal.dataSignal);
    QMetaObject::invokeMethod(m_connectionManager, "setSignalList", Qt::QueuedConnection, Q_ARG(QString, instanceName),
                              Q_ARG(QList<ComSignalConfig>, comSignals));
}

void MqttCom::connect(const QString &instanceName, const QVariantMap &configValues)
{
    if (!m_instances.contains(instanceName)) {
        qWarning() << "MqttCom::connect() - instance not found:" << instanceName;
        emit errorOccurred(instanceName, QStringLiteral("Instance not found"));
        return;
    }
    const int seconds = qMax(0, configValues.value(QStringLiteral("noDataWarningS"), 0).toInt());
    // In 64 bits: an hour-scale value times 1000 must not wrap round.
    m_noDataTimeoutsMs.insert(instanceName,
                              int(qMin<qint64>(qint64(seconds) * 1000, std::numeric_limits<int>::max())));
    QMetaObject::invokeMethod(m_connectionManager, "connect", Qt::QueuedConnection, Q_ARG(QString, instanceName),
                              Q_ARG(QVariantMap, configValues));
}

void MqttCom::disconnect(const QString &instanceName)
{
    if (!m_instances.contains(instanceName)) {
        qWarning() << "MqttCom::disconnect() - instance not found:" << instanceName;
        return;
    }
    QMetaObject::invokeMethod(m_connectionManager, "disconnect", Qt::BlockingQueuedConnection,
                              Q_ARG(QString, instanceName));
}

void MqttCom::startDiscovery(const QString &instanceName, const QVariantMap &configValues)
{
    if (!m_instances.contains(instanceName)) {
        qWarning() << "MqttCom::startDiscovery() - instance not found:" << instanceName;
        emit errorOccurred(instanceName, QStringLiteral("Instance not found"));
        return;
    }
    QMetaObject::invokeMethod(m_connectionManager, "startDiscovery", Qt::QueuedConnection, Q_ARG(QString, instanceName),
                              Q_ARG(QVariantMap, configValues));
}

void MqttCom::stopDiscovery(const QString &instanceName)
{
    if (!m_instances.contains(instanceName)) {
        qWarning() << "MqttCom::stopDiscovery() - instance not found:" << instanceName;
        return;
    }
    QMetaObject::invokeMethod(m_connectionManager, "stopDiscovery", Qt::BlockingQueuedConnection,
                              Q_ARG(QString, instanceName));
}

void MqttCom::onDataReceived(const QString &instanceName, const DataBatch &batch)
{
    emit dataReceived(instanceName, batch);
}

void MqttCom::onRawDataReceived(const QString &instanceName, const RawFrame &frame)
{
    emit rawDataReceived(instanceName, frame);
}

void MqttCom::onComStateChanged(const QString &instanceName, Enums::ComState state)
{
    switch (state) {
    case Enums::ComState::DisConnected:
    case Enums::ComState::ConnectError:
    case Enums::ComState::ConnectionLost:
    case Enums::ComState::Reconnecting:
        stopWatchdog(instanceName, state);
        break;
    case Enums::ComState::WaitingForData:
        resetStatistics(instanceName);
        break;
    default:
        setState(instanceName, state);
        break;
    }
}

void MqttCom::onErrorOccurred(const QString &instanceName, const QString &message)
{
    qWarning() << "MqttCom::onErrorOccurred() - instance:" << instanceName << "error:" << message;
    emit errorOccurred(instanceName, message);
}

void MqttCom::onDiagnosticOccurred(const QString &instanceName, const QString &message,
                                   Enums::NotificationSeverity severity)
{
    emit diagnosticOccurred(instanceName, message, severity);
}

void MqttCom::onDiscoveryItemFound(const QString &instanceName, const DiscoveredItem &item)
{
    emit discoveryItemFound(instanceName, item);
}
