/*
 * Keeps the connections in a map by instance name and passes their reports on as the manager's own
 * signals. One mutex guards the map and is held for the whole of an add, a remove or an action on
 * a connection. It is not recursive, so the private helpers called under it must not lock again.
 * Connections enter the map through adopt and leave it through removeConnectionLocked.
 */
#include "instanceconnectionmanager.h"

#include <QDebug>

namespace {

// metaObject() is virtual, so the log line names the derived manager. Callers use constData()
// within the same statement, while the temporary still exists.
QByteArray where(const QObject *manager, const char *operation)
{
    return QByteArray(manager->metaObject()->className()) + "::" + operation + "() -";
}

} // namespace

InstanceConnectionManager::~InstanceConnectionManager()
{
    // The map, the mutex and the report queue are members and are destroyed only after this body,
    // so they can still be used here.
    disconnectAll();
}

void InstanceConnectionManager::initialize()
{
}

bool InstanceConnectionManager::removeConnection(const QString &instanceName)
{
    QMutexLocker locker(&m_mutex);
    // Needed because removeConnectionLocked dereferences what it takes from the map, which is null
    // for an unknown name.
    if (!m_connections.contains(instanceName)) {
        warnUnknown("removeConnection", instanceName);
        return false;
    }
    removeConnectionLocked(instanceName);
    return true;
}

bool InstanceConnectionManager::disconnect(const QString &instanceName)
{
    return withConnection<InstanceConnection>(instanceName, "disconnect",
                                              [](InstanceConnection *connection) { connection->disconnect(); });
}

void InstanceConnectionManager::disconnectAll()
{
    QMutexLocker locker(&m_mutex);
    // Every active connection is told to disconnect before the cleanup of the first one begins.
    for (InstanceConnection *connection : std::as_const(m_connections)) {
        if (connection->isActive())
            connection->disconnect();
    }
    // The names are copied first, since each removal changes the map and would upset a loop over
    // it.
    const QStringList names = m_connections.keys();
    for (const QString &name : names)
        removeConnectionLocked(name);
}

int InstanceConnectionManager::connectionCount()
{
    QMutexLocker locker(&m_mutex);
    return int(m_connections.size());
}

bool InstanceConnectionManager::hasConnection(const QString &instanceName)
{
    QMutexLocker locker(&m_mutex);
    return m_connections.contains(instanceName);
}

// The caller holds the mutex and keeps it until adopt has inserted the connection, so the name
// cannot be taken in between.
bool InstanceConnectionManager::acceptsNewName(const QString &instanceName) const
{
    if (instanceName.isEmpty()) {
        qWarning() << where(this, "addConnection").constData() << "empty instance name";
        return false;
    }
    if (m_connections.contains(instanceName)) {
        qWarning() << where(this, "addConnection").constData() << "instance already exists:" << instanceName;
        return false;
    }
    return true;
}

void InstanceConnectionManager::adopt(const QString &instanceName, InstanceConnection *connection)
{
    // Queued although both live on this thread: a connection must never re-enter the manager while
    // it holds its mutex, and reports must leave in emission order. One queue does both, with one
    // queued call for the samples of a turn.
    using C = InstanceConnection;
    using Kind = ReportQueue::Kind;
    m_connectionReports.relay(
        connection, &C::dataReceived,
        [this](const QString &name, const DataBatch &batch) { emit dataProcessed(name, batch); }, Kind::Bulk);
    m_connectionReports.relay(
        connection, &C::rawDataReceived,
        [this](const QString &name, const RawFrame &frame) { emit rawDataProcessed(name, frame); }, Kind::Bulk);
    m_connectionReports.relay(
        connection, &C::comStateChanged,
        [this](const QString &name, Enums::ComState state) { emit comStateChanged(name, state); }, Kind::Prompt);
    // Errors take a detour through onErrorOccurred, which logs them before passing them on.
    m_connectionReports.relay(
        connection, &C::errorOccurred,
        [this](const QString &name, const QString &message) { onErrorOccurred(name, message); }, Kind::Prompt);
    m_connections.insert(instanceName, connection);
}

void InstanceConnectionManager::removeConnectionLocked(const QString &instanceName)
{
    // The name is free for a new connection as soon as the lock is released, while the old object
    // lives on until the event loop deletes it.
    InstanceConnection *connection = m_connections.take(instanceName);
    connection->cleanup();
    connection->deleteLater();
}

void InstanceConnectionManager::onErrorOccurred(const QString &instanceName, const QString &message)
{
    qWarning() << where(this, "onErrorOccurred").constData() << "instance:" << instanceName << "error:" << message;
    emit errorOccurred(instanceName, message);
}

void InstanceConnectionManager::warnUnknown(const char *operation, const QString &instanceName) const
{
    qWarning() << where(this, operation).constData() << "instance not found:" << instanceName;
}
