#include "simaticconnectionmanager.h"

#include "simaticconnection.h"

#include <QDebug>
#include <QMutexLocker>

SimaticConnectionManager::SimaticConnectionManager(QObject *parent)
    : QObject(parent)
{
}

SimaticConnectionManager::~SimaticConnectionManager()
{
    disconnectAll();
}

void SimaticConnectionManager::initialize()
{
}

bool SimaticConnectionManager::addConnection(const SimaticConfigData &configData)
{
    QMutexLocker locker(&m_mutex);
    if (configData.instanceName.isEmpty()) {
        qWarning() << "SimaticConnectionManager::addConnection() - empty instance name";
        return false;
    }
    if (m_connections.contains(configData.instanceName)) {
        qWarning() << "SimaticConnectionManager::addConnection() - instance already exists:" << configData.instanceName;
        return false;
    }
    auto *connection = new SimaticConnection(this);
    // Queued although both live on this thread: a connection must never re-enter the manager while
    // it holds its mutex, and reports must leave in emission order.
    QObject::connect(connection, &SimaticConnection::dataReceived, this, &SimaticConnectionManager::onDataReceived,
                     Qt::QueuedConnection);
    QObject::connect(connection, &SimaticConnection::rawDataReceived, this, &SimaticConnectionManager::onRawDataReceived,
                     Qt::QueuedConnection);
    QObject::connect(connection, &SimaticConnection::comStateChanged, this, &SimaticConnectionManager::onComStateChanged,
                     Qt::QueuedConnection);
    QObject::connect(connection, &SimaticConnection::errorOccurred, this, &SimaticConnectionManager::onErrorOccurred,
                     Qt::QueuedConnection);
    m_connections.insert(configData.instanceName, connection);
    return true;
}

bool SimaticConnectionManager::removeConnection(const QString &instanceName)
{
    QMutexLocker locker(&m_mutex);
    if (!m_connections.contains(instanceName)) {
        qWarning() << "SimaticConnectionManager::removeConnection() - instance not found:" << instanceName;
        return false;
    }
    removeConnectionInternal(instanceName);
    return true;
}

bool SimaticConnectionManager::connect(const SimaticConfigData &configData)
{
    QMutexLocker locker(&m_mutex);
    SimaticConnection *connection = m_connections.value(configData.instanceName);
    if (!connection) {
        qWarning() << "SimaticConnectionManager::connect() - instance not found:" << configData.instanceName;
        return false;
    }
    connection->connect(configData);
    return true;
}

bool SimaticConnectionManager::disconnect(const QString &instanceName)
{
    QMutexLocker locker(&m_mutex);
    SimaticConnection *connection = m_connections.value(instanceName);
    if (!connection) {
        qWarning() << "SimaticConnectionManager::disconnect() - instance not found:" << instanceName;
        return false;
    }
    connection->disconnect();
    return true;
}

void SimaticConnectionManager::disconnectAll()
{
    QMutexLocker locker(&m_mutex);
    for (SimaticConnection *connection : std::as_const(m_connections)) {
        if (connection->isRunning())
            connection->disconnect();
    }
    const QStringList names = m_connections.keys();
    for (const QString &name : names)
        removeConnectionInternal(name);
}

int SimaticConnectionManager::connectionCount()
{
    QMutexLocker locker(&m_mutex);
    return int(m_connections.size());
}

bool SimaticConnectionManager::hasConnection(const QString &instanceName)
{
    QMutexLocker locker(&m_mutex);
    return m_connections.contains(instanceName);
}

void SimaticConnectionManager::removeConnectionInternal(const QString &instanceName)
{
    SimaticConnection *connection = m_connections.take(instanceName);
    connection->cleanup();
    connection->deleteLater();
}

void SimaticConnectionManager::onComStateChanged(const QString &instanceName, Enums::ComState state)
{
    emit comStateChanged(instanceName, state);
}

void SimaticConnectionManager::onDataReceived(const QString &instanceName, const DataBatch &batch)
{
    emit dataProcessed(instanceName, batch);
}

void SimaticConnectionManager::onRawDataReceived(const QString &instanceName, const RawFrame &frame)
{
    emit rawDataProcessed(instanceName, frame);
}

void SimaticConnectionManager::onErrorOccurred(const QString &instanceName, const QString &message)
{
    qWarning() << "SimaticConnectionManager::onErrorOccurred() - instance:" << instanceName << "error:" << message;
    emit errorOccurred(instanceName, message);
}
