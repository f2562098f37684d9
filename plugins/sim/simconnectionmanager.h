#pragma once

#include "simconfigdata.h"

#include "core/enums.h"
#include "core/databatch.h"
#include "core/rawframe.h"

#include <QMap>
#include <QMutex>
#include <QObject>

class SimConnection;

// Owns the connections of all simulated instances, on a thread of its own. The plug-in object calls
// its slots by name only (blocking-queued but for "connect"); what the connections report comes back
// as queued signals that carry the instance name.
class SimConnectionManager : public QObject
{
    Q_OBJECT

public:
    explicit SimConnectionManager(QObject *parent = nullptr);
    ~SimConnectionManager() override;

public slots:
    // Runs when the manager thread starts; nothing to prepare.
    void initialize();
    // Creates the connection for configData.instanceName; false for an empty or taken name.
    bool addConnection(const SimConfigData &configData);
    // Cleans up and deletes the connection; false for an unknown name.
    bool removeConnection(const QString &instanceName);
    // Connects the instance with configData; false for an unknown name.
    bool connect(const SimConfigData &configData);
    // Disconnects the instance; false for an unknown name.
    bool disconnect(const QString &instanceName);
    // Disconnects every connected instance, then removes every connection.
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

private slots:
    void onComStateChanged(const QString &instanceName, Enums::ComState state);
    void onDataReceived(const QString &instanceName, const DataBatch &batch);
    void onRawDataReceived(const QString &instanceName, const RawFrame &frame);
    void onErrorOccurred(const QString &instanceName, const QString &message);

private:
    void removeConnectionLocked(const QString &instanceName);

    QMap<QString, SimConnection *> m_connections;
    QMutex m_mutex;
};
