/*
 * Keeps the settings of the UDP instances and passes the work to a connection manager that is
 * called by slot name. m_instances holds the records and m_created the names the manager has
 * accepted; they are separate because a signal list may arrive before its instance is created.
 * connect() combines the stored list with the given configuration values, checks them and sends
 * the whole record to the manager. Other settings are not written back, so each connect has to
 * supply them again.
 */
#include "udpcom.h"

#include "udpconnectionmanager.h"

#include "core/instancename.h"
#include "plugins/common/ipv4field.h"

#include <QDebug>
#include <QNetworkInterface>

// Both types travel by name or through queued signals, so they are registered before the manager
// is started. The manager's signals are also wired up first, so that no early report is missed.
// The file reader delivers its lists through setSignalList(), the same path as a list given
// directly.
UdpCom::UdpCom(QObject *parent)
    : ManagedComPlugin(parent)
    , m_fileReader(this, [this](const QString &instanceName, const QList<ComSignalConfig> &comSignals) {
        setSignalList(instanceName, comSignals);
        return true;
    })
{
    qRegisterMetaType<RawFrame>("RawFrame");
    qRegisterMetaType<UdpConfigData>("UdpConfigData");
    auto *manager = new UdpConnectionManager;
    forwardDiagnostics(manager);
    countDrops(manager);
    countLosses(manager, &UdpConnectionManager::framesLost);
    startManager(manager, QStringLiteral("UdpConnectionManager"));
}

UdpCom::~UdpCom()
{
    // The manager goes first, so the records outlive it.
    stopManager();
    m_instances.clear();
    m_created.clear();
}

QString UdpCom::pluginType() const
{
    return QStringLiteral("Udp");
}

// An unknown name yields a default record with the name filled in. Nothing is inserted; the caller
// decides whether to store it.
UdpConfigData UdpCom::recordFor(const QString &instanceName) const
{
    UdpConfigData record = m_instances.value(instanceName);
    record.instanceName = instanceName;
    return record;
}

bool UdpCom::createInstance(const QString &instanceName)
{
    // Refused before anything is stored: a second create must not wipe the held instance's list.
    if (!acceptsNewInstanceName(instanceName, m_created.contains(instanceName), "UdpCom::createInstance()"))
        return false;
    // A list given before the instance was created is kept.
    UdpConfigData record;
    record.instanceName = instanceName;
    record.comSignals = m_instances.value(instanceName).comSignals;
    m_instances.insert(instanceName, record);

    // A name enters m_created only once the manager has accepted it. On refusal the record is
    // dropped, together with any list given beforehand.
    const bool added = askManager("addConnection", record);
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
    // setSignalList() inserts a record for any name, so a file read that delivered its list after
    // the removal would bring the record back.
    m_fileReader.forget(instanceName);
    const bool removed = askManager("removeConnection", instanceName);
    stopWatchdog(instanceName, Enums::ComState::DisConnected);
    return removed;
}

QList<ConfigFieldDescriptor> UdpCom::getConfigFields() const
{
    // The addresses are read anew on each call and limited to IPv4. The keys of the fields below,
    // and the text "All interfaces", must match what connect() looks up and uses as its default.
    QStringList addresses{QStringLiteral("All interfaces")};
    const QList<QHostAddress> all = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : all) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            addresses.append(address.toString());
    }
    return {
        configField(QStringLiteral("listenAddress"), QStringLiteral("Listen On"), QStringLiteral("combo"),
                    QStringLiteral("All interfaces"), {{QStringLiteral("model"), addresses}}),
        configField(QStringLiteral("senderFilter"), QStringLiteral("Accept Only From"), QStringLiteral("text"), QString(),
                    ipv4FieldOptions(QStringLiteral("Sender IP — leave empty to accept any"),
                                     QStringLiteral("192.168.0.20"), QStringLiteral("accept any sender"))),
        configField(QStringLiteral("port"), QStringLiteral("UDP Port"), QStringLiteral("number"), 49152,
                    {{QStringLiteral("min"), 1024}, {QStringLiteral("max"), 65535}}),
        configField(QStringLiteral("endianness"), QStringLiteral("Byte Order"), QStringLiteral("combo"),
                    QStringLiteral("Little"), {{QStringLiteral("model"), QStringList{"Little", "Big"}}}),
        configField(QStringLiteral("packetSize"), QStringLiteral("Packet Size (bytes)"), QStringLiteral("number"), 0,
                    {{QStringLiteral("min"), 0},
                     {QStringLiteral("max"), 65535},
                     {QStringLiteral("placeholder"), QStringLiteral("0 = auto-detect")}}),
    };
}

QList<DataSignal> UdpCom::allSignals() const
{
    return signalsOfRecords(m_instances);
}

int UdpCom::noDataTimeoutMs(const QString &) const
{
    return 2000;
}

// Works for an instance that does not exist yet. The manager is not told: a connected instance
// gets the new list with its next connect.
void UdpCom::setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals)
{
    UdpConfigData record = recordFor(instanceName);
    record.comSignals = comSignals;
    m_instances.insert(instanceName, record);
}

void UdpCom::setSignalListFilePath(const QString &path, const QString &instanceName)
{
    m_fileReader.read(instanceName, path);
}

void UdpCom::connect(const QString &instanceName, const QVariantMap &configValues)
{
    UdpConfigData record;
    record.instanceName = instanceName;
    record.comSignals = m_instances.value(instanceName).comSignals;
    record.listenAddress = configValues.value(QStringLiteral("listenAddress"), QStringLiteral("All interfaces")).toString();
    record.senderFilter = configValues.value(QStringLiteral("senderFilter")).toString();

    // portOk stays false when the port is missing, so a missing value and one that is not a
    // number, such as "abc", end in the same error. The text "50000" converts and passes.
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

    // Like the port check, this ends the attempt before the manager is contacted: the state
    // becomes ConnectError and the message follows.
    if (record.comSignals.isEmpty()) {
        qWarning() << "UdpCom::connect() - no signals defined for" << instanceName;
        stopWatchdog(instanceName, Enums::ComState::ConnectError);
        emit errorOccurred(instanceName, QStringLiteral("Udp connection has no signals defined"));
        return;
    }
    // Queued, so the caller does not wait for the attempt. The record carries everything the
    // manager needs, and later changes to m_instances do not affect it.
    tellManager("connect", Qt::QueuedConnection, record);
}

void UdpCom::disconnect(const QString &instanceName)
{
    // Blocks until the manager's slot has run, so a connect that follows cannot overtake the
    // disconnect. This needs the manager on another thread; on the caller's own thread it would
    // deadlock.
    tellManager("disconnect", Qt::BlockingQueuedConnection, instanceName);
}
