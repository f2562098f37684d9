/*
 * Keeps the map from instance name to connection and passes each request on to the connection it
 * names. A connection must be added before it can be connected, and stays in the map through
 * disconnects until it is removed. Requests for unknown names are answered with an error signal
 * and false. The mutex is held while a request runs, including the signals it raises; QMutex is
 * not recursive, so a directly connected receiver must not call back into these methods.
 */
#include "udpconnectionmanager.h"

#include "udpconnection.h"

#include <QMutexLocker>

UdpConnectionManager::UdpConnectionManager(QObject *parent)
    : QObject(parent)
{
}

// Null for an unknown name. The lock covers only the lookup, so the pointer is good only until the
// instance is removed.
UdpConnection *UdpConnectionManager::connectionFor(const QString &instanceName)
{
    QMutexLocker locker(&m_mutex);
    return m_connections.value(instanceName);
}

void UdpConnectionManager::initialize()
{
}

bool UdpConnectionManager::addConnection(const UdpConfigData &configData)
{
    // Only the name is used here; the other settings take effect when connect passes them.
    QMutexLocker locker(&m_mutex);
    const QString &name = configData.instanceName;
    if (m_connections.contains(name)) {
        emit errorOccurred(name, QStringLiteral("Connection %1 already exist").arg(name));
        return false;
    }
    // Named now, so that what it reports before its first connect carries the instance's name.
    auto *connection = new UdpConnection(name, this);
    // Data and raw frames go through slots because the manager's signals have other names; the
    // reports below are wired signal to signal.
    QObject::connect(connection, &UdpConnection::dataReceived, this, &UdpConnectionManager::onDataReceived);
    QObject::connect(connection, &UdpConnection::rawDataReceived, this, &UdpConnectionManager::onRawDataReceived);
    QObject::connect(connection, &UdpConnection::errorOccurred, this, &UdpConnectionManager::errorOccurred);
    QObject::connect(connection, &UdpConnection::frameDropped, this, &UdpConnectionManager::frameDropped);
    QObject::connect(connection, &UdpConnection::framesLost, this, &UdpConnectionManager::framesLost);
    QObject::connect(connection, &UdpConnection::diagnosticOccurred, this, &UdpConnectionManager::diagnosticOccurred);
    QObject::connect(connection, &UdpConnection::comStateChanged, this, &UdpConnectionManager::comStateChanged);
    m_connections.insert(name, connection);
    return true;
}

bool UdpConnectionManager::removeConnection(const QString &instanceName)
{
    QMutexLocker locker(&m_mutex);
    // Taken out of the map first, so the name is free for a new connection while the old object
    // still awaits deletion.
    UdpConnection *connection = m_connections.take(instanceName);
    if (!connection) {
        emit errorOccurred(instanceName, QStringLiteral("Failed to remove udp connection. %1 doesn't exist").arg(instanceName));
        return false;
    }
    // Closes the socket now rather than at the deferred deletion, so the port can be bound again
    // at once.
    connection->cleanup();
    connection->deleteLater();
    return true;
}

bool UdpConnectionManager::connect(const UdpConfigData &configData)
{
    QMutexLocker locker(&m_mutex);
    UdpConnection *connection = m_connections.value(configData.instanceName);
    if (!connection) {
        emit errorOccurred(configData.instanceName,
                           QStringLiteral("Failed to connect %1. %1 doesn't exist").arg(configData.instanceName));
        return false;
    }
    // True below means only that the request was handed over. A refused configuration or failed
    // bind shows up as an error signal and the ConnectError state.
    connection->connect(configData);
    return true;
}

bool UdpConnectionManager::disconnect(const QString &instanceName)
{
    QMutexLocker locker(&m_mutex);
    UdpConnection *connection = m_connections.value(instanceName);
    if (!connection) {
        emit errorOccurred(instanceName, QStringLiteral("Failed to disconnect %1. %1 doesn't exist").arg(instanceName));
        return false;
    }
    connection->disconnect();
    return true;
}

void UdpConnectionManager::disconnectAll()
{
    QMutexLocker locker(&m_mutex);
    // Each connection reports DisConnected, including those that were not bound.
    for (UdpConnection *connection : std::as_const(m_connections))
        connection->disconnect();
}

void UdpConnectionManager::onComStateChanged(const QString &instanceName, Enums::ComState state)
{
    emit comStateChanged(instanceName, state);
}

void UdpConnectionManager::onDataReceived(const QString &instanceName, const DataBatch &batch)
{
    emit dataProcessed(instanceName, batch);
}

void UdpConnectionManager::onRawDataReceived(const QString &instanceName, const RawFrame &frame)
{
    emit rawDataProcessed(instanceName, frame);
}
