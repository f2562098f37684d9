/*
 * Creates, saves, lists and deletes sessions together with their com_interfaces rows. Apart from
 * updateComInterface, the writers use a write transaction on the shared default connection and
 * roll back when a step inside it fails, since a transaction left open would take in later
 * statements from other methods. An interface is found by session id plus instance name, and its
 * configuration is kept as JSON text that getSessionById parses back. getPaginatedSessions and
 * getPageForSession rely on the same sort order and must change together.
 */
#include "storage/sqlitedataaccessimpl.h"

#include "core/cominterface.h"
#include "storage/storedtime.h"
#include "storage/writetransaction.h"

#include <QDebug>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The first of "Name", "Name (1)", "Name (2)", ... that the count statement finds free. The
// statement takes the extra values first and the candidate last. A null text when it fails.
QString makeUniqueName(const QString &countStatement, const QString &baseName, const QVariantList &extraValues)
{
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(countStatement);
    QString candidate = baseName;
    // With "Log" and "Log (1)" taken, the loop tries "Log", then "Log (1)", and returns "Log (2)".
    // Each candidate is built from baseName and not from the one before, so suffixes do not pile
    // up.
    for (int n = 1;; ++n) {
        // The statement is prepared once and rebound each round. For an interface the session id
        // takes position 0 and the candidate position 1; for a session name the candidate takes
        // position 0.
        int position = 0;
        for (const QVariant &value : extraValues)
            query.bindValue(position++, value);
        query.bindValue(position, candidate);
        if (!query.exec()) {
            qWarning() << "Failed to check name:" << query.lastError().text();
            return QString();
        }
        // A name is free when there is no row or the first column is 0. That lets a plain id
        // lookup serve here as well as a COUNT: a row that is found yields its id, which SQLite
        // numbers from 1.
        if (!query.next() || query.value(0).toInt() == 0)
            return candidate;
        candidate = QStringLiteral("%1 (%2)").arg(baseName).arg(n);
    }
}

const char kSessionNameCount[] = "SELECT COUNT(*) FROM sessions WHERE name = ?";
// Serves both as the test for a free name in createComInterface and as the way from an instance
// name to the row id. The session id must stay the first placeholder, since makeUniqueName binds
// the extra values before the candidate.
const char kInterfaceLookup[] = "SELECT id FROM com_interfaces WHERE session_id = ? AND instance_name = ?";

// createSessionDetails, updateSession and updateComInterface all build the stored text here, so
// the three write the same format, the one getSessionById reads.
QString configurationText(const QJsonObject &configuration)
{
    return QString::fromUtf8(QJsonDocument(configuration).toJson(QJsonDocument::Indented));
}

} // namespace

