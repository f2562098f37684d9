#pragma once

#include "serialconfigdata.h"

#include "core/databatch.h"
#include "core/enums.h"
#include "core/rawframe.h"
#include "core/reportqueue.h"

#include <QMutex>
#include <QObject>
#include <QStringList>

class QThread;
class SerialWorker;

// One serial instance on the connection-manager thread. Owns a worker thread with one SerialWorker,
// starts it with a queued "start" and stops it with a blocking-queued "stop", puts the instance name
// in front of every report, wraps each sample in a batch of its own and drops samples and raw frames
// that arrive while the port is not open.
//
// A disconnect stops the worker whenever a start was requested since the last stop, even before the
// worker has reported the port open; what the stopped run still reports afterwards is ignored.
class SerialConnection : public QObject
{
    Q_OBJECT

public:
    explicit SerialConnection(QObject *parent = nullptr);
    ~SerialConnection() override;

    // Emits Connecting and queues "start" with the configuration (reopens an open port).
    void connect(const SerialConfigData &configData);
    // DisConnecting, blocking "stop", DisConnected; nothing when no start is pending and no port is open.
    void disconnect();
    // The port is open.
    bool isRunning() const;
    // Disconnects and stops the worker thread; run before the connection is removed.
    void cleanup();
    // The worker, for tests; null while there is no worker thread.
    SerialWorker *worker() const { return m_worker; }
    QThread *workerThread() const { return m_workerThread; }

signals:
    void dataReceived(const QString &instanceName, const DataBatch &batch);
    void rawDataReceived(const QString &instanceName, const RawFrame &frame);
    void comStateChanged(const QString &instanceName, Enums::ComState state);
    void errorOccurred(const QString &instanceName, const QString &message);
    void diagnosticOccurred(const QString &instanceName, const QString &message,
                            Enums::NotificationSeverity severity);
    void frameDropped(const QString &instanceName, const QString &reason);
    void signalsDiscovered(const QString &instanceName, const QStringList &columnNames, bool fromHeader);

private slots:
    void onWorkerDataReceived(const DataSample &sample);
    void onWorkerRawDataReceived(const RawFrame &frame);
    void onWorkerComStateChanged(Enums::ComState state);
    void onWorkerError(const QString &message);
    void onWorkerDiagnostic(const QString &message, Enums::NotificationSeverity severity);
    void onWorkerFrameDropped(const QString &reason);
    void onWorkerSignalsDiscovered(const QStringList &columnNames, bool fromHeader);

private:
    void initializeWorkerThread();
    void cleanupWorkerThread();
    void stopLocked();

    QString m_instanceName;
    SerialWorker *m_worker = nullptr;
    QThread *m_workerThread = nullptr;
    bool m_running = false;
    // A "start" was queued since the last stop.
    bool m_startRequested = false;
    // Set by a stop until every report the stopped worker had queued has gone by.
    bool m_ignoringStoppedRun = false;
    mutable QMutex m_mutex;
    // The worker's reports, run on this thread in the order the worker made them.
    ReportQueue m_workerReports{this};
};
