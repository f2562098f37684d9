#pragma once

#include "models/cominterfacesstatemodel.h"

// The interfaces of one session with their connection states: one row per interface stored with
// the session, in the session's order, each in the state the communication manager holds for an
// instance of that name (DisConnected when it holds none). Rows follow the manager's instances,
// its state changes and the choice of session; with no session (an id below 1) there is no row.
//
// The status bar lists the active session's interfaces this way, whichever session the user views.
class SessionInterfacesStateModel : public ComInterfacesStateModel
{
    Q_OBJECT
    /// The session whose interfaces are listed; -1 for none.
    Q_PROPERTY(int sessionId READ sessionId WRITE setSessionId NOTIFY sessionIdChanged)

public:
    explicit SessionInterfacesStateModel(QObject *parent = nullptr);

    int sessionId() const { return m_sessionId; }
    void setSessionId(int sessionId);

signals:
    void sessionIdChanged();

protected:
    QStringList instanceNames() const override;

private:
    int m_sessionId = -1;
};
