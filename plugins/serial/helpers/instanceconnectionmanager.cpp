#include "instanceconnectionmanager.h"

#include <QDebug>

namespace {

QByteArray where(const QObject *manager, const char *operation)
{
    return QByteArray(manager->metaObject()->className()) + "::" + operation + "() -";
}

} // namespace

InstanceConnectionManager::~InstanceConnectionManager()
{
    disconnectAll();
}

void InstanceConnectionManager::initialize()
{
}

bool InstanceConnectionManager::removeConnection(const QString &instanceName)
{
    QMutexLocker locker(&m_mutex);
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
    for (InstanceConnection *connection : std::as_const(m_connections)) {
        if (connection->isActive())
            connection->disconnect();
    }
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
    // it holds its mutex, and reports must leave in emission order.
    using C = InstanceConnection;
    using M = InstanceConnectionManager;
    QObject::connect(connection, &C::dataReceived, this, &M::dataProcessed, Qt::QueuedConnection);
    QObject::connect(connection, &C::rawDataReceived, this, &M::rawDataProcessed, Qt::QueuedConnection);
    QObject::connect(connection, &C::comStateChanged, this, &M::comStateChanged, Qt::QueuedConnection);
    QObject::connect(connection, &C::errorOccurred, this, &M::onErrorOccurred, Qt::QueuedConnection);
    m_connections.insert(instanceName, connection);
}

void InstanceConnectionManager::removeConnectionLocked(const QString &instanceName)
{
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