// Adds a bare session, without interfaces or logging configuration, and returns its id or -1. The
// stored name may carry a suffix that is not reported, so a caller has to read the session back to
// learn it.
int SqliteDataAccessImpl::createSession(const QString &name)
{
    const QString uniqueName = makeUniqueName(QLatin1String(kSessionNameCount), name, {});

    QSqlDatabase db = QSqlDatabase::database();
    if (const QSqlError error = WriteTransaction::begin(db); error.isValid()) {
        qWarning() << "Error creating session:" << error.text();
        return -1;
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO sessions (name) VALUES (:name)"));
    query.bindValue(QStringLiteral(":name"), uniqueName);
    if (!query.exec()) {
        qWarning() << "Error creating session:" << query.lastError().text();
        db.rollback();
        return -1;
    }
    const int id = query.lastInsertId().toInt();
    if (id < 0) {
        db.rollback();
        return -1;
    }
    // The id is handed out only once the commit has gone through; before that a rollback could
    // still remove the row.
    return WriteTransaction::commitOrRollBack(db) ? id : -1;
}

// Stores a whole session under a new id; the id inside details is not read. The session row and
// its interfaces commit as one unit, while the logging configuration follows on its own.
int SqliteDataAccessImpl::createSessionDetails(const SessionDetailsDto &details)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen()) {
        qWarning() << "SqliteDataAccessImpl::createSessionDetails - Database is not open";
        return -1;
    }

    if (const QSqlError error = WriteTransaction::begin(db); error.isValid()) {
        qWarning() << "SqliteDataAccessImpl::createSessionDetails - Error creating session:" << error.text();
        return -1;
    }
    // The search runs after the transaction has begun, so finding the free name and inserting it
    // belong to the same unit of work.
    const QString uniqueName = makeUniqueName(QLatin1String(kSessionNameCount), details.name(), {});
    // A failed name query shows up as a null text, which isEmpty catches. An empty name that no
    // session has yet is refused here as well.
    if (uniqueName.isEmpty()) {
        qWarning() << "SqliteDataAccessImpl::createSessionDetails - failed to generate unique session name";
        db.rollback();
        return -1;
    }

    QSqlQuery insertSession(db);
    insertSession.prepare(QStringLiteral("INSERT INTO sessions (name) VALUES (?)"));
    insertSession.addBindValue(uniqueName);
    if (!insertSession.exec()) {
        qWarning() << "SqliteDataAccessImpl::createSessionDetails - Error creating session:"
                   << insertSession.lastError().text();
        db.rollback();
        return -1;
    }
    const int sessionId = insertSession.lastInsertId().toInt();
    // An id that the driver could not supply converts to 0, so anything below 1 counts as missing;
    // going on would attach the interfaces to no real session.
    if (sessionId < 1) {
        qWarning() << "SqliteDataAccessImpl::createSessionDetails - no session id returned";
        db.rollback();
        return -1;
    }

    const QList<ComInterface> interfaces = details.interfaces();
    // Instance names are inserted as they come, without a search for a free one. The first failure
    // undoes the session row and the interfaces already added.
    for (const ComInterface &comInterface : interfaces) {
        QSqlQuery insertInterface(db);
        insertInterface.prepare(QStringLiteral("INSERT INTO com_interfaces (session_id, instance_name, plugin_type, "
                                               "configuration) VALUES (?, ?, ?, ?)"));
        insertInterface.addBindValue(sessionId);
        insertInterface.addBindValue(comInterface.instanceName());
        insertInterface.addBindValue(comInterface.pluginType());
        insertInterface.addBindValue(configurationText(comInterface.configuration()));
        if (!insertInterface.exec()) {
            qWarning() << "SqliteDataAccessImpl::createSessionDetails - Error creating com_interface"
                       << comInterface.instanceName() << ":" << insertInterface.lastError().text();
            db.rollback();
            return -1;
        }
    }

    // SQLite can refuse a COMMIT and leave the transaction open, so the rollback is needed to free
    // the connection for the next begin.
    if (!db.commit()) {
        qWarning() << "SqliteDataAccessImpl::createSessionDetails - Error committing transaction:"
                   << db.lastError().text();
        db.rollback();
        return -1;
    }

    // The session is already committed, so a failure here cannot take it back: it is logged and
    // the id is still returned. updateSession differs, saving the logging configuration before its
    // commit and giving up if that fails.
    if (!saveLoggingConfig(sessionId, details.loggingConfig())) {
        qWarning() << "SqliteDataAccessImpl::createSessionDetails - session" << sessionId
                   << "created but logging config was not saved";
    }
    return sessionId;
}

