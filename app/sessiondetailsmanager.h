#pragma once

#include "core/result.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class Mediator;
class SessionDetails;

// Holds the one session that the session page shows and saves every edit at once. It reaches
// the core only through the mediator, so nothing can be loaded before Backend is initialised.
//
// What QML calls names the session it writes (the `...Of` calls and renameSession): a page that
// asked for another session while the database was held still shows the loaded one, and an edit
// begun there belongs to the session it was begun on, whichever is loaded when it is saved. The
// calls that write into the loaded session itself are for C++ only.
class SessionDetailsManager : public QObject
{
    Q_OBJECT
    /// The loaded session; an empty one (id -1) until the first successful load.
    Q_PROPERTY(SessionDetails *currentSession READ currentSession NOTIFY currentSessionChanged)
    /// Instance names of the current session's interfaces, in interface order.
    Q_PROPERTY(QStringList comInstanceNames READ comInstanceNames NOTIFY comInstanceNamesChanged)

public:
    /// The process-wide instance, constructed on first use without parent.
    static SessionDetailsManager *instance();

    explicit SessionDetailsManager(QObject *parent = nullptr);

    SessionDetails *currentSession() const { return m_currentSession; }
    QStringList comInstanceNames() const { return m_comInstanceNames; }

    /// Loads the session; false (with sessionNotFound or sessionLoadUnavailable) when it cannot.
    Q_INVOKABLE bool loadSession(int sessionId);
    /// Gives the session, loaded or not, the name and stores it; while another program holds the
    /// database the name waits for it. A failure when the session is gone or could not be written.
    Q_INVOKABLE Result renameSession(int sessionId, const QString &name);
    /// Adds an interface to the given session, loaded or not; load it again to see it.
    Q_INVOKABLE Result createComInterfaceOf(int sessionId, const QString &instanceName, const QString &pluginType);
    /// Removes an interface from the given session, loaded or not; load it again to see it.
    Q_INVOKABLE Result removeComInterfaceOf(int sessionId, const QString &instanceName);
    /// Plug-in type of the named interface; empty when there is none.
    Q_INVOKABLE QString getInterfaceType(const QString &instanceName) const;
    /// Stored configuration of the named interface; empty when there is none.
    Q_INVOKABLE QJsonObject getInterfaceConfig(const QString &instanceName) const;
    /// {"pluginType", "config"} of the named interface of the given session: the loaded session's as
    /// it stands, any other as it is stored. Empty when the session has no such interface or could
    /// not be read.
    Q_INVOKABLE QVariantMap interfaceOf(int sessionId, const QString &instanceName) const;
    /// Changes one configuration field of an interface of the given session, loaded or not, and
    /// saves; a failure when the session or its interface is gone, or its stored form could not be
    /// read or written.
    Q_INVOKABLE Result updateInterfaceFieldOf(int sessionId, const QString &instanceName, const QString &fieldId,
                                              const QVariant &value);
    /// Sets the recording folder of the given session, loaded or not, from {"filePath"} and saves;
    /// a failure when the session is gone or could not be written.
    Q_INVOKABLE Result updateLoggingConfigOf(int sessionId, const QVariantMap &config);
    /// {"filePath": the current session's recording folder}.
    Q_INVOKABLE QVariantMap getLoggingConfig() const;

signals:
    void currentSessionChanged();
    void comInstanceNamesChanged();
    /// The session does not exist.
    void sessionNotFound(int sessionId);
    /// No answer could be had yet (Backend not ready, or the database locked by another program; the
    /// session is then loaded once the database answers).
    void sessionLoadUnavailable(int sessionId);

private:
    // Writes into the loaded session; the public forms above name their session.
    Result saveSession();
    void updateInterfaceField(const QString &instanceName, const QString &fieldId, const QVariant &value);

    void setComInstanceNames(const QStringList &names);
    void loadOnceTheDatabaseAnswers(int sessionId);
    int interfaceIndex(const QString &instanceName) const;
    QStringList passwordFieldIds(const QString &pluginType) const;

    SessionDetails *m_currentSession = nullptr;
    Mediator *m_mediator = nullptr;
    QStringList m_comInstanceNames;
    // The session to load once the database answers again; -1 when none waits.
    int m_sessionToLoad = -1;
};
