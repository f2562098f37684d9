// Backend: sessions, their interfaces and the mediator handlers.
#include "app/backend.h"

#include "app/interfacesecrets.h"

#include "com/commanager.h"
#include "com/comsecrets.h"
#include "com/secretstore.h"
#include "core/cominterfacebase.h"
#include "core/mediator.h"
#include "storage/databaselockwatch.h"
#include "storage/sqlitedataaccess.h"

#include <QDebug>
#include <QSet>

namespace {

// Accepts the session as the DTO itself or as another type with a registered conversion to it. The
// result of the conversion is not checked: when none exists, the default-constructed DTO is
// returned, so a caller gets an empty session rather than an error.
SessionDetailsDto sessionDetailsFrom(const QVariant &value)
{
    if (value.canView<SessionDetailsDto>() || value.metaType() == QMetaType::fromType<SessionDetailsDto>())
        return value.value<SessionDetailsDto>();
    SessionDetailsDto details;
    QMetaType::convert(value.metaType(), value.constData(), QMetaType::fromType<SessionDetailsDto>(), &details);
    return details;
}

} // namespace

Result Backend::createSession(const QString &sessionName)
{
    const int sessionId = m_dataAccess->createSession(sessionName);
    // The data access reports a failed insert through the id: zero or a negative number means no
    // session was stored, so neither the signal nor the success notice may follow.
    if (sessionId <= 0) {
        reportSessionWriteFailure(QStringLiteral("Failed to create session"), QString());
        return Result(false, QStringLiteral("Failed to create session"));
    }
    emit sessionCreated(sessionId);
    notify(QStringLiteral("Session"), QStringLiteral("Session created"), Enums::NotificationSeverity::Success);
    return Result(true, QString());
}

Result Backend::updateSession(const SessionDetailsDto &sessionDetails)
{
    // Secret values never reach the database, whichever view handed the configuration over.
    SessionDetailsDto toStore = sessionDetails;
    // This works on a copy of the list. The loop edits its elements in place through references,
    // but the edits count only once setInterfaces puts the list back into toStore.
    QList<ComInterface> interfaces = toStore.interfaces();
    for (ComInterface &iface : interfaces) {
        QJsonObject configuration = iface.configuration();
        // Secrets are filed under session id and instance name, and the plug-in type decides which
        // fields count as passwords. This has to run before the save below, because both the write
        // and the stored check are built from toStore as the loop leaves it.
        moveSecretsToKeyring(configuration, toStore.id(), iface.instanceName(), passwordFieldIds(iface.pluginType()));
        iface.setConfiguration(configuration);
    }
    toStore.setInterfaces(interfaces);

    // The session's stored recording configuration does not reach the log thread: only the
    // recording control configures it, so that one place says where the next run records.
    const Result saved = saveOrWait(
            tr("The settings of session \"%1\"").arg(toStore.name()),
            [this, toStore] {
                // The lambda owns its copy of toStore, so it does not depend on this function's
                // locals or on the caller's object however late it runs.
                if (!m_dataAccess->updateSession(toStore))
                    return Result(false, QStringLiteral("Failed to update session"));
                // Emitted inside the save operation, so listeners hear of an update only after the
                // write has succeeded, whenever that is.
                emit sessionUpdated(toStore.id());
                return Result(true, QString());
            },
            StoredCheck::sessionSettings(toStore));
    // Edits are saved as they are made; one the database refuses is lost unless the user hears why.
    if (!saved.isSuccess() && !m_dataAccess->writeProblem().isEmpty())
        reportSessionWriteFailure(QStringLiteral("Failed to update session"), QString());
    // A failure for which the data access names no write problem raises no notice here; the caller
    // learns of it only from this result.
    return saved;
}