// Saves the name, the interface configurations and the logging configuration, and returns true
// only after the commit. The name is written as given, with no suffix added. Interfaces are never
// inserted or deleted: one in details that has no row aborts the save, and a row that details does
// not mention is left alone.
bool SqliteDataAccessImpl::updateSession(const SessionDetailsDto &details)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen()) {
        qWarning() << "SqliteDataAccessImpl::updateSession - Database is not open";
        return false;
    }
    if (const QSqlError error = WriteTransaction::begin(db); error.isValid()) {
        qWarning() << "SqliteDataAccessImpl::updateSession - Error updating session:" << error.text();
        return false;
    }

    // An UPDATE that matches no row still succeeds, so whether the session exists has to be asked
    // separately.
    QSqlQuery lookup(db);
    lookup.prepare(QStringLiteral("SELECT id FROM sessions WHERE id = ?"));
    lookup.addBindValue(details.id());
    if (!lookup.exec()) {
        qWarning() << "SqliteDataAccessImpl::updateSession - Error checking for existing session:"
                   << lookup.lastError().text();
        db.rollback();
        return false;
    }
    if (!lookup.next()) {
        qWarning() << "SqliteDataAccessImpl::updateSession - Session does not exist:" << details.id();
        db.rollback();
        return false;
    }
    // Ends the SELECT, which would otherwise stay active on the connection while the updates and
    // the commit run.
    lookup.finish();

    QSqlQuery rename(db);
    rename.prepare(QStringLiteral("UPDATE sessions SET name = ? WHERE id = ?"));
    rename.addBindValue(details.name());
    rename.addBindValue(details.id());
    if (!rename.exec()) {
        qWarning() << "SqliteDataAccessImpl::updateSession - Error updating session:" << rename.lastError().text();
        db.rollback();
        return false;
    }

    const QList<ComInterface> interfaces = details.interfaces();
    for (const ComInterface &comInterface : interfaces) {
        QSqlQuery findInterface(db);
        findInterface.prepare(QLatin1String(kInterfaceLookup));
        findInterface.addBindValue(details.id());
        findInterface.addBindValue(comInterface.instanceName());
        if (!findInterface.exec()) {
            qWarning() << "SqliteDataAccessImpl::updateSession - Error checking for existing interface:"
                       << findInterface.lastError().text();
            db.rollback();
            return false;
        }
        // The row must have been added earlier, by createComInterface or createSessionDetails.
        // Giving up here also discards the new name and the configurations written in earlier
        // rounds.
        if (!findInterface.next()) {
            qWarning() << "SqliteDataAccessImpl::updateSession - no com_interfaces row for"
                       << comInterface.instanceName() << "in session" << details.id() << "- aborting save";
            db.rollback();
            return false;
        }
        const int interfaceId = findInterface.value(0).toInt();
        findInterface.finish();

        QSqlQuery update(db);
        // Just the configuration is written, so a different plugin type in details has no effect.
        update.prepare(QStringLiteral("UPDATE com_interfaces SET configuration = ? WHERE id = ?"));
        update.addBindValue(configurationText(comInterface.configuration()));
        update.addBindValue(interfaceId);
        if (!update.exec()) {
            qWarning() << "SqliteDataAccessImpl::updateSession - Error updating COM interface:"
                       << update.lastError().text();
            db.rollback();
            return false;
        }
    }

    // Comes before the commit so that a failure can still roll back the name and the
    // configurations above.
    if (!saveLoggingConfig(details.id(), details.loggingConfig())) {
        qWarning() << "SqliteDataAccessImpl::updateSession - Error saving logging config";
        db.rollback();
        return false;
    }

    if (!db.commit()) {
        qWarning() << "SqliteDataAccessImpl::updateSession - Error committing transaction:" << db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

// Deletes the session and its dependent rows in one transaction. An unknown id is reported as a
// failure, not passed over as already deleted, and a failing step returns its own message.
Result SqliteDataAccessImpl::deleteSession(int sessionId)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen()) {
        qWarning() << "SqliteDataAccessImpl::deleteSession - Database is not open";
        return Result::failure(QStringLiteral("Failed to delete session: Database not open"));
    }
    if (const QSqlError error = WriteTransaction::begin(db); error.isValid()) {
        qWarning() << "SqliteDataAccessImpl::deleteSession - Error deleting session:" << error.text();
        return Result::failure(QStringLiteral("Failed to delete session"));
    }

    {
        // The inner scope destroys this query, and with it the open SELECT, before the deletes
        // start; elsewhere finish is called to the same end.
        QSqlQuery lookup(db);
        lookup.prepare(QStringLiteral("SELECT id FROM sessions WHERE id = ?"));
        lookup.addBindValue(sessionId);
        if (!lookup.exec()) {
            qWarning() << "SqliteDataAccessImpl::deleteSession - Error looking up session:" << lookup.lastError().text();
            db.rollback();
            return Result::failure(QStringLiteral("Failed to delete session"));
        }
        if (!lookup.next()) {
            qWarning() << "SqliteDataAccessImpl::deleteSession - Session not found:" << sessionId;
            db.rollback();
            return Result::failure(QStringLiteral("Session not found"));
        }
    }

    struct DeleteStep
    {
        // Must hold exactly one placeholder, because the loop below binds the session id and
        // nothing else.
        const char *sql;
        // Goes to the log together with the database's error text, while message is what the
        // caller gets.
        const char *warning;
        const char *message;
    };
    // Rows that reference their parent without a delete action go before the parent. The session's
    // recording runs go with it (their events cascade); their recording files stay on disk.
    const DeleteStep steps[] = {
        {"DELETE FROM signals WHERE interface_id IN (SELECT id FROM com_interfaces WHERE session_id = ?)",
         "SqliteDataAccessImpl::deleteSession - Error deleting signals:", "Failed to delete session signals"},
        {"DELETE FROM com_interface_signals WHERE session_id = ?",
         "SqliteDataAccessImpl::deleteSession - Error deleting com_interface_signals:",
         "Failed to delete session com interface signals"},
        {"DELETE FROM com_interfaces WHERE session_id = ?",
         "SqliteDataAccessImpl::deleteSession - Error deleting interfaces:", "Failed to delete session interfaces"},
        {"DELETE FROM logging_session_events WHERE logging_session_id IN "
         "(SELECT session_id FROM logging_sessions WHERE parent_session_id = ?)",
         "SqliteDataAccessImpl::deleteSession - Error deleting recording events:",
         "Failed to delete session recordings"},
        {"DELETE FROM logging_sessions WHERE parent_session_id = ?",
         "SqliteDataAccessImpl::deleteSession - Error deleting recordings:", "Failed to delete session recordings"},
        {"DELETE FROM sessions WHERE id = ?", "SqliteDataAccessImpl::deleteSession - Error deleting session:",
         "Failed to delete session"},
    };
    // The subselects depend on the order too: signals are found through com_interfaces and
    // recording events through logging_sessions. Once those parent rows were gone, the deletes
    // would match nothing and still count as successful.
    for (const DeleteStep &step : steps) {
        QSqlQuery query(db);
        query.prepare(QString::fromLatin1(step.sql));
        query.addBindValue(sessionId);
        if (!query.exec()) {
            qWarning() << step.warning << query.lastError().text();
            db.rollback();
            return Result::failure(QString::fromLatin1(step.message));
        }
    }

    if (!WriteTransaction::commitOrRollBack(db)) {
        qWarning() << "SqliteDataAccessImpl::deleteSession - Failed to commit transaction";
        return Result::failure(QStringLiteral("Failed to commit session deletion"));
    }
    return Result::success();
}

