#include "simcom.h"

#include "jsonsignalparser.h"
#include "simconfigparser.h"
#include "simconnectionmanager.h"

#include "core/threadstop.h"

#include <QDebug>
#include <QThread>

namespace {

constexpr int DefaultSignalCount = 5;
constexpr int DefaultUpdateRate = 20;
constexpr double DefaultNoiseLevel = 1.0;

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

int variationFromText(const QString &text)
{
    if (text == QLatin1String("Medium"))
        return 1;
    if (text == QLatin1String("High"))
        return 2;
    return 0;
}

QList<ComSignalConfig> toComSignals(const QList<DataSignal> &dataSignals)
{
    QList<ComSignalConfig> result;
    result.reserve(dataSignals.size());
    for (const DataSignal &signal : dataSignals) {
        ComSignalConfig config;
        config.dataSignal = signal;
        result.append(config);
    }
    return result;
}

} // namespace

SimCom::SimCom(QObject *parent)
    : ComPluginInterface(parent)
{
    qRegisterMetaType<RawFrame>("RawFrame");
    qRegisterMetaType<SimConfigData>("SimConfigData");
    initConnectionManager();
}

SimCom::~SimCom()
{
    cleanupConnectionManager();
}

void SimCom::initConnectionManager()
{
    m_managerThread = new QThread(this);
    m_managerThread->setObjectName(QStringLiteral("SimConnectionManager"));
    m_connectionManager = new SimConnectionManager;
    m_connectionManager->moveToThread(m_managerThread);

    QObject::connect(m_connectionManager, &SimConnectionManager::dataProcessed, this, &SimCom::onDataReceived,
                     Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &SimConnectionManager::rawDataProcessed, this, &SimCom::onRawDataReceived,
                     Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &SimConnectionManager::comStateChanged, this, &SimCom::onComStateChanged,
                     Qt::QueuedConnection);
    QObject::connect(m_connectionManager, &SimConnectionManager::errorOccurred, this, &SimCom::onErrorOccurred,
                     Qt::QueuedConnection);
    QObject::connect(m_managerThread, &QThread::started, m_connectionManager, &SimConnectionManager::initialize,
                     Qt::QueuedConnection);
    QObject::connect(m_managerThread, &QThread::finished, m_connectionManager, &QObject::deleteLater);
    m_managerThread->start(QThread::InheritPriority);
}

void SimCom::cleanupConnectionManager()
{
    if (!m_managerThread)
        return;
    if (m_connectionManager) {
        if (!QMetaObject::invokeMethod(m_connectionManager, "disconnectAll", Qt::BlockingQueuedConnection))
            qWarning() << "SimCom::cleanupConnectionManager() - cannot invoke disconnectAll";
        // Deleted by its thread's finished signal.
        m_connectionManager = nullptr;
    }
    stopThread(m_managerThread, "SimCom::cleanupConnectionManager()");
    m_managerThread->deleteLater();
    m_managerThread = nullptr;
    m_instances.clear();
}

QString SimCom::pluginType() const
{
    return QStringLiteral("Simulated");
}

bool SimCom::createInstance(const QString &instanceName)
{
    if (instanceName.isEmpty()) {
        qWarning() << "SimCom::createInstance() - empty instance name";
        return false;
    }
    if (m_instances.contains(instanceName)) {
        qWarning() << "SimCom::createInstance() - instance already exists:" << instanceName;
        return false;
    }
    SimConfigData config;
    config.instanceName = instanceName;
    m_instances.insert(instanceName, config);

    bool added = false;
    if (!QMetaObject::invokeMethod(m_connectionManager, "addConnection", Qt::BlockingQueuedConnection,
                                   Q_RETURN_ARG(bool, added), Q_ARG(SimConfigData, config))) {
        added = false;
    }
    if (!added) {
        m_instances.remove(instanceName);
        qWarning() << "SimCom::createInstance() - failed to create instance:" << instanceName;
    }
    return added;
}

bool SimCom::removeInstance(const QString &instanceName)
{
    if (!m_instances.contains(instanceName)) {
        qWarning() << "SimCom::removeInstance() - instance not found:" << instanceName;
        return false;
    }
    bool removed = false;
    if (!QMetaObject::invokeMethod(m_connectionManager, "removeConnection", Qt::BlockingQueuedConnection,
                                   Q_RETURN_ARG(bool, removed), Q_ARG(QString, instanceName))) {
        removed = false;
    }
    m_instances.remove(instanceName);
    if (!removed)
        qWarning() << "SimCom::removeInstance() - failed to remove instance:" << instanceName;
    setState(instanceName, Enums::ComState::DisConnected);
    return removed;
}