// Changes one field by reading the stored session, editing the matching interface and saving the
// whole session again through updateSession, which also takes care of secrets and failure notices.
// An empty field id, an unreadable session or an unknown instance name ends in a failure with
// nothing written.
Result Backend::updateInterfaceField(int sessionId, const QString &instanceName, const QString &fieldId,
                                     const QVariant &value)
{
    if (fieldId.isEmpty())
        return Result::failure(QStringLiteral("No field named"));
    // Read straight from the database: the session need not be the one the live instances follow.
    SessionDetailsDto details = m_dataAccess->getSessionById(sessionId);
    if (details.id() < 1)
        return Result::failure(QStringLiteral("Session %1 could not be read").arg(sessionId));
    QList<ComInterface> interfaces = details.interfaces();
    for (ComInterface &iface : interfaces) {
        if (iface.instanceName() != instanceName)
            continue;
        QJsonObject configuration = iface.configuration();
        // The configuration is a copy of the interface's JSON object and is changed here in place,
        // so it must be set back on the interface afterwards.
        setConfigurationField(configuration, sessionId, instanceName, passwordFieldIds(iface.pluginType()), fieldId,
                              value, this);
        iface.setConfiguration(configuration);
        // iface refers into the local list, so the list already holds the new configuration;
        // details still has the old one until this call.
        details.setInterfaces(interfaces);
        return updateSession(details);
    }
    return Result::failure(QStringLiteral("Session %1 has no interface \"%2\"").arg(sessionId).arg(instanceName));
}

// Replaces only the path in the stored logging configuration. The other recording settings are
// read and written back unchanged, and updateSession does the saving and reporting.
Result Backend::updateLoggingFolder(int sessionId, const QString &filePath)
{
    // Read straight from the database, as a field of an interface is: the session need not be the
    // loaded one.
    SessionDetailsDto details = m_dataAccess->getSessionById(sessionId);
    if (details.id() < 1)
        return Result::failure(QStringLiteral("Session %1 could not be read").arg(sessionId));
    LoggingConfig config = details.loggingConfig();
    config.filePath = filePath;
    details.setLoggingConfig(config);
    return updateSession(details);
}

Result Backend::renameSession(int sessionId, const QString &name)
{
    // Read straight from the database, as the recording folder is: the session need not be the loaded one.
    SessionDetailsDto details = m_dataAccess->getSessionById(sessionId);
    if (details.id() < 1)
        return Result::failure(QStringLiteral("Session %1 could not be read").arg(sessionId));
    // The new name is set before the save, so the label updateSession builds for the pending
    // settings already shows it.
    details.setName(name);
    return updateSession(details);
}

// True only when logging is on, the log configuration carries a session id and the current run
// belongs to the given session. The comparison uses m_runParentSessionId, not the id in
// m_logConfig: with logging on, that id filled and a parent of 4, the answer is true for 4 and
// false for 5.
bool Backend::isRecordingSession(int sessionId) const
{
    return m_loggingEnabled && !m_logConfig.sessionId.isEmpty() && m_runParentSessionId == sessionId;
}

// Collects what a deletion would take with it and changes nothing. The "recording" entry tells the
// caller whether deleteSession would refuse at this moment; deleteSession checks again itself,
// since a run may start in between.
QVariantMap Backend::sessionDeletionSummary(int sessionId)
{
    const SessionDetailsDto details = m_dataAccess->getSessionById(sessionId);
    QStringList interfaces;
    for (const ComInterface &iface : details.interfaces())
        interfaces << iface.instanceName();
    // A negative count is shown as zero, so -1 becomes 0 recordings.
    return {{QStringLiteral("name"), details.name()},
            {QStringLiteral("interfaces"), interfaces},
            {QStringLiteral("recordings"), qMax(0, m_dataAccess->countLoggingSessions(sessionId))},
            {QStringLiteral("recording"), isRecordingSession(sessionId)}};
}

Result Backend::deleteSession(int sessionId)
{
    // Its records go with the session: the run being written would vanish from the recordings.
    if (isRecordingSession(sessionId)) {
        const QString reason = QStringLiteral("The session is recording. Stop the recording before deleting the session.");
        notify(QStringLiteral("Session"), QStringLiteral("Failed to delete session: it is recording"),
               Enums::NotificationSeverity::Error, reason);
        return Result::failure(reason);
    }
    // Read before the deletion, because the instance names and plug-in types needed to find the
    // secrets are gone from the database afterwards.
    const QList<ComInterface> interfaces = m_dataAccess->getSessionById(sessionId).interfaces();
    const Result deleted = m_dataAccess->deleteSession(sessionId);
    if (deleted.isSuccess()) {
        // Secrets are removed only once the session is gone. If the database refuses the deletion,
        // the session stays and keeps its passwords.
        for (const ComInterface &iface : interfaces)
            ComSecrets::removeAll(sessionId, iface.instanceName(), passwordFieldIds(iface.pluginType()),
                                  SecretStore::instance());
        notify(QStringLiteral("Session"), QStringLiteral("Session deleted"), Enums::NotificationSeverity::Success);
        emit sessionDeleted(sessionId);
    } else {
        reportSessionWriteFailure(QStringLiteral("Failed to delete session"), deleted.message());
    }
    return deleted;
}

