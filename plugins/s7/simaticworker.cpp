/*
 * Runs one PLC link from the ticks of a timer. initialize must come before start, which resets the
 * state of the run; each tick then connects if needed, reads the planned blocks, and either emits
 * a sample or counts a failure. readBlocks fills the block buffers that decodeValues and
 * emitRawFrame use, so these two run only after a complete read. reconnect leaves the timer
 * running and lets later ticks do the connecting, while giveUp ends the run until the next start.
 */
#include "simaticworker.h"

#include "s7messages.h"

#include "core/monotonicclock.h"
#include "plugins/common/portrange.h"

#include <QDateTime>
#include <QDebug>
#include <QTimer>

#include <limits>

namespace {

constexpr int ConnectRetryMs = 2000;
constexpr int InitialConnectTries = 3;
constexpr int FailedPollsBeforeAction = 3;

// connectToPlc passes the count before raising it, so the first failure after a lost link waits
// 2000 ms, the second 4000 ms, and the fifth and later ones 30000 ms.
int reconnectDelayMs(int attemptsSoFar)
{
    switch (attemptsSoFar) {
    case 0:
        return 2000;
    case 1:
        return 4000;
    case 2:
        return 8000;
    case 3:
        return 16000;
    default:
        return attemptsSoFar < 0 ? 2000 : 30000;
    }
}

} // namespace

SimaticWorker::SimaticWorker(QObject *parent)
    : QObject(parent)
{
}

SimaticWorker::~SimaticWorker()
{
    stop();
}

qint64 SimaticWorker::steadyNowMs()
{
    return steadyNowNs() / 1'000'000;
}

void SimaticWorker::initialize()
{
    // A repeated call keeps the existing client and timer, so timeout is not connected to poll
    // twice.
    if (!m_client) {
        m_client = std::make_unique<S7Client>();
        // m_interrupt is declared before m_client and so is destroyed after it: the address stays
        // valid for the client's whole life.
        m_client->setInterrupt(&m_interrupt);
    }
    if (!m_pollTimer) {
        m_pollTimer = new QTimer(this);
        m_pollTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_pollTimer, &QTimer::timeout, this, &SimaticWorker::poll);
    }
}

void SimaticWorker::start(const SimaticConfigData &config)
{
    if (m_running) {
        qWarning() << "SimaticWorker::start() - already running";
        return;
    }
    if (!m_client || !m_pollTimer) {
        qWarning() << "SimaticWorker::start() - not initialized";
        emit comStateChanged(Enums::ComState::ConnectError);
        emit errorOccurred(QStringLiteral("Internal error: worker not initialized"));
        return;
    }
    // An interrupt left raised would make every tick of the new run return at once.
    m_interrupt.clear();
    // Checked here because connectToPlc narrows the port to 16 bits: 65638 would become 102.
    if (const QString error = portRangeError(QStringLiteral("Port"), config.port); !error.isEmpty()) {
        qWarning().noquote() << "SimaticWorker::start() -" << config.instanceName << ":" << error;
        emit comStateChanged(Enums::ComState::ConnectError);
        emit errorOccurred(error);
        return;
    }
    m_config = config;
    m_readPlan = buildReadPlan(m_config.comSignals);
    m_blockBuffers.clear();
    m_blockBuffers.reserve(m_readPlan.blocks.size());
    // A raw frame is sent only after every block was read, so the bytes are always read ones.
    for (const S7ReadBlock &block : std::as_const(m_readPlan.blocks))
        m_blockBuffers.append(QByteArray(block.length, '\0'));
    // One slot per signal. A signal whose mapping has no block is skipped by decodeValues and
    // stays NaN in every sample.
    m_values = QList<double>(m_config.comSignals.size(), std::numeric_limits<double>::quiet_NaN());
    m_consecutiveReadFailures = 0;
    m_nextConnectAttemptMs = 0;
    m_initialConnectFailures = 0;
    m_reconnectAttempts = 0;
    m_everConnected = false;
    m_hadGoodRead = false;
    m_running = true;

    for (const ComSignalConfig &signal : std::as_const(m_config.comSignals)) {
        if (hasS7Address(signal) && !isS7Addressable(signal)) {
            emit errorOccurred(QStringLiteral("Signal \"%1\" has an S7 address outside DB 1-65535, bytes 0-65535; "
                                              "it will not update")
                                   .arg(signal.dataSignal.name()));
        }
    }

    // The timer has not started and no link is open, so clearing m_running is all there is to
    // undo; a later stop then emits nothing.
    if (m_readPlan.blocks.isEmpty()) {
        qWarning() << "SimaticWorker::start() - no addressable signals for instance:" << m_config.instanceName;
        m_running = false;
        emit comStateChanged(Enums::ComState::ConnectError);
        emit errorOccurred(QStringLiteral("No signals with S7 addressing (db + byteOffset) \u2014 nothing to read"));
        return;
    }
    emit comStateChanged(Enums::ComState::Connecting);
    // pollInterval is used as polls per second: 50 gives a 20 ms period, 300 gives 3 ms by integer
    // division. The bounds prevent a division by zero and a period below 1 ms.
    m_pollTimer->start(1000 / qBound(1, m_config.pollInterval, 1000));
}