QList<ConfigFieldDescriptor> SimCom::getConfigFields() const
{
    return {
        makeField(QStringLiteral("updateRate"), QStringLiteral("Update Rate (Hz)"), QStringLiteral("slider"),
                  QStringLiteral("20"),
                  {{QStringLiteral("min"), 1},
                   {QStringLiteral("max"), 100},
                   {QStringLiteral("step"), 5.0},
                   {QStringLiteral("suffix"), QStringLiteral(" Hz")}}),
        makeField(QStringLiteral("signalVariation"), QStringLiteral("Signal Variation"), QStringLiteral("combo"),
                  QStringLiteral("Low"),
                  {{QStringLiteral("model"),
                    QStringList{QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")}}}),
        makeField(QStringLiteral("noiseLevel"), QStringLiteral("Noise Level"), QStringLiteral("slider"),
                  QStringLiteral("1.0"),
                  {{QStringLiteral("min"), 0.0},
                   {QStringLiteral("max"), 5.0},
                   {QStringLiteral("step"), 0.5},
                   {QStringLiteral("decimals"), 1}}),
    };
}

QList<DataSignal> SimCom::allSignals() const
{
    return m_dataSignals;
}

bool SimCom::isAvailable() const
{
    return true;
}

QList<ComSignalConfig> SimCom::getDefaultSignals() const
{
    return toComSignals(SimConfigParser::realisticSignals());
}

void SimCom::acceptSignalList(SimConfigData &config, const QList<ComSignalConfig> &comSignals)
{
    // Only the signal part is simulated; protocol parts (the simulation part included) are ignored.
    QList<DataSignal> dataSignals;
    dataSignals.reserve(comSignals.size());
    for (const ComSignalConfig &comSignal : comSignals)
        dataSignals.append(comSignal.dataSignal);
    config.dataSignals = dataSignals;
    m_dataSignals = dataSignals;
    m_signalList = comSignals;
}

void SimCom::setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals)
{
    auto it = m_instances.find(instanceName);
    if (it == m_instances.end() || it->mode == QLatin1String("Predictable"))
        return;
    acceptSignalList(*it, comSignals);
}

void SimCom::setSignalListFilePath(const QString &path, const QString &instanceName)
{
    auto it = m_instances.find(instanceName);
    if (it == m_instances.end()) {
        qWarning() << "SimCom::setSignalListFilePath() - instance not found:" << instanceName;
        emit errorOccurred(instanceName, QStringLiteral("Instance not found"));
        return;
    }
    if (it->mode == QLatin1String("Predictable"))
        return;

    QString reason;
    const QList<ComSignalConfig> comSignals = JsonSignalParser::parse(path, &reason);
    if (comSignals.isEmpty()) {
        emit diagnosticOccurred(instanceName,
                                QStringLiteral("Failed to parse signal config file %1: %2").arg(path, reason),
                                Enums::NotificationSeverity::Error);
        qWarning() << "SimCom::setSignalListFilePath() - failed to parse or empty file:" << path;
        return;
    }
    acceptSignalList(*it, comSignals);
    emit signalListChanged(instanceName, comSignals);
}

void SimCom::connect(const QString &instanceName, const QVariantMap &configValues)
{
    auto it = m_instances.find(instanceName);
    if (it == m_instances.end()) {
        qWarning() << "SimCom::connect() - instance not found:" << instanceName;
        emit errorOccurred(instanceName, QStringLiteral("Instance not found"));
        return;
    }
    SimConfigData config = *it;

    // Every key is read first; an absent key means its default, not the previous value.
    const QString mode = configValues.value(QStringLiteral("mode"), QStringLiteral("Realistic")).toString();
    const int signalCount = configValues.value(QStringLiteral("signalCount"), DefaultSignalCount).toInt();
    const int updateRate = configValues.value(QStringLiteral("updateRate"), DefaultUpdateRate).toInt();
    const QString variation = configValues.value(QStringLiteral("signalVariation"), QStringLiteral("Low")).toString();
    const double noiseLevel = configValues.value(QStringLiteral("noiseLevel"), DefaultNoiseLevel).toDouble();

    config.mode = mode;
    if (signalCount >= 1 && signalCount <= 20)
        config.signalCount = signalCount;
    if (updateRate >= 1 && updateRate <= 100)
        config.updateRate = updateRate;
    config.signalVariation = variationFromText(variation);
    if (noiseLevel >= 0.0 && noiseLevel <= 5.0)
        config.noiseLevel = noiseLevel;

    if (mode == QLatin1String("Predictable")) {
        config.dataSignals = SimConfigParser::predictableSignals(signalCount);
        m_dataSignals = config.dataSignals;
        m_signalList = toComSignals(config.dataSignals);
        emit signalListChanged(instanceName, m_signalList);
    }
    *it = config;

    if (!QMetaObject::invokeMethod(m_connectionManager, "connect", Qt::QueuedConnection, Q_ARG(SimConfigData, config)))
        qWarning() << "SimCom::connect() - cannot invoke connect for instance:" << instanceName;
}

void SimCom::disconnect(const QString &instanceName)
{
    if (!m_instances.contains(instanceName)) {
        qWarning() << "SimCom::disconnect() - instance not found:" << instanceName;
        return;
    }
    if (!QMetaObject::invokeMethod(m_connectionManager, "disconnect", Qt::BlockingQueuedConnection,
                                   Q_ARG(QString, instanceName))) {
        qWarning() << "SimCom::disconnect() - cannot invoke disconnect for instance:" << instanceName;
    }
}

void SimCom::onDataReceived(const QString &instanceName, const DataBatch &batch)
{
    emit dataReceived(instanceName, batch);
}

void SimCom::onRawDataReceived(const QString &instanceName, const RawFrame &frame)
{
    emit rawDataReceived(instanceName, frame);
}

void SimCom::onComStateChanged(const QString &instanceName, Enums::ComState state)
{
    // A removed instance was set DisConnected already; the states its connection reported while
    // being removed arrive later and must not make it look busy again.
    if (!m_instances.contains(instanceName))
        return;
    setState(instanceName, state);
}

void SimCom::onErrorOccurred(const QString &instanceName, const QString &message)
{
    qWarning() << "SimCom::onErrorOccurred() - instance:" << instanceName << "error:" << message;
    emit errorOccurred(instanceName, message);
}