// The toast carries the reason in a few words; the event log has it in full, after what the failed
// operation itself reported (message, possibly empty).
void Backend::reportSessionWriteFailure(const QString &title, const QString &message)
{
    QString brief;
    // writeProblem returns the full reason and fills brief with the short one. It takes no
    // argument naming the operation, so call this method right after the failed write, before
    // another one can change the answer.
    const QString problem = m_dataAccess->writeProblem(&brief);
    // Without a database problem the operation's own message becomes the short text, or a general
    // sentence if that is empty too. With message "M" and no problem, both toast and detail say
    // "M"; with problem "P" and its short form "B", the toast says "B" and the detail holds "M", a
    // blank line and "P".
    if (problem.isEmpty())
        brief = message.isEmpty() ? tr("the database refused it (the program log says why)") : message;
    QString detail = message;
    if (!problem.isEmpty())
        detail = message.isEmpty() ? problem : message + QStringLiteral("\n\n") + problem;
    // The two-argument form of arg fills both places in one pass, so a percent sign followed by a
    // digit inside the title is not taken for a placeholder.
    notify(QStringLiteral("Session"), tr("%1: %2").arg(title, brief), Enums::NotificationSeverity::Error, detail);
}

// A plain read that leaves the live instances alone, unlike querySessionById, which answers the
// "session.getById" query.
SessionDetailsDto Backend::getSessionById(int sessionId)
{
    return m_dataAccess->getSessionById(sessionId);
}

QString Backend::getSessionName(int sessionId)
{
    if (sessionId <= 0)
        return QString();
    return m_dataAccess->getSessionById(sessionId).name();
}

QStringList Backend::sessionInterfaceNames(int sessionId) const
{
    QStringList names;
    // May be called before the backend is initialized; the list is then empty and the database is
    // not touched.
    if (sessionId <= 0 || !m_initialized)
        return names;
    for (const ComInterface &iface : m_dataAccess->getSessionById(sessionId).interfaces())
        names.append(iface.instanceName());
    return names;
}

QString Backend::storedLogRoot(int sessionId)
{
    // Read straight from the database: answering "session.getById" would also bring the live
    // instances into line with that session.
    if (sessionId <= 0)
        return QString();
    return m_dataAccess->getSessionById(sessionId).loggingConfig().filePath;
}

// Only stores the interface. The live instance is created by querySessionById when the session is
// next queried.
Result Backend::createComInterface(int sessionId, const QString &instanceName, const QString &pluginType)
{
    const Result created = m_dataAccess->createComInterface(sessionId, instanceName, pluginType);
    if (!created.isSuccess())
        reportSessionWriteFailure(QStringLiteral("Failed to add interface"), created.message());
    return created;
}

Result Backend::removeComInterface(int sessionId, const QString &instanceName)
{
    // The plug-in type must be looked up before the stored interface is removed, since it decides
    // which password fields to clear. It stays empty if the session has no interface of this name.
    QString pluginType;
    for (const ComInterface &iface : m_dataAccess->getSessionById(sessionId).interfaces()) {
        if (iface.instanceName() == instanceName)
            pluginType = iface.pluginType();
    }
    const Result removed = m_dataAccess->removeComInterface(sessionId, instanceName);
    // There are three outcomes. Success clears the secrets and drops the live instance. A failure
    // with a write problem is reported and leaves both alone. A failure without one keeps the
    // secrets but still goes on to drop the live instance, and the failure is returned.
    if (removed.isSuccess()) {
        ComSecrets::removeAll(sessionId, instanceName, passwordFieldIds(pluginType), SecretStore::instance());
    } else if (!m_dataAccess->writeProblem().isEmpty()) {
        // The database refused it: the interface stays, stored and live alike.
        reportSessionWriteFailure(QStringLiteral("Failed to remove interface"), removed.message());
        return removed;
    }
    // A busy instance is refused by the manager and keeps running without its stored interface.
    m_comManager->removeComInterface(instanceName);
    return removed;
}

