#include "services/statusreporter.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace Status {

StatusReporter *StatusReporter::instance()
{
    static StatusReporter reporter;
    return &reporter;
}

StatusReporter::StatusReporter(QObject *parent)
    : QObject(parent)
{
}

void StatusReporter::loadAndStartOnce()
{
    if (m_started)
        return;
    m_started = true;
    // No targets exist yet: nothing is loaded, nothing is reported.
}

void StatusReporter::shutdown()
{
    // Nothing to ping without targets.
}

} // namespace Status

void startStatusReporter(QObject *eventLog, QObject *application)
{
    Status::StatusReporter *reporter = Status::StatusReporter::instance();
    if (eventLog) {
        QObject::connect(reporter, &Status::StatusReporter::statusEvent, eventLog,
                         [eventLog](const QString &source, const QString &message,
                                    Enums::NotificationSeverity severity, const QString &detail) {
                             QMetaObject::invokeMethod(eventLog, "log", Q_ARG(QString, source),
                                                       Q_ARG(QString, message), Q_ARG(int, int(severity)),
                                                       Q_ARG(QString, detail));
                         });
    }
    reporter->loadAndStartOnce();
    if (auto *app = qobject_cast<QCoreApplication *>(application))
        QObject::connect(app, &QCoreApplication::aboutToQuit, reporter, [reporter] { reporter->shutdown(); });
}
