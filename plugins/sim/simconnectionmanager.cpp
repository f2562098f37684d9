#include "simconnectionmanager.h"

#include "simconnection.h"

#include <QDebug>
#include <QMutexLocker>

SimConnectionManager::SimConnectionManager(QObject *parent)
    : QObject(parent)
{
}

SimConnectionManager::~SimConnectionManager()
{
    disconnectAll();
}

void SimConnectionManager::initialize()
{
}

bool SimConnectionManager::addConnection(const SimConfigData &configData)
{
    QMutexLocker locker(&m_mutex);
    if (configData.instanceName.isEmpty()) {
        qWarning() << "SimConnectionManager::addConnection() - empty instance name";
        return false;
    }
    if (m_connections.contains(configData.instanceName)) {
        qWarning() << "SimConnectionManager::addConnection() - instance already exists:" << configData.instanceName;
        return false;
    }
    auto *connection = new SimConnection(this);
    // Queued although both live on this thread: a connection must never re-enter the manager while
    // it holds its mutex, and reports must leave in emission order.
    QObject::connect(connection, &SimConnection::dataReceived, this, &SimConnectionManager::onDataReceived,
                     Qt::QueuedConnection);
    QObject::connect(connection, &SimConnection::rawDataReceived, this, &SimConnectionManager::onRawDataReceived,
                     Qt::QueuedConnection);
    QObject::connect(connection, &SimConnection::comStateChanged, this, &SimConnectionManager::onComStateChanged,
                     Qt::QueuedConnection);
    QObject::connect(connection, &SimConnection::errorOccurred, this, &SimConnectionManager::onErrorOccurred,
                     Qt::QueuedConnection);
    m_connections.insert(configData.instanceName, connection);
    return true;
}

bool SimConnectionManager::removeConnection(const QString &instanceName)
{
    QMutexLocker locker(&m_mutex);
    if (!m_connections.contains(instanceName)) {
        qWarning() << "SimConnectionManager::removeConnection() - instance not found:" << instanceName;
        return false;
    }
    removeConnectionLocked(instanceName);
    return true;
}

bool SimConnectionManager::connect(const SimConfigData &configData)
{
    QMutexLocker locker(&m_mutex);
    SimConnection *connection = m_connections.value(configData.instanceName);
    if (!connection) {
        qWarning() << "SimConnectionManager::connect() - instance not found:" << configData.instanceName;
        return false;
    }
    connection->connect(configData);
    return true;
}

bool SimConnectionManager::disconnect(const QString &instanceName)
{
    QMutexLocker locker(&m_mutex);
    SimConnection *connection = m_connections.value(instanceName);
    if (!connection) {
        qWarning() << "SimConnectionManager::disconnect() - instance not found:" << instanceName;
        return false;
    }
    connection->disconnect();
    return true;
}

void SimConnectionManager::disconnectAll()
{
    QMutexLocker locker(&m_mutex);
    for (SimConnection *connection : std::as_const(m_connections)) {
        if (connection->isConnected())
            connection->disconnect();
    }
    const QStringList names = m_connections.keys();
    for (const QString &name : names)
        removeConnectionLocked(name);
}

int SimConnectionManager::connectionCount()
{
    QMutexLocker locker(&m_mutex);
    return int(m_connections.size());
}

bool SimConnectionManager::hasConnection(const QString &instanceName)
{
    QMutexLocker locker(&m_mutex);
    return m_connections.contains(instanceName);
}

void SimConnectionManager::removeConnectionLocked(const QString &instanceName)
{
    SimConnection *connection = m_connections.take(instanceName);
    connection->cleanup();
    connection->deleteLater();
}

void SimConnectionManager::onComStateChanged(const QString &instanceName, Enums::ComState state)
{
    emit comStateChanged(instanceName, state);
}

void SimConnectionManager::onDataReceived(const QString &instanceName, const DataBatch &batch)
{
    emit dataProcessed(instanceName, batch);
}

void SimConnectionManager::onRawDataReceived(const QString &instanceName, const RawFrame &frame)
{
    emit rawDataProcessed(instanceName, frame);
}

void SimConnectionManager::onErrorOccurred(const QString &instanceName, const QString &message)
{
    qWarning() << "SimConnectionManager::onErrorOccurred() - instance:" << instanceName << "error:" << message;
    emit errorOccurred(instanceName, message);
}