// Connects mediator names to the methods of this class: commands answer with a Result, queries
// with a QVariant. Parameters arrive as a map, and a missing key turns into zero or an empty
// string, so the methods' own checks have to deal with such values. The handlers capture this, so
// the backend must outlive their use.
void Backend::registerMediatorHandlers()
{
    m_mediator->registerCommandHandler(QStringLiteral("session.create"), [this](const QVariant &params) {
        return createSession(params.toMap().value(QStringLiteral("sessionName")).toString());
    });
    m_mediator->registerCommandHandler(QStringLiteral("session.update"), [this](const QVariant &params) {
        return updateSession(sessionDetailsFrom(params.toMap().value(QStringLiteral("sessionDetails"))));
    });
    m_mediator->registerCommandHandler(QStringLiteral("session.updateInterfaceField"), [this](const QVariant &params) {
        const QVariantMap map = params.toMap();
        // The field value is handed on as a QVariant without conversion, because its type depends
        // on the field.
        return updateInterfaceField(map.value(QStringLiteral("sessionId")).toInt(),
                                    map.value(QStringLiteral("instanceName")).toString(),
                                    map.value(QStringLiteral("fieldId")).toString(), map.value(QStringLiteral("value")));
    });
    m_mediator->registerCommandHandler(QStringLiteral("session.updateLoggingFolder"), [this](const QVariant &params) {
        const QVariantMap map = params.toMap();
        return updateLoggingFolder(map.value(QStringLiteral("sessionId")).toInt(),
                                   map.value(QStringLiteral("filePath")).toString());
    });
    m_mediator->registerCommandHandler(QStringLiteral("session.rename"), [this](const QVariant &params) {
        const QVariantMap map = params.toMap();
        return renameSession(map.value(QStringLiteral("sessionId")).toInt(), map.value(QStringLiteral("name")).toString());
    });
    m_mediator->registerCommandHandler(QStringLiteral("session.delete"), [this](const QVariant &params) {
        return deleteSession(params.toMap().value(QStringLiteral("sessionId")).toInt());
    });
    m_mediator->registerCommandHandler(QStringLiteral("session.createInterface"), [this](const QVariant &params) {
        const QVariantMap map = params.toMap();
        return createComInterface(map.value(QStringLiteral("sessionId")).toInt(),
                                  map.value(QStringLiteral("instanceName")).toString(),
                                  map.value(QStringLiteral("pluginType")).toString());
    });
    m_mediator->registerCommandHandler(QStringLiteral("session.removeInterface"), [this](const QVariant &params) {
        const QVariantMap map = params.toMap();
        return removeComInterface(map.value(QStringLiteral("sessionId")).toInt(),
                                  map.value(QStringLiteral("instanceName")).toString());
    });

    m_mediator->registerQueryHandler(QStringLiteral("session.getPaginated"), [this](const QVariant &params) {
        return QVariant(queryPaginatedSessions(params.toMap()));
    });
    // This query is not a pure read: it also creates, refreshes and removes live interface
    // instances to match the session asked for.
    m_mediator->registerQueryHandler(QStringLiteral("session.getById"), [this](const QVariant &params) {
        return querySessionById(params.toMap());
    });
    m_mediator->registerQueryHandler(QStringLiteral("session.getPageForSession"), [this](const QVariant &params) {
        const QVariantMap map = params.toMap();
        return QVariant(m_dataAccess->getPageForSession(map.value(QStringLiteral("sessionId")).toInt(),
                                                        map.value(QStringLiteral("pageSize")).toInt()));
    });
    // Answers with an invalid QVariant whatever the parameters are.
    m_mediator->registerQueryHandler(QStringLiteral("session.errorOccured"),
                                     [](const QVariant &) { return QVariant(); });
    m_mediator->registerQueryHandler(QStringLiteral("com.getConfigFields"), [this](const QVariant &params) {
        return QVariant(getConfigFieldsAsVariant(params.toMap().value(QStringLiteral("pluginType")).toString()));
    });
    m_mediator->registerQueryHandler(QStringLiteral("com.getComStateForInterface"), [this](const QVariant &params) {
        // The state enum is sent as a plain int, so receivers have to compare it with the numeric
        // enum values.
        return QVariant(int(getComStateForInterface(params.toMap().value(QStringLiteral("instanceName")).toString())));
    });
    m_mediator->registerQueryHandler(QStringLiteral("com.getHealthForInterface"), [this](const QVariant &params) {
        return QVariant(getComHealthForInterface(params.toMap().value(QStringLiteral("instanceName")).toString()));
    });
    m_mediator->registerQueryHandler(QStringLiteral("com.getAvailablePluginTypes"), [this](const QVariant &) {
        return QVariant(m_comManager->comInterfaceNames());
    });
}

