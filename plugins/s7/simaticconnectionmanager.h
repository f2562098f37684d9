#pragma once

#include "simaticconfigdata.h"

#include "core/enums.h"
#include "core/databatch.h"
#include "core/rawframe.h"

#include <QMap>
#include <QMutex>
#include <QObject>

class SimaticConnection;

// Owns the connections of all S7 instances, on a thread of its own. The plug-in object calls its
// slots by name only (queued for "connect" and "disconnect", blocking-queued otherwise); what the
// connections report comes back as queued signals that carry the instance name.
class SimaticConnectionManager : public QObject
{
    Q_OBJECT

public:
    explicit SimaticConnectionManager(QObject *parent = nullptr);
    ~SimaticConnectionManager() override;

public slots:
    // Runs when the manager thread starts; nothing to prepare.
    void initialize();
    // Creates the connection for configData.instanceName; false for an empty or taken name.
    bool addConnection(const SimaticConfigData &configData);
    // Cleans up and deletes the connection; false for an unknown name.
    bool removeConnection(const QString &instanceName);
    // Connects the instance with configData; false for an unknown name.
    bool connect(const SimaticConfigData &configData);
    // Disconnects the instance; false for an unknown name.
    bool disconnect(const QString &instanceName);
    // Disconnects every polling instance, then removes every connection.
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
    void removeConnectionInternal(const QString &instanceName);

    QMap<QString, SimaticConnection *> m_connections;
    QMutex m_mutex;
};
