/*
 * Keeps one configuration record per serial instance and leaves the port work to a manager that is
 * called by method name. connect merges the new values into the record and sends it to the
 * manager. Discovered columns come back to onSignalsDiscovered, which reconciles them with the
 * stored signal list, updates the record and announces a changed list. The file reader is given
 * the same records, so m_instances is the state that all these paths share.
 */
#include "serialcom.h"

#include "seriallineparser.h"
#include "serialconnectionmanager.h"
#include "signalreconciler.h"

#include "plugins/common/signalnames.h"

#include <QDebug>
#include <QScopeGuard>
#include <QSerialPortInfo>

namespace {

// Serves the combos that have nothing but fixed entries; a field with further options, such as the
// editable port, writes its map out.
QVariantMap comboModel(const QStringList &entries)
{
    return {{QStringLiteral("model"), entries}};
}

} // namespace

SerialCom::SerialCom(QObject *parent)
    : ManagedComPlugin(parent)
    , m_fileReader(this, SignalListFileReader::intoRecords(m_instances))
{
    // Queued calls and signals carry their arguments as registered types, so both are registered
    // before the manager starts.
    qRegisterMetaType<SerialConfigData>("SerialConfigData");
    qRegisterMetaType<RawFrame>("RawFrame");
    auto *manager = new SerialConnectionManager;
    forwardDiagnostics(manager);
    countDrops(manager);
    // The counterpart is releaseRecording in onSignalsDiscovered, which has to run for each
    // discovery or recording would stay held.
    holdRecordingAfter(manager, &SerialConnectionManager::signalsDiscovered);
    relayReport(manager, &SerialConnectionManager::signalsDiscovered,
                [this](const QString &instanceName, const QStringList &columnNames, bool fromHeader) {
                    onSignalsDiscovered(instanceName, columnNames, fromHeader);
                });
    // Started last, when each report above already has its receiver.
    startManager(manager, QStringLiteral("SerialConnectionManager"));
}

SerialCom::~SerialCom()
{
    // The manager is stopped while the records still exist; they are cleared only afterwards.
    stopManager();
    m_instances.clear();
}

QString SerialCom::pluginType() const
{
    return QStringLiteral("SerialPort");
}

bool SerialCom::createInstance(const QString &instanceName)
{
    return addInstanceRecord(m_instances, instanceName);
}

bool SerialCom::removeInstance(const QString &instanceName)
{
    // The lambda captures instanceName by reference, so it may run only during this call and must
    // not be stored.
    return removeInstanceRecord(m_instances, instanceName, [this, &instanceName] {
        m_fileReader.forget(instanceName);
        stopWatchdog(instanceName, Enums::ComState::DisConnected);
    });
}

QList<ConfigFieldDescriptor> SerialCom::getConfigFields() const
{
    QStringList ports;
    const QList<QSerialPortInfo> available = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : available)
        ports.append(info.portName());
    // Besides telling the user, this keeps the list from being empty, which ports.first() below
    // requires.
    if (ports.isEmpty())
        ports.append(QStringLiteral("(no ports found)"));

    return {
        // Editable: a port the system does not list (a pseudo-terminal, a /dev/serial/by-id link) is typed.
        configField(QStringLiteral("portName"), QStringLiteral("Serial Port"), QStringLiteral("combo"), ports.first(),
                    {{QStringLiteral("model"), ports}, {QStringLiteral("editable"), true}}),
        configField(QStringLiteral("baudRate"), QStringLiteral("Baud Rate"), QStringLiteral("combo"),
                    QStringLiteral("115200"),
                    comboModel({"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400", "460800",
                                "921600"})),
        configField(QStringLiteral("dataBits"), QStringLiteral("Data Bits"), QStringLiteral("combo"), QStringLiteral("8"),
                    comboModel({"5", "6", "7", "8"})),
        configField(QStringLiteral("parity"), QStringLiteral("Parity"), QStringLiteral("combo"), QStringLiteral("None"),
                    comboModel({"None", "Even", "Odd", "Space", "Mark"})),
        configField(QStringLiteral("stopBits"), QStringLiteral("Stop Bits"), QStringLiteral("combo"), QStringLiteral("1"),
                    comboModel({"1", "1.5", "2"})),
        configField(QStringLiteral("flowControl"), QStringLiteral("Flow Control"), QStringLiteral("combo"),
                    QStringLiteral("None"), comboModel({"None", "RTS/CTS", "XON/XOFF"})),
        configField(QStringLiteral("delimiter"), QStringLiteral("Delimiter"), QStringLiteral("combo"),
                    QStringLiteral("Auto"), comboModel({"Auto", "Comma", "Semicolon", "Tab", "Whitespace", "Custom"})),
        configField(QStringLiteral("customDelimiter"), QStringLiteral("Custom Delimiter"), QStringLiteral("text"),
                    QString(),
                    {{QStringLiteral("placeholder"), QStringLiteral("e.g. | or ::   -   \\t for a tab")},
                     {QStringLiteral("visibleWhen"),
                      QVariantMap{{QStringLiteral("field"), QStringLiteral("delimiter")},
                                  {QStringLiteral("equals"), QStringLiteral("Custom")}}}}),
    };
}

