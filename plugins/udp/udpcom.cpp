#include "udpcom.h"

#include "udpconnectionmanager.h"
#include "plugins/sim/jsonsignalparser.h"

#include "core/threadstop.h"

#include <QDebug>
#include <QNetworkInterface>
#include <QThread>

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

UdpCom::UdpCom(QObject *parent)
    : ComPluginInterface(parent)
{
    qRegisterMetaType<RawFrame>("RawFrame");
    qRegisterMetaType<UdpConfigData>("UdpConfigData");
    initConnectionManager();
}

UdpCom::~UdpCom()
{
    cleanupConnectionManager();
}

void UdpCom::initConnectionManager()
{
    m_managerThread = new QThread(this);
    m_managerThread->setObjectName(QStringLiteral("UdpConnectionManager"));
    m_connectionManager = new UdpConnectionManager;
    m_connectionManager->moveToThread(m_managerThread);
    using Manager = UdpConnectionManager;
    QObject::connect(m_connectionManager, &Manager::dataProcessed, this, &UdpCom::onDataReceived, Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &Manager::rawDataProcessed, this, &UdpCom::onRawDataReceived,
                     Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &Manager::comStateChanged, this, &UdpCom::onComStateChanged,
                     Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &Manager::errorOccurred, this, &UdpCom::onErrorOccurred, Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &Manager::frameDropped, this, &UdpCom::onFrameDropped, Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &Manager::diagnosticOccurred, this, &UdpCom::onDiagnosticOccurred,
                     Qt::QueuedConnection);
    QObject::connect(m_managerThread, &QThread::started, m_connectionManager, &Manager::initialize,
                     Qt::QueuedConnection);
    QObject::connect(m_managerThread, &QThread::finished, m_connectionManager, &QObject::deleteLater);
    m_managerThread->start(QThread::InheritPriority);
}

void UdpCom::cleanupConnectionManager()
{
    if (!m_managerThread)
        return;
    if (m_connectionManager) {
        if (!QMetaObject::invokeMethod(m_connectionManager, "disconnectAll", Qt::BlockingQueuedConnection))
            qWarning() << "UdpCom::cleanupConnectionManager() - cannot invoke disconnectAll";
        m_connectionManager = nullptr;
    }
    stopThread(m_managerThread, "UdpCom::cleanupConnectionManager()");
    m_managerThread->deleteLater();
    m_managerThread = nullptr;
    m_instances.clear();
    m_created.clear();
}

QString UdpCom::pluginType() const
{
    return QStringLiteral("Udp");
}

UdpConfigData UdpCom::recordFor(const QString &instanceName) const
{
    UdpConfigData record = m_instances.value(instanceName);
    record.instanceName = instanceName;
    return record;
}

bool UdpCom::createInstance(const QString &instanceName)
{
    // Refused before anything is stored: a second create must not wipe the held instance's list.
    if (instanceName.isEmpty()) {
        qWarning() << "UdpCom::createInstance() - empty instance name";
        return false;
    }
    if (m_created.contains(instanceName)) {
        qWarning() << "UdpCom::createInstance() - instance already exists:" << instanceName;
        return false;
    }
    // A list given before the instance was created is kept.
    UdpConfigData record;
    record.instanceName = instanceName;
    record.comSignals = m_instances.value(instanceName).comSignals;
    m_instances.insert(instanceName, record);

    bool added = false;
    if (!QMetaObject::invokeMethod(m_connectionManager, "addConnection", Qt::BlockingQueuedConnection,
                                   Q_RETURN_ARG(bool, added), Q_ARG(UdpConfigData, record))) {
        added = false;
    }
    if (added)
        m_created.insert(instanceName);
    else
        m_instances.remove(instanceName);
    return added;
}

bool UdpCom::removeInstance(const QString &instanceName)
{
    m_instances.remove(instanceName);
    m_created.remove(instanceName);
    bool removed = false;
    if (!QMetaObject::invokeMethod(m_connectionManager, "removeConnection", Qt::BlockingQueuedConnection,
                                   Q_RETURN_ARG(bool, removed), Q_ARG(QString, instanceName))) {
        removed = false;
    }
    stopWatchdog(instanceName, Enums::ComState::DisConnected);
    return removed;
}

QList<ConfigFieldDescriptor> UdpCom::getConfigFields() const
{
    QStringList addresses{QStringLiteral("All interfaces")};
    const QList<QHostAddress> all = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : all) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            addresses.append(address.toString());
    }
    return {
        makeField(QStringLiteral("listenAddress"), QStringLiteral("Listen On"), QStringLiteral("combo"),
                  QStringLiteral("All interfaces"), {{QStringLiteral("model"), addresses}}),
        makeField(QStringLiteral("senderFilter"), QStringLiteral("Accept Only From"), QStringLiteral("text"), QString(),
                  {{QStringLiteral("regex"), QStringLiteral("^$|^(?:[0-9]{1,3}\\.){3}[0-9]{1,3}$")},
                   {QStringLiteral("placeholder"), QStringLiteral("Sender IP — leave empty to accept any")}}),
        makeField(QStringLiteral("port"), QStringLiteral("UDP Port"), QStringLiteral("number"), 49152,
                  {{QStringLiteral("min"), 1024}, {QStringLiteral("max"), 65535}}),
        makeField(QStringLiteral("endianness"), QStringLiteral("Byte Order"), QStringLiteral("combo"),
                  QStringLiteral("Little"), {{QStringLiteral("model"), QStringList{"Little", "Big"}}}),
        makeField(QStringLiteral("packetSize"), QStringLiteral("Packet Size (bytes)"), QStringLiteral("number"), 0,
                  {{QStringLiteral("min"), 0},
                   {QStringLiteral("max"), 65535},
                   {QStringLiteral("placeholder"), QStringLiteral("0 = auto-detect")}}),
    };
}