// Puts the session together from separate reads, none of which stops the others. Without a session
// row the id, name and creation time are left unset, and the interfaces and logging configuration
// are still asked for.
SessionDetailsDto SqliteDataAccessImpl::getSessionById(int sessionId)
{
    SessionDetailsDto details;
    QSqlDatabase db = QSqlDatabase::database();

    QSqlQuery sessionQuery(db);
    sessionQuery.prepare(QStringLiteral("SELECT * FROM sessions WHERE id = :id"));
    sessionQuery.bindValue(QStringLiteral(":id"), sessionId);
    // No row is an answer, not a failure: a session that has just been deleted is asked for by the
    // views that still showed it.
    if (!sessionQuery.exec()) {
        qWarning() << "SessionDetailsDto SqliteDataAccessImpl::getSessionById(int)"
                   << "sessionQuery.exec() failed, message" << sessionQuery.lastError();
    } else if (sessionQuery.next()) {
        details.setId(sessionId);
        details.setName(sessionQuery.value(QStringLiteral("name")).toString());
        details.setCreatedAt(dateTimeFromSqliteUtc(sessionQuery.value(QStringLiteral("created_at"))));
    }

    QList<ComInterface> interfaces;
    QSqlQuery interfacesQuery(db);
    interfacesQuery.prepare(QStringLiteral("SELECT * FROM com_interfaces WHERE session_id = :session_id"));
    interfacesQuery.bindValue(QStringLiteral(":session_id"), sessionId);
    if (!interfacesQuery.exec()) {
        qWarning() << "SessionDetailsDto SqliteDataAccessImpl::getSessionById(int)"
                   << "interfacesQuery.exec() failed, message" << interfacesQuery.lastError();
    } else {
        while (interfacesQuery.next()) {
            ComInterface comInterface;
            comInterface.setId(interfacesQuery.value(QStringLiteral("id")).toInt());
            comInterface.setInstanceName(interfacesQuery.value(QStringLiteral("instance_name")).toString());
            comInterface.setPluginType(interfacesQuery.value(QStringLiteral("plugin_type")).toString());
            // Text that is empty or not valid JSON parses to an empty object, so the interface is
            // still listed, only with an empty configuration.
            comInterface.setConfiguration(
                QJsonDocument::fromJson(interfacesQuery.value(QStringLiteral("configuration")).toString().toUtf8())
                    .object());
            interfaces.append(comInterface);
        }
    }

    details.setInterfaces(interfaces);
    details.setLoggingConfig(loadLoggingConfig(sessionId));
    return details;
}

