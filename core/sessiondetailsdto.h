#pragma once

#include "core/cominterface.h"
#include "core/loggingconfig.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

// One session with its interfaces and its recording configuration.
class SessionDetailsDto
{
public:
    SessionDetailsDto() = default;
    // The logging configuration starts at its default and is set separately.
    SessionDetailsDto(int id, const QString &name, const QDateTime &createdAt,
                      const QList<ComInterface> &interfaces);

    // Database id; -1 while not stored.
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    // Display name.
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // Creation time; invalid by default.
    QDateTime createdAt() const { return m_createdAt; }
    void setCreatedAt(const QDateTime &createdAt) { m_createdAt = createdAt; }
    // The session's interfaces in stored order.
    QList<ComInterface> interfaces() const { return m_interfaces; }
    void setInterfaces(const QList<ComInterface> &interfaces) { m_interfaces = interfaces; }
    // The recording configuration; replaced whole.
    LoggingConfig loggingConfig() const { return m_loggingConfig; }
    void setLoggingConfig(const LoggingConfig &loggingConfig) { m_loggingConfig = loggingConfig; }

private:
    int m_id = -1;
    QString m_name;
    QDateTime m_createdAt;
    QList<ComInterface> m_interfaces;
    LoggingConfig m_loggingConfig;
};

Q_DECLARE_METATYPE(SessionDetailsDto)