QList<DataSignal> UdpCom::allSignals() const
{
    QList<DataSignal> result;
    for (const UdpConfigData &record : m_instances) {
        for (const ComSignalConfig &signal : record.comSignals)
            result.append(signal.dataSignal);
    }
    return result;
}

bool UdpCom::isAvailable() const
{
    return true;
}

int UdpCom::noDataTimeoutMs(const QString &) const
{
    return 2000;
}

void UdpCom::setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals)
{
    UdpConfigData record = recordFor(instanceName);
    record.comSignals = comSignals;
    m_instances.insert(instanceName, record);
}

void UdpCom::setSignalListFilePath(const QString &path, const QString &instanceName)
{
    QString reason;
    const QList<ComSignalConfig> comSignals = JsonSignalParser::parse(path, &reason);
    if (comSignals.isEmpty()) {
        emit diagnosticOccurred(instanceName,
                                QStringLiteral("Failed to parse signal config file: %1: %2").arg(path, reason),
                                Enums::NotificationSeverity::Error);
        qWarning() << "UdpCom::setSignalListFilePath() - empty or invalid file:" << path;
        return;
    }
    setSignalList(instanceName, comSignals);
    emit signalListChanged(instanceName, comSignals);
}

void UdpCom::connect(const QString &instanceName, const QVariantMap &configValues)
{
    UdpConfigData record;
    record.instanceName = instanceName;
    record.comSignals = m_instances.value(instanceName).comSignals;
    record.listenAddress = configValues.value(QStringLiteral("listenAddress"), QStringLiteral("All interfaces")).toString();
    record.senderFilter = configValues.value(QStringLiteral("senderFilter")).toString();

    bool portOk = false;
    const QVariant portValue = configValues.value(QStringLiteral("port"));
    record.port = portValue.isValid() ? portValue.toInt(&portOk) : 0;
    if (!portOk) {
        stopWatchdog(instanceName, Enums::ComState::ConnectError);
        qWarning() << "UdpCom::connect() - failed to parse port from" << portValue;
        emit errorOccurred(instanceName, QStringLiteral("Failed to parse UDP port value"));
        return;
    }
    record.endianness = configValues.value(QStringLiteral("endianness"), QStringLiteral("Little")).toString();
    record.packetSize = configValues.value(QStringLiteral("packetSize"), 0).toInt();

    if (record.comSignals.isEmpty()) {
        qWarning() << "UdpCom::connect() - no signals defined for" << instanceName;
        stopWatchdog(instanceName, Enums::ComState::ConnectError);
        emit errorOccurred(instanceName, QStringLiteral("Udp connection has no signals defined"));
        return;
    }
    if (!QMetaObject::invokeMethod(m_connectionManager, "connect", Qt::QueuedConnection,
                                   Q_ARG(UdpConfigData, record))) {
        qWarning() << "UdpCom::connect() - cannot invoke connect for instance:" << instanceName;
    }
}

void UdpCom::disconnect(const QString &instanceName)
{
    if (!QMetaObject::invokeMethod(m_connectionManager, "disconnect", Qt::BlockingQueuedConnection,
                                   Q_ARG(QString, instanceName))) {
        qWarning() << "UdpCom::disconnect() - cannot invoke disconnect for instance:" << instanceName;
    }
}

void UdpCom::onDataReceived(const QString &instanceName, const DataBatch &batch)
{
    emit dataReceived(instanceName, batch);
}

void UdpCom::onRawDataReceived(const QString &instanceName, const RawFrame &frame)
{
    emit rawDataReceived(instanceName, frame);
}

void UdpCom::onComStateChanged(const QString &instanceName, Enums::ComState state)
{
    switch (state) {
    case Enums::ComState::WaitingForData:
        resetStatistics(instanceName);
        break;
    case Enums::ComState::DisConnected:
    case Enums::ComState::ConnectError:
    case Enums::ComState::ConnectionLost:
        stopWatchdog(instanceName, state);
        break;
    default:
        setState(instanceName, state);
        break;
    }
}

void UdpCom::onErrorOccurred(const QString &instanceName, const QString &message)
{
    qWarning() << "UdpCom::onErrorOccurred()" << instanceName << message;
    emit errorOccurred(instanceName, message);
}

void UdpCom::onFrameDropped(const QString &instanceName, const QString &reason)
{
    recordDrop(instanceName, reason);
}

void UdpCom::onDiagnosticOccurred(const QString &instanceName, const QString &message,
                                  Enums::NotificationSeverity severity)
{
    emit diagnosticOccurred(instanceName, message, severity);
}