// Pages count from 0 and start with the newest session. The total covers all sessions, not just
// the returned page, so a page past the end gives no items but still a total.
PaginatedResult SqliteDataAccessImpl::getPaginatedSessions(int page, int pageSize)
{
    PaginatedResult result;
    result.currentPage = page;
    result.pageSize = pageSize;
    QSqlDatabase db = QSqlDatabase::database();

    QSqlQuery count(db);
    // A failed count is not reported: totalCount keeps its initial value and the rows are fetched
    // regardless.
    if (count.exec(QStringLiteral("SELECT COUNT(*) FROM sessions")) && count.next())
        result.totalCount = count.value(0).toInt();

    QSqlQuery rows(db);
    // Sessions with the same created_at need the id as a tie-breaker; without a fixed order a row
    // could turn up on two pages or on none.
    rows.prepare(QStringLiteral(
        "SELECT id, name, created_at FROM sessions ORDER BY created_at DESC, id DESC LIMIT :limit OFFSET :offset"));
    rows.bindValue(QStringLiteral(":limit"), pageSize);
    // Page 2 of size 20 skips 40 rows. The product is taken in 64 bits because page 107374183 at
    // that size gives 2147483660, which is past the range of a 32-bit int.
    rows.bindValue(QStringLiteral(":offset"), qint64(pageSize) * page);
    if (rows.exec()) {
        while (rows.next()) {
            SessionSummary summary;
            summary.id = rows.value(QStringLiteral("id")).toInt();
            summary.name = rows.value(QStringLiteral("name")).toString();
            summary.createdAt = dateTimeFromSqliteUtc(rows.value(QStringLiteral("created_at")));
            result.items.append(summary);
        }
    }
    return result;
}

// Finds the page of getPaginatedSessions that holds a session by counting the rows listed before
// it. Returns -1 for a page size below 1 or a session that cannot be read, and 0, the first page,
// when the count fails.
int SqliteDataAccessImpl::getPageForSession(int sessionId, int pageSize)
{
    // Also keeps the division at the end from dividing by zero.
    if (pageSize <= 0)
        return -1;
    QSqlDatabase db = QSqlDatabase::database();

    QSqlQuery createdAt(db);
    createdAt.prepare(QStringLiteral("SELECT created_at FROM sessions WHERE id = :id"));
    createdAt.bindValue(QStringLiteral(":id"), sessionId);
    if (!createdAt.exec() || !createdAt.next())
        return -1;
    // The stored value as it is, so that the comparison is the one the listing orders by.
    const QVariant storedCreatedAt = createdAt.value(0);
    createdAt.finish();

    QSqlQuery before(db);
    // Mirrors ORDER BY created_at DESC, id DESC: a row comes earlier if it is newer, or if it has
    // the same time and a higher id. If the listing's order changes without this condition,
    // callers land on the wrong page.
    before.prepare(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE created_at > :createdAt OR "
                                  "(created_at = :createdAt2 AND id > :id)"));
    before.bindValue(QStringLiteral(":createdAt"), storedCreatedAt);
    before.bindValue(QStringLiteral(":createdAt2"), storedCreatedAt);
    before.bindValue(QStringLiteral(":id"), sessionId);
    if (!before.exec() || !before.next())
        return 0;
    // With 45 sessions ahead and 20 per page, 45 / 20 gives page 2, which holds positions 40 to 59
    // counted from 0.
    return before.value(0).toInt() / pageSize;
}

// Adds an interface without setting a configuration. On success the Result carries the name
// actually stored, which callers need for later lookups: asking for "Port" twice in one session
// stores "Port" and then "Port (1)". The same name in another session does not count as taken.
Result SqliteDataAccessImpl::createComInterface(int sessionId, const QString &instanceName, const QString &pluginType)
{
    const QString uniqueName = makeUniqueName(QLatin1String(kInterfaceLookup), instanceName, {sessionId});
    if (uniqueName.isEmpty())
        return Result::failure(QStringLiteral("Failed to create unique name"));

    const Result failed = Result::failure(QStringLiteral("Failed to create cominterface with name ") + instanceName);
    QSqlDatabase db = QSqlDatabase::database();
    if (const QSqlError error = WriteTransaction::begin(db); error.isValid()) {
        qWarning() << "SqliteDataAccessImpl::createComInterface - Error adding" << instanceName << ":" << error.text();
        return failed;
    }
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("INSERT INTO com_interfaces (session_id, instance_name, plugin_type) VALUES (?, ?, ?)"));
    insert.addBindValue(sessionId);
    insert.addBindValue(uniqueName);
    insert.addBindValue(pluginType);
    if (!insert.exec()) {
        const QString message = QStringLiteral("Error creating session: ") + insert.lastError().text();
        qWarning() << message;
        db.rollback();
        return Result::failure(message);
    }
    if (insert.lastInsertId().toInt() < 0) {
        db.rollback();
        return failed;
    }
    if (!WriteTransaction::commitOrRollBack(db))
        return failed;
    return Result::success(uniqueName);
}

