#pragma once

#include "instanceconnection.h"

#include "core/reportqueue.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>

// Owns the connections of all instances of one plug-in object, on a thread of its own. The plug-in
// object calls its slots by name only (blocking-queued but for "connect"); what the connections
// report comes back as queued signals that carry the instance name. A derived manager adds the slots
// that take its plug-in's configuration type: addConnection and connect.
class InstanceConnectionManager : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Disconnects and removes every connection.
    ~InstanceConnectionManager() override;

public slots:
    // Runs when the manager thread starts; nothing to prepare.
    void initialize();
    // Cleans up and deletes the connection; false for an unknown name.
    bool removeConnection(const QString &instanceName);
    // Disconnects the instance; false for an unknown name.
    bool disconnect(const QString &instanceName);
    // Disconnects every active instance, then removes every connection.
    void disconnectAll();
    // Number of connections.
    int connectionCount();
    // Whether a connection of that name exists.
    bool hasConnection(const QString &instanceName);

signals:
    // A batch of one instance.
    void dataProcessed(const QString &instanceName, const DataBatch &batch);
    // A raw frame of one instance.
    void rawDataProcessed(const QString &instanceName, const RawFrame &frame);
    // The state of one instance changed.
    void comStateChanged(const QString &instanceName, Enums::ComState state);
    // One instance failed.
    void errorOccurred(const QString &instanceName, const QString &message);

protected:
    // Creates a Connection for the name; false for an empty or taken name.
    template<typename Connection>
    bool addConnectionOf(const QString &instanceName)
    {
        QMutexLocker locker(&m_mutex);
        if (!acceptsNewName(instanceName))
            return false;
        adopt(instanceName, new Connection(this));
        return true;
    }

    // Runs action(connection) on the named Connection under the manager's lock; false (with a warning
    // naming the operation) for an unknown name.
    template<typename Connection, typename Action>
    bool withConnection(const QString &instanceName, const char *operation, Action action)
    {
        QMutexLocker locker(&m_mutex);
        auto *connection = static_cast<Connection *>(m_connections.value(instanceName));
        if (!connection) {
            warnUnknown(operation, instanceName);
            return false;
        }
        action(connection);
        return true;
    }

private slots:
    void onErrorOccurred(const QString &instanceName, const QString &message);

private:
    bool acceptsNewName(const QString &instanceName) const;
    void adopt(const QString &instanceName, InstanceConnection *connection);
    void removeConnectionLocked(const QString &instanceName);
    void warnUnknown(const char *operation, const QString &instanceName) const;

    QMap<QString, InstanceConnection *> m_connections;
    QMutex m_mutex;
    // The connections' reports, run on this thread after the call that made them.
    ReportQueue m_connectionReports{this};
};
