/*
 * Each reported state first cancels the instance's pending timer and may then start a new
 * single-shot one, so an instance has at most one notice waiting. The warned flag decides which
 * notice is possible: a warning only while it is false, a recovery only while it is true. The flag
 * changes when a timer fires, not when the state arrives, so a drop that ends within the delay
 * leaves no trace.
 */
#include "com/linknotifier.h"

#include <QTimer>

namespace Com {

LinkNotifier::LinkNotifier(QObject *parent)
    : QObject(parent)
{
}

int LinkNotifier::warnDelayMs() const
{
    return m_warnDelayMs;
}

void LinkNotifier::setWarnDelayMs(int delayMs)
{
    // Applies to notices scheduled from now on; a timer already running keeps its interval.
    m_warnDelayMs = delayMs;
}

int LinkNotifier::recoverDelayMs() const
{
    return m_recoverDelayMs;
}

void LinkNotifier::setRecoverDelayMs(int delayMs)
{
    m_recoverDelayMs = delayMs;
}

void LinkNotifier::onStateChanged(const QString &instanceName, Enums::ComState state)
{
    // Comes before the switch because every report ends the wait, even a repeat of the same state.
    // With 2000 ms, NotReceivingData at 0 and Reconnecting at 1500 give one warning, at 3500.
    cancelPending(instanceName);
    const bool warned = m_linkWarned.value(instanceName, false);
    switch (state) {
    case Enums::ComState::NotReceivingData:
        if (!warned)
            schedule(instanceName, m_warnDelayMs, true, QStringLiteral("Stopped receiving data"),
                     Enums::NotificationSeverity::Warning);
        break;
    case Enums::ComState::Reconnecting:
        if (!warned)
            schedule(instanceName, m_warnDelayMs, true, QStringLiteral("Lost connection, reconnecting"),
                     Enums::NotificationSeverity::Warning);
        break;
    case Enums::ComState::Connected:
        if (warned)
            schedule(instanceName, m_recoverDelayMs, false, QStringLiteral("Receiving data again"),
                     Enums::NotificationSeverity::Success);
        break;
    default:
        // Idle states neither notify nor clear the warning: the recovery notice follows the next Connected.
        break;
    }
}

void LinkNotifier::forget(const QString &instanceName)
{
    cancelPending(instanceName);
    m_linkWarned.remove(instanceName);
}

bool LinkNotifier::isPending(const QString &instanceName) const
{
    const QTimer *timer = m_linkTimers.value(instanceName);
    // A timer that has fired stays in the map until the next report or forget, so its presence
    // alone does not mean that a notice is waiting.
    return timer && timer->isActive();
}

bool LinkNotifier::isWarned(const QString &instanceName) const
{
    return m_linkWarned.value(instanceName, false);
}

void LinkNotifier::cancelPending(const QString &instanceName)
{
    if (QTimer *timer = m_linkTimers.take(instanceName)) {
        timer->stop();
        timer->deleteLater();
    }
}

void LinkNotifier::schedule(const QString &instanceName, int delayMs, bool warned, const QString &message,
                            Enums::NotificationSeverity severity)
{
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(delayMs);
    connect(timer, &QTimer::timeout, this, [this, instanceName, warned, message, severity] {
        // Set before the signal goes out, so a directly connected slot that asks isWarned already
        // gets the new answer.
        m_linkWarned.insert(instanceName, warned);
        emit notification(instanceName, message, severity);
    });
    m_linkTimers.insert(instanceName, timer);
    timer->start();
}

} // namespace Com
