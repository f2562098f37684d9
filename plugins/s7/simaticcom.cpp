#include "simaticcom.h"

#include "simaticconnectionmanager.h"

#include "plugins/sim/jsonsignalparser.h"

#include "core/threadstop.h"

#include <QDebug>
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

SimaticCom::SimaticCom(QObject *parent)
    : ComPluginInterface(parent)
{
    qRegisterMetaType<SimaticConfigData>("SimaticConfigData");
    qRegisterMetaType<RawFrame>("RawFrame");
    initConnectionManager();
}

SimaticCom::~SimaticCom()
{
    cleanupConnectionManager();
}

void SimaticCom::initConnectionManager()
{
    m_managerThread = new QThread(this);
    m_connectionManager = new SimaticConnectionManager;
    m_connectionManager->moveToThread(m_managerThread);
    QObject::connect(m_connectionManager, &SimaticConnectionManager::dataProcessed, this, &SimaticCom::onDataReceived,
                     Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &SimaticConnectionManager::rawDataProcessed, this,
                     &SimaticCom::onRawDataReceived, Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &SimaticConnectionManager::comStateChanged, this,
                     &SimaticCom::onComStateChanged, Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &SimaticConnectionManager::errorOccurred, this,
                     &SimaticCom::onErrorOccurred, Qt::QueuedConnection);
    QObject::connect(m_managerThread, &QThread::started, m_connectionManager, &SimaticConnectionManager::initialize,
                     Qt::QueuedConnection);
    QObject::connect(m_managerThread, &QThread::finished, m_connectionManager, &QObject::deleteLater);
    m_managerThread->start(QThread::InheritPriority);
}

void SimaticCom::cleanupConnectionManager()
{
    if (!m_managerThread)
        return;
    if (m_connectionManager) {
        if (!QMetaObject::invokeMethod(m_connectionManager, "disconnectAll", Qt::BlockingQueuedConnection))
            qWarning() << "SimaticCom::cleanupConnectionManager() - cannot invoke disconnectAll";
        // Deleted by its thread's finished signal.
        m_connectionManager = nullptr;
    }
    stopThread(m_managerThread, "SimaticCom::cleanupConnectionManager()");
    m_managerThread = nullptr;
}

QString SimaticCom::pluginType() const
{
    return QStringLiteral("Simatic S7");
}

bool SimaticCom::createInstance(const QString &instanceName)
{
    if (instanceName.isEmpty()) {
        qWarning() << "SimaticCom::createInstance() - empty instance name";
        return false;
    }
    if (m_instances.contains(instanceName)) {
        qWarning() << "SimaticCom::createInstance() - instance already exists:" << instanceName;
        return false;
    }
    SimaticConfigData config;
    config.instanceName = instanceName;
    m_instances.insert(instanceName, config);

    bool added = false;
    if (!QMetaObject::invokeMethod(m_connectionManager, "addConnection", Qt::BlockingQueuedConnection,
                                   Q_RETURN_ARG(bool, added), Q_ARG(SimaticConfigData, config))) {
        added = false;
    }
    if (!added) {
        m_instances.remove(instanceName);
        qWarning() << "SimaticCom::createInstance() - failed to create instance:" << instanceName;
    }
    return added;
}

bool SimaticCom::removeInstance(const QString &instanceName)
{
    if (!m_instances.contains(instanceName)) {
        qWarning() << "SimaticCom::removeInstance() - instance not found:" << instanceName;
        return false;
    }
    bool removed = false;
    if (!QMetaObject::invokeMethod(m_connectionManager, "removeConnection", Qt::BlockingQueuedConnection,
                                   Q_RETURN_ARG(bool, removed), Q_ARG(QString, instanceName))) {
        removed = false;
    }
    m_instances.remove(instanceName);
    if (!removed)
        qWarning() << "SimaticCom::removeInstance() - failed to remove instance:" << instanceName;
    stopWatchdog(instanceName, Enums::ComState::DisConnected);
    return removed;
}

QList<ConfigFieldDescriptor> SimaticCom::getConfigFields() const
{
    return {
        makeField(QStringLiteral("ipAddress"), QStringLiteral("IP"), QStringLiteral("text"),
                  QStringLiteral("192.168.0.1"),
                  {{QStringLiteral("regex"), QStringLiteral("^(?:[0-9]{1,3}\\.){3}[0-9]{1,3}$")},
                   {QStringLiteral("placeholder"), QStringLiteral("Enter IP address")}}),
        makeField(QStringLiteral("rack"), QStringLiteral("Rack"), QStringLiteral("number"), 0,
                  {{QStringLiteral("min"), 0}, {QStringLiteral("max"), 10}}),
        makeField(QStringLiteral("slot"), QStringLiteral("Slot"), QStringLiteral("number"), 2,
                  {{QStringLiteral("min"), 0}, {QStringLiteral("max"), 10}}),
        makeField(QStringLiteral("port"), QStringLiteral("Port"), QStringLiteral("number"), 102,
                  {{QStringLiteral("min"), 102}, {QStringLiteral("max"), 65535}}),
        makeField(QStringLiteral("pollInterval"), QStringLiteral("Poll interval (Hz)"), QStringLiteral("slider"),
                  QStringLiteral("20"),
                  {{QStringLiteral("min"), 10},
                   {QStringLiteral("max"), 100},
                   {QStringLiteral("step"), 5.0},
                   {QStringLiteral("suffix"), QStringLiteral(" Hz")}}),
    };
}