QVariantMap Backend::queryPaginatedSessions(const QVariantMap &params)
{
    const int page = params.value(QStringLiteral("page")).toInt();
    const int pageSize = params.value(QStringLiteral("pageSize")).toInt();
    // Run the query before the lock watch is asked below, so that "read" reflects a lock met while
    // fetching this page. The page number and size in the answer come from the result, not from
    // the request.
    const auto result = m_dataAccess->getPaginatedSessions(page, pageSize);

    QVariantList items;
    for (const SessionSummary &summary : result.items) {
        // The creation time travels as ISO 8601 text, so the receiver needs no date type.
        items.append(QVariantMap{{QStringLiteral("sessionId"), summary.id},
                                 {QStringLiteral("name"), summary.name},
                                 {QStringLiteral("createdAt"), summary.createdAt.toString(Qt::ISODate)}});
    }
    // A page that met a database another program holds comes back short: it is no empty list.
    return {{QStringLiteral("read"), !DatabaseLockWatch::instance()->isBlocked()},
            {QStringLiteral("totalCount"), result.totalCount},
            {QStringLiteral("currentPage"), result.currentPage},
            {QStringLiteral("pageSize"), result.pageSize},
            {QStringLiteral("items"), items}};
}

QVariant Backend::querySessionById(const QVariantMap &params)
{
    const SessionDetailsDto details = m_dataAccess->getSessionById(params.value(QStringLiteral("sessionId")).toInt());
    // An unknown session must return before the live instances are compared. Its interface list
    // gives no names to keep, so going on would remove the idle instances of the session in use.
    if (details.id() < 1)
        return QVariant::fromValue(details);

    // Make the live instances match the session: create the missing ones, refresh the idle
    // ones and drop idle instances of other sessions. Busy instances are never touched.
    QSet<QString> sessionNames;
    for (const ComInterface &iface : details.interfaces()) {
        const QString name = iface.instanceName();
        // Recorded before any of the branches below, so the clean-up pass keeps this name even
        // when the instance is busy or could not be created.
        sessionNames.insert(name);

        if (Com::ComInterfaceBase *live = m_comManager->getComInterface(name)) {
            if (isInstanceBusy(name))
                continue;
            // Suppose the session stores A and B, and live are an idle A of another plug-in type,
            // an idle C and a busy D. A is removed and created anew with the stored type, B is
            // created, C is dropped by the second loop and D stays.
            if (live->pluginType() == iface.pluginType()) {
                refreshLiveSignalList(details.id(), name);
                continue;
            }
            // An idle instance of the same name but another plug-in type belongs to another
            // session's interface; connecting through it would use the wrong plug-in.
            m_comManager->removeComInterface(name);
        }
        // The signal list is loaded only into an instance that exists; a failed creation is passed
        // over and the remaining interfaces are still handled.
        if (m_comManager->createComInterface(name, iface.pluginType()).isSuccess())
            refreshLiveSignalList(details.id(), name);
    }

    // The names are copied into a list first, because removing instances changes the set the
    // manager holds while the loop runs.
    const QStringList liveNames = m_comManager->activeComInterfaceNames();
    for (const QString &name : liveNames) {
        if (!sessionNames.contains(name) && !isInstanceBusy(name))
            m_comManager->removeComInterface(name);
    }
    return QVariant::fromValue(details);
}

// Replaces the live instance's signals with the stored ones for this session. Instance names can
// recur in different sessions, so an instance kept from another session needs this as much as a
// new one.
void Backend::refreshLiveSignalList(int sessionId, const QString &instanceName)
{
    m_comManager->setSignalList(instanceName, m_dataAccess->loadSignalList(sessionId, instanceName));
}

bool Backend::isInstanceBusy(const QString &instanceName) const
{
    // Busy means connecting, connected or disconnecting, as the manager recorded it or as the
    // plug-in reports it right now (a connect that has just started may not be recorded yet).
    if (!Enums::isIdle(m_comManager->comState(instanceName)))
        return true;
    // Reached only when the recorded state is idle. The plug-in is then asked directly, and a name
    // without a live instance counts as not busy.
    const Com::ComInterfaceBase *live = m_comManager->getComInterface(instanceName);
    return live && !Enums::isIdle(live->state(instanceName));
}
