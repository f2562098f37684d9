/*
 * Carries one session between its stored value and QML: it is filled from a SessionDetailsDto,
 * changed through the setters, and turned back into a SessionDetailsDto by toDto().
 */
#include "app/sessiondetails.h"

SessionDetails::SessionDetails(QObject *parent)
    : QObject(parent)
{
}

SessionDetails::SessionDetails(const SessionDetailsDto &details, QObject *parent)
    : QObject(parent)
    , m_id(details.id())
    , m_name(details.name())
    , m_createdAt(details.createdAt())
    , m_interfaces(details.interfaces())
    , m_loggingConfig(details.loggingConfig())
{
}

void SessionDetails::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
}

void SessionDetails::setInterfaces(const QList<ComInterface> &interfaces)
{
    m_interfaces = interfaces;
    emit interfacesChanged();
}

SessionDetailsDto SessionDetails::toDto() const
{
    SessionDetailsDto dto(m_id, m_name, m_createdAt, m_interfaces);
    // Set separately because the constructor call above does not take it; without this the value
    // would not carry this session's recording configuration.
    dto.setLoggingConfig(m_loggingConfig);
    return dto;
}
