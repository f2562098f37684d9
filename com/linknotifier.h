#pragma once

#include "core/enums.h"

#include <QMap>
#include <QObject>
#include <QString>

class QTimer;

namespace Com {

// Turns the state reports of interface instances into delayed link notices: a warning when an
// instance stops receiving data or reconnects, and a recovery notice when it receives data again.
// Each notice is emitted only when the state held for the whole delay, so short drops stay silent.
class LinkNotifier : public QObject
{
    Q_OBJECT

public:
    explicit LinkNotifier(QObject *parent = nullptr);

    // Delay before a "stopped" or "reconnecting" warning, in milliseconds (2000 by default).
    int warnDelayMs() const;
    void setWarnDelayMs(int delayMs);
    // Delay before the recovery notice, in milliseconds (1500 by default).
    int recoverDelayMs() const;
    void setRecoverDelayMs(int delayMs);

    // Feeds the instance's newly reported state; cancels whatever notice of it was pending.
    void onStateChanged(const QString &instanceName, Enums::ComState state);
    // Forgets the instance: cancels its pending notice and its warned flag.
    void forget(const QString &instanceName);

    // Whether a notice of the instance is waiting for its delay.
    bool isPending(const QString &instanceName) const;
    // Whether a warning was shown for the instance and not yet answered by a recovery notice.
    bool isWarned(const QString &instanceName) const;

signals:
    // A notice for the user, with the instance name as source.
    void notification(const QString &source, const QString &message, Enums::NotificationSeverity severity);

private:
    void cancelPending(const QString &instanceName);
    void schedule(const QString &instanceName, int delayMs, bool warned, const QString &message,
                  Enums::NotificationSeverity severity);

    QMap<QString, QTimer *> m_linkTimers;
    QMap<QString, bool> m_linkWarned;
    int m_warnDelayMs = 2000;
    int m_recoverDelayMs = 1500;
};

} // namespace Com
