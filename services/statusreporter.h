#pragma once

#include "core/enums.h"

#include <QObject>
#include <QString>

namespace Status {

// Reports the program's state to the event log and to user-configured webhook targets.
// One process-wide instance; start-up wires it with startStatusReporter().
class StatusReporter : public QObject
{
    Q_OBJECT

public:
    /// The process-wide instance, constructed on first use without parent.
    static StatusReporter *instance();

    explicit StatusReporter(QObject *parent = nullptr);

    /// Loads the reporting settings and starts reporting; later calls do nothing.
    void loadAndStartOnce();
    /// Sends the shutdown ping when reporting is on.
    void shutdown();

signals:
    /// One event-log entry about reporting (switched on or off, ping results).
    void statusEvent(const QString &source, const QString &message, Enums::NotificationSeverity severity,
                     const QString &detail);

private:
    bool m_started = false;
};

} // namespace Status

/// Wires the process-wide status reporter: its events go to the event log's log(), it starts
/// once, and the application's aboutToQuit triggers its shutdown ping.
void startStatusReporter(QObject *eventLog, QObject *application);
