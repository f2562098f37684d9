/*
 * Keeps one loaded session in memory and carries reads and edits between it and the core, which is
 * addressed by named mediator queries and commands. loadSession() swaps the in-memory object as a
 * whole and has to succeed once before anything can be saved from it. A new name, field value or
 * folder for the loaded session goes into that object first and is then stored with the whole
 * session by saveSession(); for another session id it goes to the core as a command of its own. A
 * load that meets a locked database is remembered and repeated when DatabaseLockWatch announces an
 * answer.
 */
#include "app/sessiondetailsmanager.h"

#include "app/interfacesecrets.h"
#include "app/sessiondetails.h"
#include "com/comsecrets.h"
#include "com/secretstore.h"
#include "core/mediator.h"
#include "core/sessiondetailsdto.h"
#include "storage/databaselockwatch.h"

#include <QDebug>
#include <QJsonValue>

#include <utility>

SessionDetailsManager *SessionDetailsManager::instance()
{
    static SessionDetailsManager manager;
    return &manager;
}

// An empty session stands in until the first load, so the methods here need no null test on
// m_currentSession. Its id of -1 is what makes saveSession() refuse to write it.
SessionDetailsManager::SessionDetailsManager(QObject *parent)
    : QObject(parent)
    , m_currentSession(new SessionDetails(this))
    , m_mediator(&Mediator::instance())
{
}

void SessionDetailsManager::loadOnceTheDatabaseAnswers(int sessionId)
{
    // Only the session asked for last is loaded.
    const bool waiting = m_sessionToLoad > 0;
    // The id is replaced even while another one waits: with 3 waiting and 8 asked for next, the
    // connection already made loads 8 and 3 is forgotten.
    m_sessionToLoad = sessionId;
    if (waiting)
        return;
    QObject::connect(
            DatabaseLockWatch::instance(), &DatabaseLockWatch::answersAgain, this,
            [this] {
                // The id is taken out before loading because loadSession() may find the database
                // blocked again and come back to this method. An id still standing there would
                // look like a live connection, and no new one would be made. A value of -1 means
                // that another load succeeded in the meantime and nothing is left to do.
                const int sessionId = std::exchange(m_sessionToLoad, -1);
                if (sessionId > 0)
                    loadSession(sessionId);
            },
            Qt::SingleShotConnection);
}

void SessionDetailsManager::setComInstanceNames(const QStringList &names)
{
    // The comparison includes the order, so loading a session whose interfaces have the same names
    // in the same order emits nothing.
    if (names == m_comInstanceNames)
        return;
    m_comInstanceNames = names;
    emit comInstanceNamesChanged();
}

bool SessionDetailsManager::loadSession(int sessionId)
{
    const QString query = QStringLiteral("session.getById");
    if (!m_mediator->hasQueryHandler(query)) {
        qWarning() << "SessionDetailsManager::loadSession - backend not ready, ignoring request for id" << sessionId;
        emit sessionLoadUnavailable(sessionId);
        return false;
    }
    const QVariant reply = m_mediator->sendQuery(query, QVariantMap{{QStringLiteral("sessionId"), sessionId}});
    if (!reply.isValid()) {
        qWarning() << "SessionDetailsManager::loadSession - query returned nothing for id" << sessionId;
        emit sessionLoadUnavailable(sessionId);
        return false;
    }
    // A reply of another type is not converted but replaced by a default-constructed value, which
    // leaves the decision to the id check below; stored sessions have ids from 1.
    const SessionDetailsDto details = reply.metaType() == QMetaType::fromType<SessionDetailsDto>()
            ? reply.value<SessionDetailsDto>()
            : SessionDetailsDto();
    if (details.id() < 1) {
        // A session that could not be read while another program held the database is not gone:
        // it is loaded once the database answers.
        if (DatabaseLockWatch::instance()->isBlocked()) {
            qWarning() << "SessionDetailsManager::loadSession - the database is locked; loading session id"
                       << sessionId << "once it answers";
            loadOnceTheDatabaseAnswers(sessionId);
            emit sessionLoadUnavailable(sessionId);
            return false;
        }
        qWarning() << "SessionDetailsManager::loadSession - failed to load session id " << sessionId;
        emit sessionNotFound(sessionId);
        return false;
    }

    // A successful load cancels one that still waits. If 7 waited for the database and 9 has now
    // been loaded, 7 would otherwise replace 9 as soon as the database answered.
    m_sessionToLoad = -1;
    // The old object is deleted from the event loop, not here, because QML may still be reading
    // it; its bindings move to the new object when currentSessionChanged is emitted below.
    m_currentSession->deleteLater();
    m_currentSession = new SessionDetails(details, this);

    QStringList names;
    for (const ComInterface &iface : details.interfaces())
        names.append(iface.instanceName());
    // The names are set after the session is swapped and before currentSessionChanged, so a
    // handler of either signal finds a session and a name list that belong together.
    setComInstanceNames(names);

    emit currentSessionChanged();
    return true;
}

