#pragma once

#include "udpconfigdata.h"

#include "core/databatch.h"
#include "core/enums.h"
#include "core/rawframe.h"

#include <QMap>
#include <QMutex>
#include <QObject>

class UdpConnection;

// Runs on the UDP plug-in's manager thread, where every socket of the plug-in lives; reached only
// through its slots, invoked by name. Holds one UdpConnection per instance under a mutex and relays
// their reports.
class UdpConnectionManager : public QObject
{
    Q_OBJECT

public:
    explicit UdpConnectionManager(QObject *parent = nullptr);

    // The connection of the instance, for tests and benchmarks; only on the manager thread.
    UdpConnection *connectionFor(const QString &instanceName);

signals:
    void dataProcessed(const QString &instanceName, const DataBatch &batch);
    void rawDataProcessed(const QString &instanceName, const RawFrame &frame);
    void comStateChanged(const QString &instanceName, Enums::ComState state);
    void errorOccurred(const QString &instanceName, const QString &message);
    void frameDropped(const QString &instanceName, const QString &reason);
    void framesLost(const QString &instanceName, quint64 count, const QString &reason);
    void diagnosticOccurred(const QString &instanceName, const QString &message,
                            Enums::NotificationSeverity severity);

public slots:
    void initialize();
    // False (with an error) when the name is held already.
    bool addConnection(const UdpConfigData &configData);
    bool removeConnection(const QString &instanceName);
    bool connect(const UdpConfigData &configData);
    bool disconnect(const QString &instanceName);
    // Unbinds every connection; they stay in the map.
    void disconnectAll();

private slots:
    void onComStateChanged(const QString &instanceName, Enums::ComState state);
    void onDataReceived(const QString &instanceName, const DataBatch &batch);
    void onRawDataReceived(const QString &instanceName, const RawFrame &frame);

private:
    QMap<QString, UdpConnection *> m_connections;
    QMutex m_mutex;
};