// Replaces the stored configuration of one interface; the name and plugin type inside comInterface
// are not used. No transaction is opened, so the single UPDATE takes effect by itself unless the
// caller already has one open.
bool SqliteDataAccessImpl::updateComInterface(int sessionId, const QString &instanceName,
                                              const ComInterface &comInterface)
{
    QSqlDatabase db = QSqlDatabase::database();
    QSqlQuery lookup(db);
    lookup.prepare(QLatin1String(kInterfaceLookup));
    lookup.addBindValue(sessionId);
    lookup.addBindValue(instanceName);
    if (!lookup.exec()) {
        qWarning() << "SqliteDataAccessImpl::updateComInterface - Error checking for existing interface:"
                   << lookup.lastError().text();
        return false;
    }
    // Without this check an unknown name would look like a success, since an UPDATE that matches
    // nothing reports no error.
    if (!lookup.next()) {
        qWarning() << "SqliteDataAccessImpl::updateComInterface - no com_interfaces row for" << instanceName
                   << "in session" << sessionId;
        return false;
    }
    const int interfaceId = lookup.value(0).toInt();
    lookup.finish();

    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE com_interfaces SET configuration = ? WHERE id = ?"));
    update.addBindValue(configurationText(comInterface.configuration()));
    update.addBindValue(interfaceId);
    if (!update.exec()) {
        qWarning() << "SqliteDataAccessImpl::updateComInterface - Error updating com_interface:"
                   << update.lastError().text();
        return false;
    }
    return true;
}

// Removes an interface and its com_interface_signals rows as one unit. The Result holds a general
// message on failure; the database's own error text goes only to the log.
Result SqliteDataAccessImpl::removeComInterface(int sessionId, const QString &instanceName)
{
    const Result failed = Result::failure(QStringLiteral("Failed to delete ") + instanceName);
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen()) {
        qWarning() << "Database is not open";
        return failed;
    }
    if (const QSqlError error = WriteTransaction::begin(db); error.isValid()) {
        qWarning() << "SqliteDataAccessImpl::removeComInterface - Error removing" << instanceName << ":" << error.text();
        return failed;
    }

    QSqlQuery lookup(db);
    lookup.prepare(QLatin1String(kInterfaceLookup));
    lookup.addBindValue(sessionId);
    lookup.addBindValue(instanceName);
    // A failed query and a missing row end the same way for the caller; for a missing row the
    // logged error text is empty.
    if (!lookup.exec() || !lookup.next()) {
        qWarning() << "Interface not found:" << lookup.lastError().text();
        db.rollback();
        return failed;
    }
    const int interfaceId = lookup.value(0).toInt();
    lookup.finish();

    QSqlQuery deleteInterface(db);
    deleteInterface.prepare(QStringLiteral("DELETE FROM com_interfaces WHERE id = ?"));
    deleteInterface.addBindValue(interfaceId);
    if (!deleteInterface.exec()) {
        qWarning() << "Error deleting interface:" << deleteInterface.lastError().text();
        db.rollback();
        return failed;
    }

    // These rows are matched by session and instance name, not by interface id, so interfaceId is
    // of no use here. If this step fails, the rollback brings the interface row back as well.
    QSqlQuery deleteSignals(db);
    deleteSignals.prepare(
        QStringLiteral("DELETE FROM com_interface_signals WHERE session_id = ? AND instance_name = ?"));
    deleteSignals.addBindValue(sessionId);
    deleteSignals.addBindValue(instanceName);
    if (!deleteSignals.exec()) {
        qWarning() << "Error deleting com_interface_signals for" << instanceName << ":"
                   << deleteSignals.lastError().text();
        db.rollback();
        return failed;
    }

    if (!WriteTransaction::commitOrRollBack(db))
        return failed;
    return Result::success();
}
