/*
 * Keeps the serial connections by instance name and passes commands down to them and their reports
 * up. A name has to be added before it can be connected; connect then hands over the full
 * settings, and removal shuts the connection down before forgetting it. Commands run under one
 * mutex, while reports go through a single queue to small relay methods or directly to this
 * object's signals. Because the queue runs them later, a connection can emit in the middle of a
 * command without calling back into a locked manager.
 */
#include "serialconnectionmanager.h"

#include "serialconnection.h"

#include <QDebug>
#include <QMutexLocker>

SerialConnectionManager::SerialConnectionManager(QObject *parent)
    : QObject(parent)
{
}

SerialConnectionManager::~SerialConnectionManager()
{
    // Done here while map, mutex and report queue still exist. The connections are children, and
    // left to ~QObject they would be destroyed after those members were gone.
    disconnectAll();
}

// Nothing to prepare: connections are created by addConnection, and their worker threads by the
// first connect.
void SerialConnectionManager::initialize()
{
}

// Only the instance name is used from the record. The port settings count when connect() passes
// them on, so they may change between add and connect.
bool SerialConnectionManager::addConnection(const SerialConfigData &configData)
{
    QMutexLocker locker(&m_mutex);
    if (configData.instanceName.isEmpty()) {
        qWarning() << "SerialConnectionManager::addConnection() - empty instance name";
        return false;
    }
    if (m_connections.contains(configData.instanceName)) {
        qWarning() << "SerialConnectionManager::addConnection() - instance already exists:" << configData.instanceName;
        return false;
    }
    auto *connection = new SerialConnection(this);
    // Queued although both live on this thread: a connection never re-enters the manager while it
    // holds its mutex, and reports leave in emission order. One queue does both, with one queued call
    // for the lines of a turn.
    using C = SerialConnection;
    using Kind = ReportQueue::Kind;
    m_connectionReports.relay(
        connection, &C::dataReceived,
        [this](const QString &name, const DataBatch &batch) { onDataReceived(name, batch); }, Kind::Bulk);
    m_connectionReports.relay(
        connection, &C::rawDataReceived,
        [this](const QString &name, const RawFrame &frame) { onRawDataReceived(name, frame); }, Kind::Bulk);
    m_connectionReports.relay(
        connection, &C::comStateChanged,
        [this](const QString &name, Enums::ComState state) { onComStateChanged(name, state); }, Kind::Prompt);
    m_connectionReports.relay(
        connection, &C::errorOccurred,
        [this](const QString &name, const QString &message) { onErrorOccurred(name, message); }, Kind::Prompt);
    m_connectionReports.relay(
        connection, &C::diagnosticOccurred,
        [this](const QString &name, const QString &message, Enums::NotificationSeverity severity) {
            onDiagnosticOccurred(name, message, severity);
        },
        Kind::Prompt);
    m_connectionReports.relay(
        connection, &C::frameDropped,
        [this](const QString &name, const QString &reason) { emit frameDropped(name, reason); }, Kind::Bulk);
    m_connectionReports.relay(
        connection, &C::signalsDiscovered,
        [this](const QString &name, const QStringList &columnNames, bool fromHeader) {
            emit signalsDiscovered(name, columnNames, fromHeader);
        },
        Kind::Prompt);
    m_connections.insert(configData.instanceName, connection);
    return true;
}

bool SerialConnectionManager::removeConnection(const QString &instanceName)
{
    QMutexLocker locker(&m_mutex);
    if (!m_connections.contains(instanceName)) {
        qWarning() << "SerialConnectionManager::removeConnection() - instance not found:" << instanceName;
        return false;
    }
    removeConnectionInternal(instanceName);
    return true;
}

bool SerialConnectionManager::connect(const SerialConfigData &configData)
{
    QMutexLocker locker(&m_mutex);
    // value() gives null for an unknown name, so one lookup both finds and checks the connection.
    SerialConnection *connection = m_connections.value(configData.instanceName);
    if (!connection) {
        qWarning() << "SerialConnectionManager::connect() - instance not found:" << configData.instanceName;
        return false;
    }
    connection->connect(configData);
    return true;
}

bool SerialConnectionManager::disconnect(const QString &instanceName)
{
    QMutexLocker locker(&m_mutex);
    SerialConnection *connection = m_connections.value(instanceName);
    if (!connection) {
        qWarning() << "SerialConnectionManager::disconnect() - instance not found:" << instanceName;
        return false;
    }
    // Waits for the worker's stop with m_mutex held, so other calls on the manager, even
    // hasConnection(), wait just as long.
    connection->disconnect();
    return true;
}

void SerialConnectionManager::disconnectAll()
{
    QMutexLocker locker(&m_mutex);
    for (SerialConnection *connection : std::as_const(m_connections)) {
        // A connection whose start is still pending does not count as running and is skipped here;
        // its cleanup in the second pass stops it.
        if (connection && connection->isRunning())
            connection->disconnect();
    }
    // The names are copied first because removal changes the map, which must not happen while
    // iterating over it.
    const QStringList names = m_connections.keys();
    for (const QString &name : names) {
        if (m_connections.contains(name))
            removeConnectionInternal(name);
    }
}

int SerialConnectionManager::connectionCount()
{
    QMutexLocker locker(&m_mutex);
    return int(m_connections.size());
}

bool SerialConnectionManager::hasConnection(const QString &instanceName)
{
    QMutexLocker locker(&m_mutex);
    return m_connections.contains(instanceName);
}

// The caller holds m_mutex. Taking it again here would lock up, as it is not recursive.
void SerialConnectionManager::removeConnectionInternal(const QString &instanceName)
{
    SerialConnection *connection = m_connections.value(instanceName);
    if (!connection)
        return;
    // Cleanup comes first: it stops the worker and ends its thread while the connection is still
    // whole. The object itself is released through deleteLater, so it is not destroyed in the
    // middle of this call.
    connection->cleanup();
    m_connections.remove(instanceName);
    connection->deleteLater();
}

// Like the relays below, this takes no lock and does not look into the map; it works only with the
// name that came with the report.
void SerialConnectionManager::onComStateChanged(const QString &instanceName, Enums::ComState state)
{
    emit comStateChanged(instanceName, state);
}

void SerialConnectionManager::onDataReceived(const QString &instanceName, const DataBatch &batch)
{
    // The signal changes its name on the way up: what a connection calls received leaves the
    // manager as processed. The batch itself is unchanged.
    emit dataProcessed(instanceName, batch);
}

void SerialConnectionManager::onRawDataReceived(const QString &instanceName, const RawFrame &frame)
{
    emit rawDataProcessed(instanceName, frame);
}

void SerialConnectionManager::onErrorOccurred(const QString &instanceName, const QString &message)
{
    qWarning() << "SerialConnectionManager::onErrorOccurred() - instance:" << instanceName << "error:" << message;
    emit errorOccurred(instanceName, message);
}

void SerialConnectionManager::onDiagnosticOccurred(const QString &instanceName, const QString &message,
                                                   Enums::NotificationSeverity severity)
{
    emit diagnosticOccurred(instanceName, message, severity);
}