// Sends the loaded session whole, not just the last edit, so the in-memory object has to be
// changed before this is called. The result is the core's own answer.
Result SessionDetailsManager::saveSession()
{
    if (m_currentSession->id() < 1)
        return Result(false, QStringLiteral("No valid session loaded"));
    return m_mediator->sendCommand(QStringLiteral("session.update"),
                                   QVariantMap{{QStringLiteral("sessionDetails"),
                                                QVariant::fromValue(m_currentSession->toDto())}});
}

Result SessionDetailsManager::renameSession(int sessionId, const QString &name)
{
    // With nothing loaded, an id of -1 matches the empty session and ends in the refusal of
    // saveSession(), so no command is sent for it.
    if (sessionId == m_currentSession->id()) {
        // The loaded copy takes the name too: every later save of the loaded session stores it whole.
        m_currentSession->setName(name);
        return saveSession();
    }
    const Result stored = m_mediator->sendCommand(QStringLiteral("session.rename"),
                                                  QVariantMap{{QStringLiteral("sessionId"), sessionId},
                                                              {QStringLiteral("name"), name}});
    if (!stored.isSuccess())
        qWarning() << "SessionDetailsManager::renameSession - session" << sessionId << "was not renamed:"
                   << stored.message();
    return stored;
}

// The command goes to the core even for the loaded session, whose copy here does not change. Load
// that session again before editing it further: saveSession() sends the interface list held here,
// which lacks the new interface until then.
Result SessionDetailsManager::createComInterfaceOf(int sessionId, const QString &instanceName,
                                                   const QString &pluginType)
{
    return m_mediator->sendCommand(QStringLiteral("session.createInterface"),
                                   QVariantMap{{QStringLiteral("sessionId"), sessionId},
                                               {QStringLiteral("instanceName"), instanceName},
                                               {QStringLiteral("pluginType"), pluginType}});
}

Result SessionDetailsManager::removeComInterfaceOf(int sessionId, const QString &instanceName)
{
    return m_mediator->sendCommand(QStringLiteral("session.removeInterface"),
                                   QVariantMap{{QStringLiteral("sessionId"), sessionId},
                                               {QStringLiteral("instanceName"), instanceName}});
}

QString SessionDetailsManager::getInterfaceType(const QString &instanceName) const
{
    const int index = interfaceIndex(instanceName);
    return index < 0 ? QString() : m_currentSession->interfaces().at(index).pluginType();
}

QJsonObject SessionDetailsManager::getInterfaceConfig(const QString &instanceName) const
{
    const int index = interfaceIndex(instanceName);
    return index < 0 ? QJsonObject() : m_currentSession->interfaces().at(index).configuration();
}

QVariantMap SessionDetailsManager::interfaceOf(int sessionId, const QString &instanceName) const
{
    // Both the loaded and the stored session are described through this one function, so QML gets
    // the same two keys from either.
    const auto described = [](const ComInterface &iface) {
        return QVariantMap{{QStringLiteral("pluginType"), iface.pluginType()},
                           {QStringLiteral("config"), iface.configuration().toVariantMap()}};
    };
    // The loaded session is answered from memory, which includes an edit whose save failed; a
    // query would return only what the core has.
    if (sessionId == m_currentSession->id()) {
        const int index = interfaceIndex(instanceName);
        return index < 0 ? QVariantMap() : described(m_currentSession->interfaces().at(index));
    }
    const QString query = QStringLiteral("session.getById");
    if (sessionId < 1 || !m_mediator->hasQueryHandler(query))
        return {};
    const QVariant reply = m_mediator->sendQuery(query, QVariantMap{{QStringLiteral("sessionId"), sessionId}});
    // An invalid reply does not have this type either, so a session that could not be read ends
    // here as an empty map. Unlike loadSession(), this lookup emits no signal and arranges no
    // second try.
    if (reply.metaType() != QMetaType::fromType<SessionDetailsDto>())
        return {};
    // Kept in a local list so that the interfaces outlive the temporary session value while the
    // loop runs over them.
    const QList<ComInterface> interfaces = reply.value<SessionDetailsDto>().interfaces();
    for (const ComInterface &iface : interfaces) {
        if (iface.instanceName() == instanceName)
            return described(iface);
    }
    return {};
}

