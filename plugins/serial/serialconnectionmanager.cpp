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
    disconnectAll();
}

void SerialConnectionManager::initialize()
{
}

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
    // holds its mutex, and reports leave in emission order.
    QObject::connect(connection, &SerialConnection::dataReceived, this, &SerialConnectionManager::onDataReceived,
                     Qt::QueuedConnection);
    QObject::connect(connection, &SerialConnection::rawDataReceived, this,
                     &SerialConnectionManager::onRawDataReceived, Qt::QueuedConnection);
    QObject::connect(connection, &SerialConnection::comStateChanged, this,
                     &SerialConnectionManager::onComStateChanged, Qt::QueuedConnection);
    QObject::connect(connection, &SerialConnection::errorOccurred, this, &SerialConnectionManager::onErrorOccurred,
                     Qt::QueuedConnection);
    QObject::connect(connection, &SerialConnection::diagnosticOccurred, this,
                     &SerialConnectionManager::onDiagnosticOccurred, Qt::QueuedConnection);
    QObject::connect(connection, &SerialConnection::frameDropped, this, &SerialConnectionManager::frameDropped,
                     Qt::QueuedConnection);
    QObject::connect(connection, &SerialConnection::signalsDiscovered, this,
                     &SerialConnectionManager::signalsDiscovered, Qt::QueuedConnection);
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
    connection->disconnect();
    return true;
}

void SerialConnectionManager::disconnectAll()
{
    QMutexLocker locker(&m_mutex);
    for (SerialConnection *connection : std::as_const(m_connections)) {
        if (connection && connection->isRunning())
            connection->disconnect();
    }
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

void SerialConnectionManager::removeConnectionInternal(const QString &instanceName)
{
    SerialConnection *connection = m_connections.value(instanceName);
    if (!connection)
        return;
    connection->cleanup();
    m_connections.remove(instanceName);
    connection->deleteLater();
}

void SerialConnectionManager::onComStateChanged(const QString &instanceName, Enums::ComState state)
{
    emit comStateChanged(instanceName, state);
}

void SerialConnectionManager::onDataReceived(const QString &instanceName, const DataBatch &batch)
{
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
