/*
 * Keeps the bookkeeping shared by the communication plug-ins: state, counters, time of the last
 * frame and a no-data timer, each held in a map keyed by instance name. Batches enter through
 * dataReceived, which the object also listens to itself, so counting, health notices and the
 * watchdog follow from the one signal. A link that reports WaitingForData through applyLinkState
 * starts a fresh round, and the first batch then moves the instance to Connected. The timers and
 * maps have no locking and rely on running on one thread.
 */
#include "core/cominterfacebase.h"

#include "core/monotonicclock.h"

#include <QDebug>

#include <utility>

namespace Com {

ComInterfaceBase::ComInterfaceBase(QObject *parent)
    : QObject(parent)
{
    // Connected before a receiver can attach, so with direct connections the counters and the
    // state are already up to date when other slots see the batch.
    QObject::connect(this, &ComInterfaceBase::dataReceived, this, &ComInterfaceBase::onFrameObserved);
    m_healthTimer.setInterval(healthIntervalMs);
    QObject::connect(&m_healthTimer, &QTimer::timeout, this, &ComInterfaceBase::emitPendingHealth);
}

ComInterfaceBase::~ComInterfaceBase() = default;

Enums::SignalDiscoveryMode ComInterfaceBase::getSignalDiscoveryMode() const
{
    return Enums::SignalDiscoveryMode::FileSchema;
}

bool ComInterfaceBase::requiresSignalFile() const
{
    // Asks the virtual function, so a subclass that overrides only the discovery mode gets a
    // matching answer here.
    return getSignalDiscoveryMode() == Enums::SignalDiscoveryMode::FileSchema;
}

QList<ComSignalConfig> ComInterfaceBase::getDefaultSignals() const
{
    return {};
}

void ComInterfaceBase::setClockAnchor(qint64 anchorEpochUs, qint64 anchorSteadyNs)
{
    MonotonicClock::instance().setAnchor(anchorEpochUs, anchorSteadyNs);
}

void ComInterfaceBase::setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals)
{
    Q_UNUSED(instanceName)
    Q_UNUSED(comSignals)
}

void ComInterfaceBase::startDiscovery(const QString &instanceName, const QVariantMap &configValues)
{
    Q_UNUSED(instanceName)
    Q_UNUSED(configValues)
}

void ComInterfaceBase::stopDiscovery(const QString &instanceName)
{
    Q_UNUSED(instanceName)
}

int ComInterfaceBase::noDataTimeoutMs(const QString &instanceName) const
{
    Q_UNUSED(instanceName)
    return 3000;
}

Enums::ComState ComInterfaceBase::state(const QString &instanceName) const
{
    return m_states.value(instanceName, Enums::ComState::DisConnected);
}

InterfaceStatistics ComInterfaceBase::statistics(const QString &instanceName) const
{
    InterfaceStatistics result = m_statistics.value(instanceName);
    const qint64 lastFrameUs = m_lastFrameUs.value(instanceName, -1);
    // Worked out on each call, not stored: a last frame at 1000000 us and a clock at 1250999 us
    // give 250 ms. The result is -1 until a frame has been seen.
    result.msSinceLastFrame = lastFrameUs >= 0 ? (MonotonicClock::instance().nowUs() - lastFrameUs) / 1000 : -1;
    return result;
}

void ComInterfaceBase::emitDiagnostic(const QString &instanceName, const QString &message,
                                      Enums::NotificationSeverity severity)
{
    emit diagnosticOccurred(instanceName, message, severity);
}

void ComInterfaceBase::onDataReceived(const QString &instanceName, const DataBatch &batch)
{
    emit dataReceived(instanceName, batch);
}

void ComInterfaceBase::setState(const QString &instanceName, Enums::ComState state)
{
    // An unknown instance reads as DisConnected, so setting that state on it stores nothing and
    // emits nothing.
    if (this->state(instanceName) == state)
        return;
    // Stored before the signal, so a slot that calls state() gets the new value.
    m_states.insert(instanceName, state);
    emit stateChanged(instanceName, state);
}

void ComInterfaceBase::startWatchdog(const QString &instanceName)
{
    QTimer *watchdog = m_watchdogs.value(instanceName);
    if (!watchdog) {
        watchdog = new QTimer(this);
        watchdog->setSingleShot(true);
        // The name is captured by value because the timer outlives the caller's reference.
        QObject::connect(watchdog, &QTimer::timeout, this,
                         [this, instanceName] { onWatchdogExpired(instanceName); });
        m_watchdogs.insert(instanceName, watchdog);
    }
    // A timeout of 0 asks for no warning: the watchdog only marks the instance as watched, so that its
    // first batch still makes it Connected.
    const int timeoutMs = noDataTimeoutMs(instanceName);
    // Starting a running timer begins its interval again, so each batch pushes the expiry back by
    // the full timeout.
    if (timeoutMs > 0)
        watchdog->start(timeoutMs);
    else
        watchdog->stop();
}