void SessionDetailsManager::updateInterfaceField(const QString &instanceName, const QString &fieldId,
                                                 const QVariant &value)
{
    if (fieldId.isEmpty()) {
        qWarning() << "SessionDetailsManager::updateInterfaceField - empty fieldId for instance" << instanceName
                   << "- ignoring";
        return;
    }
    const int index = interfaceIndex(instanceName);
    if (index < 0) {
        qWarning() << "SessionDetailsManager::updateInterfaceField - no interface named" << instanceName
                   << "in session" << m_currentSession->id() << "- field" << fieldId << "was not saved";
        return;
    }

    // interfaces() returns a copy, so the change has to travel back step by step: the field into
    // the configuration, the configuration into the list element that iface refers to, and the
    // list into the session. Leaving out either of the last two steps would save the old value.
    QList<ComInterface> interfaces = m_currentSession->interfaces();
    ComInterface &iface = interfaces[index];
    QJsonObject configuration = iface.configuration();
    // The ids of the plug-in's password fields are looked up for each edit and handed over, so
    // that the helper can tell a password field from a plain one.
    setConfigurationField(configuration, m_currentSession->id(), instanceName, passwordFieldIds(iface.pluginType()),
                          fieldId, value, this);
    iface.setConfiguration(configuration);
    m_currentSession->setInterfaces(interfaces);

    // A failed save does not take the edit back: the value stays in the loaded session and goes
    // out with the next save that succeeds.
    const Result saved = saveSession();
    if (!saved.isSuccess())
        qWarning() << "SessionDetailsManager::updateInterfaceField - auto-save failed for" << instanceName << "/"
                   << fieldId << ":" << saved.message();
}

Result SessionDetailsManager::updateInterfaceFieldOf(int sessionId, const QString &instanceName,
                                                     const QString &fieldId, const QVariant &value)
{
    if (sessionId == m_currentSession->id()) {
        // updateInterfaceField() returns nothing, so the missing interface is looked up here as
        // well, to give the caller a failure besides the warning in the log.
        if (interfaceIndex(instanceName) < 0) {
            updateInterfaceField(instanceName, fieldId, value); // warns
            return Result::failure(QStringLiteral("Session %1 has no interface \"%2\"").arg(sessionId).arg(instanceName));
        }
        // A refusal of the database is reported by the core.
        updateInterfaceField(instanceName, fieldId, value);
        return Result::success();
    }
    // Not the loaded session (the page moved on before the value was committed): the core stores
    // the field in that session as it is stored.
    const Result stored = m_mediator->sendCommand(QStringLiteral("session.updateInterfaceField"),
                                                  QVariantMap{{QStringLiteral("sessionId"), sessionId},
                                                              {QStringLiteral("instanceName"), instanceName},
                                                              {QStringLiteral("fieldId"), fieldId},
                                                              {QStringLiteral("value"), value}});
    if (!stored.isSuccess())
        qWarning() << "SessionDetailsManager::updateInterfaceFieldOf - field" << fieldId << "of" << instanceName
                   << "in session" << sessionId << "was not saved:" << stored.message();
    return stored;
}

Result SessionDetailsManager::updateLoggingConfigOf(int sessionId, const QVariantMap &config)
{
    const QString filePath = config.value(QStringLiteral("filePath")).toString();
    if (sessionId == m_currentSession->id()) {
        // Only the folder is replaced in a copy of the present configuration, so its other
        // settings survive. The copy must be set back before saveSession(), which reads the
        // configuration from the session.
        LoggingConfig loggingConfig = m_currentSession->loggingConfig();
        loggingConfig.filePath = filePath;
        m_currentSession->setLoggingConfig(loggingConfig);
        const Result saved = saveSession();
        if (!saved.isSuccess())
            qWarning() << "SessionDetailsManager::updateLoggingConfigOf - auto-save failed:" << saved.message();
        return saved;
    }
    // Not the loaded session (the page moved on before the folder was committed): the core stores
    // the folder in that session as it is stored.
    const Result stored = m_mediator->sendCommand(QStringLiteral("session.updateLoggingFolder"),
                                                  QVariantMap{{QStringLiteral("sessionId"), sessionId},
                                                              {QStringLiteral("filePath"), filePath}});
    if (!stored.isSuccess())
        qWarning() << "SessionDetailsManager::updateLoggingConfigOf - the folder of session" << sessionId
                   << "was not saved:" << stored.message();
    return stored;
}

QVariantMap SessionDetailsManager::getLoggingConfig() const
{
    return {{QStringLiteral("filePath"), m_currentSession->loggingConfig().filePath}};
}

// Names are compared exactly, including case, and the first match wins if a name occurs twice. The
// index holds only until the interface list is next replaced.
int SessionDetailsManager::interfaceIndex(const QString &instanceName) const
{
    const QList<ComInterface> interfaces = m_currentSession->interfaces();
    for (int i = 0; i < interfaces.size(); ++i) {
        if (interfaces.at(i).instanceName() == instanceName)
            return i;
    }
    return -1;
}

QStringList SessionDetailsManager::passwordFieldIds(const QString &pluginType) const
{
    // Asked for on every call: the schema belongs to the loaded plug-in, not to this object.
    const QVariant fields = m_mediator->sendQuery(QStringLiteral("com.getConfigFields"),
                                                  QVariantMap{{QStringLiteral("pluginType"), pluginType}});
    return ComSecrets::passwordFieldIds(fields.toList());
}