void SimaticWorker::stop()
{
    // Cleared before the running check, so an interrupt raised for this stop does not outlast it
    // even when the run has already ended.
    m_interrupt.clear();
    if (!m_running)
        return;
    m_running = false;
    if (m_pollTimer)
        m_pollTimer->stop();
    closeLink();
    emit comStateChanged(Enums::ComState::DisConnected);
}

// May be called with no link open. m_connected is set only by a successful connect, so the client
// exists whenever it is used here.
void SimaticWorker::closeLink()
{
    if (m_connected) {
        m_connected = false;
        m_client->disconnect();
    }
}

void SimaticWorker::poll()
{
    // An interrupt means a stop is on its way: nothing is tried or counted until it has run.
    if (!m_running || m_interrupt.isRaised())
        return;
    if (!m_connected) {
        // Tested before the waiting time, so the tick after the third failed try gives up without
        // sitting out another 2 s.
        if (!m_everConnected && m_initialConnectFailures >= InitialConnectTries) {
            giveUp(m_lastConnectError);
            return;
        }
        if (steadyNowMs() < m_nextConnectAttemptMs)
            return;
        if (!connectToPlc())
            return;
    }
    if (m_readPlan.blocks.isEmpty())
        return;

    if (!readBlocks()) {
        // A read broken off by an interrupt says nothing about the link, so it is not counted.
        if (m_interrupt.isRaised())
            return;
        // No sample: the values of a block that could not be read would be old ones with a new time.
        // The run of failed polls is told by its first failure: a time-out that drops the link is
        // followed by polls that only find it gone.
        if (m_consecutiveReadFailures++ == 0) {
            m_runFailedCode = m_firstFailedCode;
            m_runFailedBlock = m_firstFailedBlock;
        }
        if (m_consecutiveReadFailures < FailedPollsBeforeAction)
            return;
        // The index is valid: readBlocks sets it whenever it returns false, and the first failure
        // of the run copied it.
        const S7ReadBlock &block = m_readPlan.blocks.at(m_runFailedBlock);
        const QString message = readErrorMessage(m_runFailedCode, errorText(m_runFailedCode), block.dbNumber,
                                                 block.start, block.length);
        // After one good read since start, even a permanent error leads to a reconnect;
        // m_hadGoodRead survives reconnects and is reset only by start.
        if (isPermanentError(m_runFailedCode) && !m_hadGoodRead)
            giveUp(message);
        else
            reconnect(message);
        return;
    }
    // Only an unbroken run of failures counts: two failed polls, a good one and another failure
    // leave the count at 1.
    m_consecutiveReadFailures = 0;
    m_hadGoodRead = true;
    decodeValues();
    DataSample sample;
    sample.timestamp = MonotonicClock::instance().nowUs();
    sample.values = m_values;
    emit dataProcessed(sample);
    emitRawFrame();
}