QList<DataSignal> SerialCom::allSignals() const
{
    return signalsOfRecords(m_instances);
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
    // Only the record changes: no signal is emitted, and the manager receives the list with the
    // next connect.
    it->comSignals = comSignals;
}

void SerialCom::setSignalListFilePath(const QString &path, const QString &instanceName)
{
    if (heldRecord(m_instances, instanceName, "setSignalListFilePath"))
        m_fileReader.read(instanceName, path);
}

void SerialCom::connect(const QString &instanceName, const QVariantMap &configValues)
{
    SerialConfigData *record = heldRecord(m_instances, instanceName, "connect");
    if (!record)
        return;
    *record = applySerialConfigValues(*record, configValues);
    // Queued, so the caller does not wait for the port to open; the outcome arrives later through
    // the manager's reports.
    tellManager("connect", Qt::QueuedConnection, *record);
}

void SerialCom::disconnect(const QString &instanceName)
{
    if (!m_instances.contains(instanceName)) {
        qWarning() << "SerialCom::disconnect() - instance not found:" << instanceName;
        return;
    }
    // Waits until the manager has run the call, by which time a connect queued earlier has been
    // handled too. Calling this from the manager's own thread would deadlock.
    tellManager("disconnect", Qt::BlockingQueuedConnection, instanceName);
}

bool SerialCom::holdsInstance(const QString &instanceName) const
{
    return m_instances.contains(instanceName);
}

// Ends in one of three ways: the instance is gone, the names are unchanged, or the new list is
// stored and announced. The guard at the top releases recording in each case, and after the
// announcement in the last.
void SerialCom::onSignalsDiscovered(const QString &instanceName, const QStringList &columnNames, bool fromHeader)
{
    // The lines after the discovery follow the discovered columns: they are recorded once the list
    // they follow has been announced.
    const auto release = qScopeGuard([this, &instanceName] { releaseRecording(instanceName); });
    auto it = m_instances.find(instanceName);
    if (it == m_instances.end())
        return;
    // Kept as the state before the reconciliation, to be compared with the result further down.
    const QList<ComSignalConfig> stored = it->comSignals;
    // A header names columns that were only numbered: its names are discovered, as on a device
    // that sent its header first, and the numbers are not missing signals.
    const bool headerNamesNumbers = fromHeader && isNumberedSignalList(stored);
    // With "Channel 1" and "Channel 2" stored, a header "Temp;Hum" is reconciled against an empty
    // list. The same stored names are passed on as they are when the columns did not come from a
    // header.
    const ReconcileResult result = reconcileSignals(columnNames, headerNamesNumbers ? QList<ComSignalConfig>() : stored);
    // The notes go out before the comparison, so they are reported even when the list turns out
    // unchanged.
    for (const ReconcileNote &note : result.notes)
        emit diagnosticOccurred(instanceName, note.message, note.severity);
    // With the names unchanged, the record keeps its stored entries and listeners are not told
    // again.
    if (sameSignalNames(result.comSignals, stored))
        return;
    // Stored before the signal is emitted, so a slot that asks for allSignals already gets the new
    // list.
    it->comSignals = result.comSignals;
    emit signalListChanged(instanceName, result.comSignals);
}
