/*
 * Builds a session value by copying the four given parts, without checking any of them.
 */
#include "core/sessiondetailsdto.h"

SessionDetailsDto::SessionDetailsDto(int id, const QString &name, const QDateTime &createdAt,
                                     const QList<ComInterface> &interfaces)
    : m_id(id)
    , m_name(name)
    , m_createdAt(createdAt)
    , m_interfaces(interfaces)
{
}
