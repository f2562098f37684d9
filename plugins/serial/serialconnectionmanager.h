#pragma once

#include "serialconfigdata.h"

#include "core/databatch.h"
#include "core/enums.h"
#include "core/rawframe.h"
#include "core/reportqueue.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QStringList>

class SerialConnection;

// Runs on the serial plug-in's manager thread and is reached only through its slots, invoked by name
// from the plug-in object. Holds one SerialConnection per instance under a mutex (held for the whole
// of each public slot) and relays what the connections report, queued, with the instance name.
class SerialConnectionManager : public QObject
{
    Q_OBJECT

public:
    explicit SerialConnectionManager(QObject *parent = nullptr);
    // Runs disconnectAll.
    ~SerialConnectionManager() override;

signals:
    void dataProcessed(const QString &instanceName, const DataBatch &batch);
    void rawDataProcessed(const QString &instanceName, const RawFrame &frame);
    void comStateChanged(const QString &instanceName, Enums::ComState state);
    void errorOccurred(const QString &instanceName, const QString &message);
    void diagnosticOccurred(const QString &instanceName, const QString &message,
                            Enums::NotificationSeverity severity);
    void frameDropped(const QString &instanceName, const QString &reason);
    void signalsDiscovered(const QString &instanceName, const QStringList &columnNames, bool fromHeader);

public slots:
    void initialize();
    // False for an empty or existing name.
    bool addConnection(const SerialConfigData &configData);
    // Disconnects, stops the worker thread and removes the connection; false when unknown.
    bool removeConnection(const QString &instanceName);
    // Starts the instance's connection; false when unknown.
    bool connect(const SerialConfigData &configData);
    // Stops the instance's connection; false when unknown.
    bool disconnect(const QString &instanceName);
    // Closes every open port first, then removes every connection.
    void disconnectAll();
    int connectionCount();
    bool hasConnection(const QString &instanceName);

private slots:
    void onComStateChanged(const QString &instanceName, Enums::ComState state);
    void onDataReceived(const QString &instanceName, const DataBatch &batch);
    void onRawDataReceived(const QString &instanceName, const RawFrame &frame);
    void onErrorOccurred(const QString &instanceName, const QString &message);
    void onDiagnosticOccurred(const QString &instanceName, const QString &message,
                              Enums::NotificationSeverity severity);

private:
    void removeConnectionInternal(const QString &instanceName);

    QMap<QString, SerialConnection *> m_connections;
    QMutex m_mutex;
    // The connections' reports, run on this thread after the call that made them.
    ReportQueue m_connectionReports{this};
};
