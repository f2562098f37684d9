#include "serialcom.h"

#include "seriallineparser.h"
#include "serialconnectionmanager.h"
#include "signalreconciler.h"
#include "helpers/signalnames.h"
#include "plugins/sim/jsonsignalparser.h"

#include "core/threadstop.h"

#include <QDebug>
#include <QSerialPortInfo>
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

QVariantMap comboModel(const QStringList &entries)
{
    return {{QStringLiteral("model"), entries}};
}

} // namespace

SerialCom::SerialCom(QObject *parent)
    : ComPluginInterface(parent)
{
    qRegisterMetaType<SerialConfigData>("SerialConfigData");
    qRegisterMetaType<RawFrame>("RawFrame");
    initConnectionManager();
}

SerialCom::~SerialCom()
{
    cleanupConnectionManager();
}

void SerialCom::initConnectionManager()
{
    m_managerThread = new QThread(this);
    m_managerThread->setObjectName(QStringLiteral("SerialConnectionManager"));
    m_connectionManager = new SerialConnectionManager;
    m_connectionManager->moveToThread(m_managerThread);
    using Manager = SerialConnectionManager;
    QObject::connect(m_connectionManager, &Manager::dataProcessed, this, &SerialCom::onDataReceived,
                     Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &Manager::rawDataProcessed, this, &SerialCom::onRawDataReceived,
                     Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &Manager::comStateChanged, this, &SerialCom::onComStateChanged,
                     Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &Manager::errorOccurred, this, &SerialCom::onErrorOccurred,
                     Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &Manager::diagnosticOccurred, this, &SerialCom::onDiagnosticOccurred,
                     Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &Manager::frameDropped, this, &SerialCom::onFrameDropped,
                     Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &Manager::signalsDiscovered, this, &SerialCom::onSignalsDiscovered,
                     Qt::QueuedConnection);
    QObject::connect(m_managerThread, &QThread::started, m_connectionManager, &Manager::initialize,
                     Qt::QueuedConnection);
    QObject::connect(m_managerThread, &QThread::finished, m_connectionManager, &QObject::deleteLater);
    m_managerThread->start(QThread::InheritPriority);
}

void SerialCom::cleanupConnectionManager()
{
    if (!m_managerThread)
        return;
    if (m_connectionManager) {
        if (!QMetaObject::invokeMethod(m_connectionManager, "disconnectAll", Qt::BlockingQueuedConnection))
            qWarning() << "SerialCom::cleanupConnectionManager() - cannot invoke disconnectAll";
        m_connectionManager = nullptr;
    }
    stopThread(m_managerThread, "SerialCom::cleanupConnectionManager()");
    m_managerThread->deleteLater();
    m_managerThread = nullptr;
    m_instances.clear();
}

QString SerialCom::pluginType() const
{
    return QStringLiteral("SerialPort");
}

bool SerialCom::createInstance(const QString &instanceName)
{
    if (instanceName.isEmpty()) {
        qWarning() << "SerialCom::createInstance() - empty instance name";
        return false;
    }
    if (m_instances.contains(instanceName)) {
        qWarning() << "SerialCom::createInstance() - instance already exists:" << instanceName;
        return false;
    }
    SerialConfigData config;
    config.instanceName = instanceName;
    m_instances.insert(instanceName, config);

    bool added = false;
    if (!QMetaObject::invokeMethod(m_connectionManager, "addConnection", Qt::BlockingQueuedConnection,
                                   Q_RETURN_ARG(bool, added), Q_ARG(SerialConfigData, config))) {
        added = false;
    }
    if (!added) {
        m_instances.remove(instanceName);
        qWarning() << "SerialCom::createInstance() - failed to create instance:" << instanceName;
    }
    return added;
}

bool SerialCom::removeInstance(const QString &instanceName)
{
    if (!m_instances.contains(instanceName)) {
        qWarning() << "SerialCom::removeInstance() - instance not found:" << instanceName;
        return false;
    }
    bool removed = false;
    if (!QMetaObject::invokeMethod(m_connectionManager, "removeConnection", Qt::BlockingQueuedConnection,
                                   Q_RETURN_ARG(bool, removed), Q_ARG(QString, instanceName))) {
        removed = false;
    }
    m_instances.remove(instanceName);
    if (!removed)
        qWarning() << "SerialCom::removeInstance() - failed to remove instance:" << instanceName;
    stopWatchdog(instanceName, Enums::ComState::DisConnected);
    return removed;
}

QList<ConfigFieldDescriptor> SerialCom::getConfigFields() const
{
    QStringList ports;
    const QList<QSerialPortInfo> available = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : available)
        ports.append(info.portName());
    if (ports.isEmpty())
        ports.append(QStringLiteral("(no ports found)"));

    return {
        makeField(QStringLiteral("portName"), QStringLiteral("Serial Port"), QStringLiteral("combo"), ports.first(),
                  comboModel(ports)),
        makeField(QStringLiteral("baudRate"), QStringLiteral("Baud Rate"), QStringLiteral("combo"),
                  QStringLiteral("115200"),
                  comboModel({"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400", "460800",
                              "921600"})),
        makeField(QStringLiteral("dataBits"), QStringLiteral("Data Bits"), QStringLiteral("combo"), QStringLiteral("8"),
                  comboModel({"5", "6", "7", "8"})),
        makeField(QStringLiteral("parity"), QStringLiteral("Parity"), QStringLiteral("combo"), QStringLiteral("None"),
                  comboModel({"None", "Even", "Odd", "Space", "Mark"})),
        makeField(QStringLiteral("stopBits"), QStringLiteral("Stop Bits"), QStringLiteral("combo"), QStringLiteral("1"),
                  comboModel({"1", "1.5", "2"})),
        makeField(QStringLiteral("flowControl"), QStringLiteral("Flow Control"), QStringLiteral("combo"),
                  QStringLiteral("None"), comboModel({"None", "RTS/CTS", "XON/XOFF"})),
        makeField(QStringLiteral("delimiter"), QStringLiteral("Delimiter"), QStringLiteral("combo"),
                  QStringLiteral("Auto"), comboModel({"Auto", "Comma", "Semicolon", "Tab", "Whitespace", "Custom"})),
        makeField(QStringLiteral("customDelimiter"), QStringLiteral("Custom Delimiter"), QStringLiteral("text"),
                  QString(),
                  {{QStringLiteral("placeholder"), QStringLiteral("e.g. | or ::   -   \\t for a tab")},
                   {QStringLiteral("visibleWhen"),
                    QVariantMap{{QStringLiteral("field"), QStringLiteral("delimiter")},
                                {QStringLiteral("equals"), QStringLiteral("Custom")}}}}),
    };
}