void ComInterfaceBase::stopWatchdog(const QString &instanceName, Enums::ComState state)
{
    // Taken out of the map first: a batch that arrives later finds no watchdog and cannot turn the
    // instance back to Connected. The timer goes by deleteLater because a slot reacting to its own
    // timeout may lead here.
    if (QTimer *watchdog = m_watchdogs.take(instanceName)) {
        watchdog->stop();
        watchdog->deleteLater();
    }
    setState(instanceName, state);
}

void ComInterfaceBase::markHealthChanged(const QString &instanceName)
{
    m_pendingHealth.insert(instanceName);
    // A running timer is left alone, so a steady stream of frames cannot keep postponing the
    // notice. Ten marks for one instance within an interval give one healthChanged.
    if (!m_healthTimer.isActive())
        m_healthTimer.start();
}

void ComInterfaceBase::recordDrop(const QString &instanceName, const QString &reason, quint64 count)
{
    InterfaceStatistics &record = m_statistics[instanceName];
    // The time of the last frame and the watchdog stay untouched, so discarded frames do not count
    // as arriving data.
    record.framesDropped += count;
    record.lastDropReason = reason;
    markHealthChanged(instanceName);
}

void ComInterfaceBase::resetStatistics(const QString &instanceName)
{
    // The counters are cleared before the state changes, so a slot on stateChanged already reads
    // zeros.
    m_statistics.insert(instanceName, InterfaceStatistics());
    m_lastFrameUs.insert(instanceName, -1);
    markHealthChanged(instanceName);
    setState(instanceName, Enums::ComState::WaitingForData);
    startWatchdog(instanceName);
}

void ComInterfaceBase::onFrameObserved(const QString &instanceName, const DataBatch &batch)
{
    InterfaceStatistics &record = m_statistics[instanceName];
    // One batch counts as one frame, even with no samples in it.
    ++record.framesReceived;
    record.samplesReceived += quint64(batch.samples.size());
    m_lastFrameUs.insert(instanceName, MonotonicClock::instance().nowUs());
    markHealthChanged(instanceName);

    // Without a watchdog the plug-in manages the state on its own.
    if (!m_watchdogs.contains(instanceName))
        return;
    const Enums::ComState current = state(instanceName);
    if (current == Enums::ComState::NotReceivingData || current == Enums::ComState::WaitingForData)
        setState(instanceName, Enums::ComState::Connected);
    startWatchdog(instanceName);
}

void ComInterfaceBase::setBatchSink(std::shared_ptr<BatchSink> sink)
{
    m_batchTap->setSink(std::move(sink));
}

void ComInterfaceBase::countUnshownFrames(const QString &instanceName, quint64 frames, quint64 samples)
{
    // A call with nothing to count must not renew the time of the last frame. Otherwise the totals
    // are added without touching state or watchdog.
    if (frames == 0 && samples == 0)
        return;
    InterfaceStatistics &record = m_statistics[instanceName];
    record.framesReceived += frames;
    record.samplesReceived += samples;
    m_lastFrameUs.insert(instanceName, MonotonicClock::instance().nowUs());
    markHealthChanged(instanceName);
}

void ComInterfaceBase::onWatchdogExpired(const QString &instanceName)
{
    const int timeoutMs = noDataTimeoutMs(instanceName);
    qWarning() << "ComInterfaceBase - no data from" << instanceName << "for" << timeoutMs << "ms";
    // Data can only stop once it has come: before the first batch the instance is still waiting.
    if (state(instanceName) == Enums::ComState::WaitingForData)
        return;
    // The expired timer stays in the map, which lets the next batch restore Connected and arm it
    // again.
    setState(instanceName, Enums::ComState::NotReceivingData);
}

void ComInterfaceBase::emitPendingHealth()
{
    // The set is emptied and the timer stopped before emitting, so a slot that marks health again
    // starts a new interval and its notice is not lost.
    const QSet<QString> pending = std::exchange(m_pendingHealth, {});
    m_healthTimer.stop();
    for (const QString &instanceName : pending)
        emit healthChanged(instanceName);
}

void ComInterfaceBase::applyLinkState(const QString &instanceName, Enums::ComState state)
{
    switch (state) {
    case Enums::ComState::WaitingForData:
        resetStatistics(instanceName);
        break;
    case Enums::ComState::DisConnected:
    case Enums::ComState::ConnectError:
    case Enums::ComState::ConnectionLost:
    // While reconnecting, stray batches are counted but leave the state alone until WaitingForData
    // arms a new watchdog.
    case Enums::ComState::Reconnecting:
        stopWatchdog(instanceName, state);
        break;
    default:
        setState(instanceName, state);
        break;
    }
}

} // namespace Com
