/*
 * Fills the rows from the interface names the application context gives for the session, once on
 * construction and again whenever the id changes.
 */
#include "models/sessioninterfacesstatemodel.h"

#include "core/applicationcontext.h"

SessionInterfacesStateModel::SessionInterfacesStateModel(QObject *parent)
    : ComInterfacesStateModel(parent)
{
    synchronise(instanceNames());
}

void SessionInterfacesStateModel::setSessionId(int sessionId)
{
    if (sessionId == m_sessionId)
        return;
    // instanceNames() reads this member, so it must change before the rows are synchronised.
    m_sessionId = sessionId;
    synchronise(instanceNames());
    emit sessionIdChanged();
}

QStringList SessionInterfacesStateModel::instanceNames() const
{
    return ApplicationContext::instance().sessionInterfaceNames(m_sessionId);
}