// Goes on after a failed block, but keeps only the first non-zero code and its block index for the
// message.
bool SimaticWorker::readBlocks()
{
    m_firstFailedCode = 0;
    m_firstFailedBlock = -1;
    bool allRead = true;
    for (qsizetype i = 0; i < m_readPlan.blocks.size(); ++i) {
        const S7ReadBlock &block = m_readPlan.blocks.at(i);
        const quint32 code = m_client->dbRead(block.dbNumber, block.start, block.length, m_blockBuffers[i].data());
        if (code != 0 && allRead) {
            allRead = false;
            m_firstFailedCode = code;
            m_firstFailedBlock = int(i);
        }
    }
    return allRead;
}

void SimaticWorker::decodeValues()
{
    // Mapping i belongs to signal i, so values keep the order of the configured signals.
    for (qsizetype i = 0; i < m_readPlan.mappings.size(); ++i) {
        const S7ValueMapping &mapping = m_readPlan.mappings.at(i);
        if (mapping.blockIndex < 0)
            continue;
        const auto *bytes = reinterpret_cast<const quint8 *>(m_blockBuffers.at(mapping.blockIndex).constData());
        m_values[i] = decodeValue(bytes + mapping.offset, unsigned(mapping.dataType), unsigned(mapping.bitNumber));
    }
}

// Joins the blocks in plan order with nothing between them; a reader of the frame needs the plan's
// block lengths to split it.
void SimaticWorker::emitRawFrame()
{
    RawFrame frame;
    frame.bytes.reserve(totalBytes(m_readPlan));
    for (const QByteArray &buffer : std::as_const(m_blockBuffers))
        frame.bytes.append(buffer);
    frame.timestampMs = QDateTime::currentMSecsSinceEpoch();
    emit rawDataProcessed(frame);
}

bool SimaticWorker::connectToPlc()
{
    m_client->setRemotePort(quint16(m_config.port));
    const quint32 code = m_client->connectTo(m_config.ipAddress.toUtf8(), m_config.rack, m_config.slot);
    // An interrupted connect is not counted as a failed try. One that succeeded in spite of the
    // interrupt is still recorded below, so that stop closes it.
    if (code != 0 && m_interrupt.isRaised())
        return false;
    if (code == 0) {
        m_connected = true;
        m_everConnected = true;
        m_reconnectAttempts = 0;
        m_consecutiveReadFailures = 0;
        emit comStateChanged(Enums::ComState::WaitingForData);
        return true;
    }
    const QString text = errorText(code);
    m_lastConnectError = connectErrorMessage(code, text, m_config.ipAddress, m_config.port, m_config.rack,
                                             m_config.slot);
    qWarning().noquote() << "SimaticWorker::connectToPlc() -" << m_config.instanceName << "failed:" << text
                         << QStringLiteral("(code 0x%1)").arg(code, 8, 16, QLatin1Char('0'));
    // Once a connect has succeeded, the limit on tries no longer applies: retries go on with
    // growing delays until a stop.
    if (m_everConnected) {
        m_nextConnectAttemptMs = steadyNowMs() + reconnectDelayMs(m_reconnectAttempts);
        ++m_reconnectAttempts;
    } else {
        ++m_initialConnectFailures;
        m_nextConnectAttemptMs = steadyNowMs() + ConnectRetryMs;
    }
    return false;
}

// Only closes the link and sets the time of the next try; poll does the rest. If connects fail at
// once, the tries come about 2, 4, 8 and 16 s after the closing.
void SimaticWorker::reconnect(const QString &message)
{
    qWarning().noquote() << "SimaticWorker -" << m_config.instanceName << ":" << message << "- reconnecting";
    closeLink();
    m_consecutiveReadFailures = 0;
    m_reconnectAttempts = 0;
    m_nextConnectAttemptMs = steadyNowMs() + ConnectRetryMs;
    emit comStateChanged(Enums::ComState::Reconnecting);
}

void SimaticWorker::giveUp(const QString &message)
{
    qWarning().noquote() << "SimaticWorker -" << m_config.instanceName << ":" << message;
    // Cleared before the signals go out, so a stop that follows emits no DisConnected and
    // ConnectError remains the last state.
    m_running = false;
    m_pollTimer->stop();
    closeLink();
    emit comStateChanged(Enums::ComState::ConnectError);
    emit errorOccurred(message);
}
