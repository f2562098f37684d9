#pragma once

#include "core/loggingconfig.h"

#include <QDateTime>
#include <QMap>
#include <QMetaType>
#include <QString>

// One recording run, one row of the run history.
class LoggingSession
{
public:
    LoggingSession() = default;
    LoggingSession(const QString &sessionId, int parentSessionId, const QString &name,
                   const QDateTime &startTime, const QDateTime &endTime, int status,
                   const QString &measurement, const LoggingConfig &loggingConfig,
                   const QMap<QString, QString> &tags, const QString &notes);

    // Id of the run (UUID text without braces); empty in a record that was not found.
    QString sessionId() const { return m_sessionId; }
    void setSessionId(const QString &sessionId) { m_sessionId = sessionId; }
    // Id of the user session the run belongs to.
    int parentSessionId() const { return m_parentSessionId; }
    void setParentSessionId(int parentSessionId) { m_parentSessionId = parentSessionId; }
    // Display name of the run.
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // When the run began.
    QDateTime startTime() const { return m_startTime; }
    void setStartTime(const QDateTime &startTime) { m_startTime = startTime; }
    // When the run ended; invalid while it runs.
    QDateTime endTime() const { return m_endTime; }
    void setEndTime(const QDateTime &endTime) { m_endTime = endTime; }
    // An Enums::LoggingSessionStatus value.
    int status() const { return m_status; }
    void setStatus(int status) { m_status = status; }
    // Measurement label.
    QString measurement() const { return m_measurement; }
    void setMeasurement(const QString &measurement) { m_measurement = measurement; }
    // The configuration the run was made with; replaced whole.
    LoggingConfig loggingConfig() const { return m_loggingConfig; }
    void setLoggingConfig(const LoggingConfig &loggingConfig) { m_loggingConfig = loggingConfig; }
    // Free tags.
    QMap<QString, QString> tags() const { return m_tags; }
    void setTags(const QMap<QString, QString> &tags) { m_tags = tags; }
    // Free notes.
    QString notes() const { return m_notes; }
    void setNotes(const QString &notes) { m_notes = notes; }

private:
    QString m_sessionId;
    int m_parentSessionId = -1;
    QString m_name;
    QDateTime m_startTime;
    QDateTime m_endTime;
    int m_status = 0;
    QString m_measurement;
    LoggingConfig m_loggingConfig;
    QMap<QString, QString> m_tags;
    QString m_notes;
};

Q_DECLARE_METATYPE(LoggingSession)
