/*
 * Keeps the settings and signal list of each S7 instance and passes connect and disconnect
 * requests to a manager on another thread. Signal lists arrive through setSignalList or through
 * the file reader, which works on the same records. They are only stored at that point; connect
 * fills in the remaining settings and sends the manager the whole record. An instance therefore
 * has to be created and given its signals before a connect can deliver any values.
 */
#include "simaticcom.h"

#include "simaticconnectionmanager.h"
#include "plugins/common/ipv4field.h"

#include <QDebug>

SimaticCom::SimaticCom(QObject *parent)
    : ManagedComPlugin(parent)
    , m_fileReader(this, SignalListFileReader::intoRecords(m_instances))
{
    // Queued calls look up their argument types by name at run time, so the types are registered
    // before the manager starts and the first call can be made.
    qRegisterMetaType<SimaticConfigData>("SimaticConfigData");
    qRegisterMetaType<RawFrame>("RawFrame");
    startManager(new SimaticConnectionManager, QStringLiteral("SimaticConnectionManager"));
}

SimaticCom::~SimaticCom()
{
    // Has to happen in this destructor's body, while the records and the file reader still exist.
    stopManager();
}

QString SimaticCom::pluginType() const
{
    return QStringLiteral("Simatic S7");
}

bool SimaticCom::createInstance(const QString &instanceName)
{
    return addInstanceRecord(m_instances, instanceName);
}

bool SimaticCom::removeInstance(const QString &instanceName)
{
    // The lambda holds the clean-up particular to this plug-in: the file reader drops the
    // instance, and its watchdog stops with the state DisConnected.
    return removeInstanceRecord(m_instances, instanceName, [this, &instanceName] {
        m_fileReader.forget(instanceName);
        stopWatchdog(instanceName, Enums::ComState::DisConnected);
    });
}

QList<ConfigFieldDescriptor> SimaticCom::getConfigFields() const
{
    // The field names are the keys that connect looks up, and the defaults here match its
    // fallbacks; change them together. The slider starts at 10 Hz, although connect accepts rates
    // from 1.
    return {
        configField(QStringLiteral("ipAddress"), QStringLiteral("IP"), QStringLiteral("text"),
                    QStringLiteral("192.168.0.1"),
                    ipv4FieldOptions(QStringLiteral("Enter IP address"), QStringLiteral("192.168.0.1"))),
        configField(QStringLiteral("rack"), QStringLiteral("Rack"), QStringLiteral("number"), 0,
                    {{QStringLiteral("min"), 0}, {QStringLiteral("max"), 10}}),
        configField(QStringLiteral("slot"), QStringLiteral("Slot"), QStringLiteral("number"), 2,
                    {{QStringLiteral("min"), 0}, {QStringLiteral("max"), 10}}),
        configField(QStringLiteral("port"), QStringLiteral("Port"), QStringLiteral("number"), 102,
                    {{QStringLiteral("min"), 102}, {QStringLiteral("max"), 65535}}),
        configField(QStringLiteral("pollInterval"), QStringLiteral("Poll interval (Hz)"), QStringLiteral("slider"),
                    QStringLiteral("20"),
                    {{QStringLiteral("min"), 10},
                     {QStringLiteral("max"), 100},
                     {QStringLiteral("step"), 5.0},
                     {QStringLiteral("suffix"), QStringLiteral(" Hz")}}),
    };
}

QList<DataSignal> SimaticCom::allSignals() const
{
    return signalsOfRecords(m_instances);
}

Enums::SignalDiscoveryMode SimaticCom::getSignalDiscoveryMode() const
{
    return Enums::SignalDiscoveryMode::FileSchema;
}

int SimaticCom::noDataTimeoutMs(const QString &instanceName) const
{
    const auto it = m_instances.constFind(instanceName);
    // A rate below 1 is caught here because it would divide by zero below.
    if (it == m_instances.cend() || it->pollInterval < 1)
        return 1000;
    // At 2 Hz the period is 500 ms and the result 1500 ms. From 3 Hz up the lower limit decides:
    // at 20 Hz three periods are only 150 ms.
    return qMax(1000, 3 * (1000 / it->pollInterval));
}

void SimaticCom::setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals)
{
    auto it = m_instances.find(instanceName);
    if (it == m_instances.end()) {
        qWarning() << "SimaticCom::setSignalList() - instance not found:" << instanceName;
        return;
    }
    // Changes the stored record only. A connection already running works on the copy it was sent,
    // so the new list takes effect with the next connect.
    it->comSignals = comSignals;
}

void SimaticCom::setSignalListFilePath(const QString &path, const QString &instanceName)
{
    if (heldRecord(m_instances, instanceName, "setSignalListFilePath"))
        m_fileReader.read(instanceName, path);
}

void SimaticCom::connect(const QString &instanceName, const QVariantMap &configValues)
{
    SimaticConfigData *record = heldRecord(m_instances, instanceName, "connect");
    if (!record) {
        // Without a record nothing reaches the manager, so the failed state has to be set here.
        setState(instanceName, Enums::ComState::ConnectError);
        return;
    }
    // A missing key means its default, not the previous value; only the poll rate keeps the last
    // accepted one when the new value is out of range.
    record->ipAddress = configValues.value(QStringLiteral("ipAddress"), QStringLiteral("192.168.0.1")).toString();
    record->rack = configValues.value(QStringLiteral("rack"), 0).toInt();
    record->slot = configValues.value(QStringLiteral("slot"), 2).toInt();
    const int pollInterval = configValues.value(QStringLiteral("pollInterval"), 20).toInt();
    // Text that is no number converts to 0 and is turned away here too. The rate is a divisor in
    // noDataTimeoutMs, so it must stay above 0.
    if (pollInterval >= 1 && pollInterval <= 100)
        record->pollInterval = pollInterval;
    record->port = configValues.value(QStringLiteral("port"), 102).toInt();

    if (record->comSignals.isEmpty()) {
        qWarning() << "SimaticCom::connect() - no signals configured for instance:" << instanceName;
        emit errorOccurred(instanceName, QStringLiteral("No signals configured \u2014 import a schema file first"));
    }
    // Sent even when the signal list is empty; the error above only informs the user. The call is
    // queued, so it carries a copy of the record and later edits do not reach it.
    tellManager("connect", Qt::QueuedConnection, *record);
}

void SimaticCom::disconnect(const QString &instanceName)
{
    // Queued like connect, so a disconnect issued after a connect also reaches the manager after
    // it.
    tellManager("disconnect", Qt::QueuedConnection, instanceName);
}

bool SimaticCom::holdsInstance(const QString &instanceName) const
{
    return m_instances.contains(instanceName);
}
