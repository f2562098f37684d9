#pragma once

#include "core/sessiondetailsdto.h"

#include <QDateTime>
#include <QObject>

// The session that the session page shows and edits, as QML reads it.
class SessionDetails : public QObject
{
    Q_OBJECT
    /// Stored session id; -1 for the empty session.
    Q_PROPERTY(int id READ id CONSTANT)
    /// Session name. Read-only to QML: a rename names its session (SessionDetailsManager::renameSession).
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    /// Creation time.
    Q_PROPERTY(QDateTime createdAt READ createdAt CONSTANT)
    /// The session's interfaces with their configurations.
    Q_PROPERTY(QList<ComInterface> interfaces READ interfaces NOTIFY interfacesChanged)

public:
    explicit SessionDetails(QObject *parent = nullptr);
    SessionDetails(const SessionDetailsDto &details, QObject *parent);

    int id() const { return m_id; }
    QString name() const { return m_name; }
    void setName(const QString &name);
    QDateTime createdAt() const { return m_createdAt; }
    QList<ComInterface> interfaces() const { return m_interfaces; }
    /// Always assigns and always announces the change.
    void setInterfaces(const QList<ComInterface> &interfaces);

    /// A copy of the recording configuration.
    LoggingConfig loggingConfig() const { return m_loggingConfig; }
    /// Replaces the recording configuration; nothing is announced.
    void setLoggingConfig(const LoggingConfig &config) { m_loggingConfig = config; }

    /// The session as a value.
    SessionDetailsDto toDto() const;

signals:
    void nameChanged();
    void interfacesChanged();

private:
    int m_id = -1;
    QString m_name;
    QDateTime m_createdAt;
    QList<ComInterface> m_interfaces;
    LoggingConfig m_loggingConfig;
};
