/*
 * Keeps one broker link per instance name and hands each call that carries a name on to the
 * matching link. addConnection() has to come first, since the forwarding calls only log a warning
 * and return false for a name that is not in the map. Reports travel the other way: a link's
 * signals are re-emitted as the manager's own through the event loop, so they arrive after the
 * call that caused them has returned.
 */
#include "mqttconnectionmanager.h"

#include "mqttconnection.h"

#include "core/instancename.h"

#include <QDebug>

MqttConnectionManager::MqttConnectionManager(QObject *parent)
    : QObject(parent)
{
}

MqttConnectionManager::~MqttConnectionManager()
{
    // The connections get this object as their parent, so those whose deleteLater() has not run
    // yet still go with the manager.
    disconnectAll();
}

void MqttConnectionManager::initialize()
{
}

bool MqttConnectionManager::addConnection(const QString &instanceName)
{
    // The duplicate flag matters because insert() below would replace an existing entry and leave
    // its connection out of reach.
    if (!acceptsNewInstanceName(instanceName, m_connections.contains(instanceName),
                                "MqttConnectionManager::addConnection()"))
        return false;
    // Plain connect and disconnect mean this class's own slots here, which hide those of QObject,
    // hence the qualified calls.
    auto *connection = new MqttConnection(instanceName, this);
    using C = MqttConnection;
    using M = MqttConnectionManager;
    // Queued although both live on this thread: a connection never re-enters the manager.
    QObject::connect(connection, &C::dataReceived, this, &M::dataProcessed, Qt::QueuedConnection);
    QObject::connect(connection, &C::rawDataReceived, this, &M::rawDataProcessed, Qt::QueuedConnection);
    QObject::connect(connection, &C::comStateChanged, this, &M::comStateChanged, Qt::QueuedConnection);
    QObject::connect(connection, &C::errorOccurred, this, &M::errorOccurred, Qt::QueuedConnection);
    QObject::connect(connection, &C::diagnosticOccurred, this, &M::diagnosticOccurred, Qt::QueuedConnection);
    QObject::connect(connection, &C::discoveryItemFound, this, &M::discoveryItemFound, Qt::QueuedConnection);
    QObject::connect(connection, &C::discoveryEnded, this, &M::discoveryEnded, Qt::QueuedConnection);
    m_connections.insert(instanceName, connection);
    return true;
}

bool MqttConnectionManager::removeConnection(const QString &instanceName)
{
    MqttConnection *connection = m_connections.take(instanceName);
    if (!connection) {
        qWarning() << "MqttConnectionManager::removeConnection() - instance not found:" << instanceName;
        return false;
    }
    // Its reports must not outlive the instance.
    QObject::disconnect(connection, nullptr, this, nullptr);
    connection->deleteLater();
    return true;
}

// Returns null after logging when the name is unknown; slot is used only as the method name in
// that warning.
MqttConnection *MqttConnectionManager::find(const QString &instanceName, const char *slot)
{
    MqttConnection *connection = m_connections.value(instanceName);
    if (!connection)
        qWarning().nospace() << "MqttConnectionManager::" << slot << "() - instance not found: " << instanceName;
    return connection;
}

// The result is the pointer turned into a bool: it says that the instance exists, not that the
// broker was reached. The forwarding slots below work the same way.
bool MqttConnectionManager::connect(const QString &instanceName, const QVariantMap &configValues)
{
    MqttConnection *connection = find(instanceName, "connect");
    if (connection)
        connection->connectClient(configValues);
    return connection;
}

bool MqttConnectionManager::disconnect(const QString &instanceName)
{
    MqttConnection *connection = find(instanceName, "disconnect");
    if (connection)
        connection->disconnectClient();
    return connection;
}

bool MqttConnectionManager::startDiscovery(const QString &instanceName, const QVariantMap &configValues)
{
    MqttConnection *connection = find(instanceName, "startDiscovery");
    if (connection)
        connection->startDiscovery(configValues);
    return connection;
}

bool MqttConnectionManager::stopDiscovery(const QString &instanceName)
{
    MqttConnection *connection = find(instanceName, "stopDiscovery");
    if (connection)
        connection->stopDiscovery();
    return connection;
}

bool MqttConnectionManager::setSignalList(const QString &instanceName, const QList<ComSignalConfig> &signalConfigs)
{
    MqttConnection *connection = find(instanceName, "setSignalList");
    if (connection)
        connection->setSignalList(signalConfigs);
    return connection;
}

void MqttConnectionManager::disconnectAll()
{
    // Both calls are made because a link may be in data or in discovery mode.
    for (MqttConnection *connection : std::as_const(m_connections)) {
        connection->disconnectClient();
        connection->stopDiscovery();
    }
    // The names are copied first because take() changes the map while the loop runs.
    const QStringList names = m_connections.keys();
    for (const QString &name : names)
        m_connections.take(name)->deleteLater();
}

int MqttConnectionManager::connectionCount()
{
    return int(m_connections.size());
}

bool MqttConnectionManager::hasConnection(const QString &instanceName)
{
    return m_connections.contains(instanceName);
}
