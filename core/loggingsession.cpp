/*
 * Fills a complete run record in one call, where the default constructor leaves parent id -1 and
 * status 0 for the setters to replace; values are stored as given, unchecked for range or order.
 */
#include "core/loggingsession.h"

LoggingSession::LoggingSession(const QString &sessionId, int parentSessionId, const QString &name,
                               const QDateTime &startTime, const QDateTime &endTime, int status,
                               const QString &measurement, const LoggingConfig &loggingConfig,
                               const QMap<QString, QString> &tags, const QString &notes)
    : m_sessionId(sessionId)
    , m_parentSessionId(parentSessionId)
    , m_name(name)
    , m_startTime(startTime)
    , m_endTime(endTime)
    , m_status(status)
    , m_measurement(measurement)
    , m_loggingConfig(loggingConfig)
    , m_tags(tags)
    , m_notes(notes)
{
}