QList<DataSignal> SimaticCom::allSignals() const
{
    QList<DataSignal> result;
    for (const SimaticConfigData &config : m_instances) {
        for (const ComSignalConfig &signal : config.comSignals)
            result.append(signal.dataSignal);
    }
    return result;
}

bool SimaticCom::isAvailable() const
{
    return true;
}

Enums::SignalDiscoveryMode SimaticCom::getSignalDiscoveryMode() const
{
    return Enums::SignalDiscoveryMode::FileSchema;
}

int SimaticCom::noDataTimeoutMs(const QString &instanceName) const
{
    const auto it = m_instances.constFind(instanceName);
    if (it == m_instances.cend() || it->pollInterval < 1)
        return 1000;
    return qMax(1000, 3 * (1000 / it->pollInterval));
}

void SimaticCom::setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals)
{
    auto it = m_instances.find(instanceName);
    if (it == m_instances.end()) {
        qWarning() << "SimaticCom::setSignalList() - instance not found:" << instanceName;
        return;
    }
    it->comSignals = comSignals;
}

void SimaticCom::setSignalListFilePath(const QString &path, const QString &instanceName)
{
    auto it = m_instances.find(instanceName);
    if (it == m_instances.end()) {
        qWarning() << "SimaticCom::setSignalListFilePath() - instance not found:" << instanceName;
        emit errorOccurred(instanceName, QStringLiteral("Instance not found"));
        return;
    }
    const QList<ComSignalConfig> comSignals = JsonSignalParser::parse(path);
    if (comSignals.isEmpty()) {
        qWarning() << "SimaticCom::setSignalListFilePath() - failed to parse or empty file:" << path;
        emit diagnosticOccurred(instanceName, QStringLiteral("Failed to parse signal config file ") + path,
                                Enums::NotificationSeverity::Error);
        return;
    }
    it->comSignals = comSignals;
    emit signalListChanged(instanceName, comSignals);
}

void SimaticCom::connect(const QString &instanceName, const QVariantMap &configValues)
{
    auto it = m_instances.find(instanceName);
    if (it == m_instances.end()) {
        qWarning() << "SimaticCom::connect() - instance not found:" << instanceName;
        emit errorOccurred(instanceName, QStringLiteral("Instance not found"));
        setState(instanceName, Enums::ComState::ConnectError);
        return;
    }
    // A missing key means its default, not the previous value; only the poll rate keeps the last
    // accepted one when the new value is out of range.
    it->ipAddress = configValues.value(QStringLiteral("ipAddress"), QStringLiteral("192.168.0.1")).toString();
    it->rack = configValues.value(QStringLiteral("rack"), 0).toInt();
    it->slot = configValues.value(QStringLiteral("slot"), 2).toInt();
    const int pollInterval = configValues.value(QStringLiteral("pollInterval"), 20).toInt();
    if (pollInterval >= 1 && pollInterval <= 100)
        it->pollInterval = pollInterval;
    it->port = configValues.value(QStringLiteral("port"), 102).toInt();

    if (it->comSignals.isEmpty()) {
        qWarning() << "SimaticCom::connect() - no signals configured for instance:" << instanceName;
        emit errorOccurred(instanceName, QStringLiteral("No signals configured \u2014 import a schema file first"));
    }
    if (!QMetaObject::invokeMethod(m_connectionManager, "connect", Qt::QueuedConnection,
                                   Q_ARG(SimaticConfigData, *it))) {
        qWarning() << "SimaticCom::connect() - cannot invoke connect for instance:" << instanceName;
    }
}

void SimaticCom::disconnect(const QString &instanceName)
{
    if (!QMetaObject::invokeMethod(m_connectionManager, "disconnect", Qt::QueuedConnection,
                                   Q_ARG(QString, instanceName))) {
        qWarning() << "SimaticCom::disconnect() - cannot invoke disconnect for instance:" << instanceName;
    }
}

void SimaticCom::onDataReceived(const QString &instanceName, const DataBatch &batch)
{
    emit dataReceived(instanceName, batch);
}

void SimaticCom::onRawDataReceived(const QString &instanceName, const RawFrame &frame)
{
    emit rawDataReceived(instanceName, frame);
}

void SimaticCom::onComStateChanged(const QString &instanceName, Enums::ComState state)
{
    // A removed instance was set DisConnected already; late reports of its connection must not
    // make it look busy again.
    if (!m_instances.contains(instanceName))
        return;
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

void SimaticCom::onErrorOccurred(const QString &instanceName, const QString &message)
{
    qWarning() << "SimaticCom::onErrorOccurred() - instance:" << instanceName << "error:" << message;
    emit errorOccurred(instanceName, message);
}