QList<DataSignal> SerialCom::allSignals() const
{
    QList<DataSignal> result;
    for (const SerialConfigData &config : m_instances) {
        for (const ComSignalConfig &signal : config.comSignals)
            result.append(signal.dataSignal);
    }
    return result;
}

bool SerialCom::isAvailable() const
{
    return true;
}

Enums::SignalDiscoveryMode SerialCom::getSignalDiscoveryMode() const
{
    return Enums::SignalDiscoveryMode::HybridDiscover;
}

int SerialCom::noDataTimeoutMs(const QString &) const
{
    return 3000;
}

void SerialCom::setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals)
{
    auto it = m_instances.find(instanceName);
    if (it == m_instances.end())
        return;
    it->comSignals = comSignals;
}

void SerialCom::setSignalListFilePath(const QString &path, const QString &instanceName)
{
    auto it = m_instances.find(instanceName);
    if (it == m_instances.end()) {
        qWarning() << "SerialCom::setSignalListFilePath() - instance not found:" << instanceName;
        emit errorOccurred(instanceName, QStringLiteral("Instance not found"));
        return;
    }
    QString reason;
    const QList<ComSignalConfig> comSignals = JsonSignalParser::parse(path, &reason);
    if (comSignals.isEmpty()) {
        emit diagnosticOccurred(instanceName,
                                QStringLiteral("Failed to parse signal config file: %1: %2").arg(path, reason),
                                Enums::NotificationSeverity::Error);
        qWarning() << "SerialCom::setSignalListFilePath() - failed to parse or empty file:" << path;
        return;
    }
    it->comSignals = comSignals;
    emit signalListChanged(instanceName, comSignals);
}

void SerialCom::connect(const QString &instanceName, const QVariantMap &configValues)
{
    auto it = m_instances.find(instanceName);
    if (it == m_instances.end()) {
        qWarning() << "SerialCom::connect() - instance not found:" << instanceName;
        emit errorOccurred(instanceName, QStringLiteral("Instance not found"));
        return;
    }
    *it = applySerialConfigValues(*it, configValues);
    if (!QMetaObject::invokeMethod(m_connectionManager, "connect", Qt::QueuedConnection,
                                   Q_ARG(SerialConfigData, *it))) {
        qWarning() << "SerialCom::connect() - cannot invoke connect for instance:" << instanceName;
    }
}

void SerialCom::disconnect(const QString &instanceName)
{
    if (!m_instances.contains(instanceName)) {
        qWarning() << "SerialCom::disconnect() - instance not found:" << instanceName;
        return;
    }
    if (!QMetaObject::invokeMethod(m_connectionManager, "disconnect", Qt::BlockingQueuedConnection,
                                   Q_ARG(QString, instanceName))) {
        qWarning() << "SerialCom::disconnect() - cannot invoke disconnect for instance:" << instanceName;
    }
}

void SerialCom::onDataReceived(const QString &instanceName, const DataBatch &batch)
{
    emit dataReceived(instanceName, batch);
}

void SerialCom::onRawDataReceived(const QString &instanceName, const RawFrame &frame)
{
    emit rawDataReceived(instanceName, frame);
}

void SerialCom::onComStateChanged(const QString &instanceName, Enums::ComState state)
{
    // A removed instance was set DisConnected already; what its connection reported while being
    // removed must not make it look busy again.
    if (!m_instances.contains(instanceName))
        return;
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

void SerialCom::onErrorOccurred(const QString &instanceName, const QString &message)
{
    qWarning() << "SerialCom::onErrorOccurred() - instance:" << instanceName << "error:" << message;
    emit errorOccurred(instanceName, message);
}

void SerialCom::onDiagnosticOccurred(const QString &instanceName, const QString &message,
                                     Enums::NotificationSeverity severity)
{
    emit diagnosticOccurred(instanceName, message, severity);
}

void SerialCom::onFrameDropped(const QString &instanceName, const QString &reason)
{
    recordDrop(instanceName, reason);
}

void SerialCom::onSignalsDiscovered(const QString &instanceName, const QStringList &columnNames, bool)
{
    auto it = m_instances.find(instanceName);
    if (it == m_instances.end())
        return;
    const QList<ComSignalConfig> configured = it->comSignals;
    const ReconcileResult result = reconcileSignals(columnNames, configured);
    for (const ReconcileNote &note : result.notes)
        emit diagnosticOccurred(instanceName, note.message, note.severity);
    if (sameSignalNames(result.comSignals, configured))
        return;
    it->comSignals = result.comSignals;
    emit signalListChanged(instanceName, result.comSignals);
}
