#pragma once

#include "s7client.h"
#include "s7readplan.h"
#include "simaticconfigdata.h"

#include "core/datasample.h"
#include "core/enums.h"
#include "core/rawframe.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <memory>

class QTimer;

// Polls one PLC on the worker thread of its connection. Each tick of the poll timer connects when
// needed (three tries 2 s apart before the first success; after a lost link 2, 4, 8, 16, then every
// 30 s), reads every data block of the read plan once and, when every read succeeded, emits one
// sample with every signal's value and one raw frame with every block's bytes; a poll with a failed
// read emits nothing, so no value is ever repeated as if it had been read. Three failed polls in a row
// reconnect, or give up when the cause is permanent and nothing was ever read; either is told by the
// first failure of the run.
class SimaticWorker : public QObject
{
    Q_OBJECT

public:
    explicit SimaticWorker(QObject *parent = nullptr);
    ~SimaticWorker() override;

    // The configuration of the last start; the new-instance values before the first.
    const SimaticConfigData &config() const { return m_config; }
    // Safe from any thread: ends a PLC call the worker is blocked in (and any it starts) at once, so
    // that a stop queued behind it runs without waiting for the PLC's time-out. Polling is paused
    // until the next stop or start.
    void interruptBlockingCall() { m_interrupt.raise(); }

public slots:
    // Creates the client and the poll timer.
    void initialize();
    // Takes the configuration, builds the read plan and begins polling; refused while running.
    void start(const SimaticConfigData &config);
    // Stops polling and closes the link; emits DisConnected when it was running.
    void stop();

signals:
    void dataProcessed(const DataSample &sample);
    void rawDataProcessed(const RawFrame &frame);
    void comStateChanged(Enums::ComState state);
    void errorOccurred(const QString &message);

private slots:
    void poll();

private:
    bool connectToPlc();
    // Reads every block; true when all reads succeeded.
    bool readBlocks();
    void decodeValues();
    void emitRawFrame();
    void reconnect(const QString &message);
    void giveUp(const QString &message);
    void closeLink();
    static qint64 steadyNowMs();

    S7Interrupt m_interrupt;
    std::unique_ptr<S7Client> m_client;
    QTimer *m_pollTimer = nullptr;
    SimaticConfigData m_config;
    S7ReadPlan m_readPlan;
    QList<QByteArray> m_blockBuffers;
    QList<double> m_values;
    bool m_running = false;
    bool m_connected = false;
    bool m_everConnected = false;
    bool m_hadGoodRead = false;
    int m_consecutiveReadFailures = 0;
    int m_initialConnectFailures = 0;
    int m_reconnectAttempts = 0;
    // Steady-clock milliseconds before which no connect is tried; a wall-clock step cannot move it.
    qint64 m_nextConnectAttemptMs = 0;
    QString m_lastConnectError;
    // The first failed read of this poll.
    quint32 m_firstFailedCode = 0;
    int m_firstFailedBlock = -1;
    // The first failed read of the current run of failed polls.
    quint32 m_runFailedCode = 0;
    int m_runFailedBlock = -1;
};
