/*
 * Stores recording runs and their events as rows of logging_sessions and logging_session_events,
 * and rebuilds LoggingSession values and archive maps from them. The helpers up front convert
 * field values: times become epoch seconds, configuration and tags become JSON text, and statuses
 * travel as words. The listing methods collect run ids in loadRuns and then fetch the runs through
 * getLoggingSession. Creating a run and recording a state change open a transaction of their own;
 * the other writes are single statements, which also fit into a transaction the caller has opened.
 * What the methods share is the default connection and its transaction state.
 */
#include "storage/loggingsessionrepository.h"

#include "core/enums.h"
#include "storage/writetransaction.h"

#include <algorithm>

#include <QDateTime>
#include <QHash>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Equal objects give equal text, because the keys are sorted and no whitespace is added. The
// DISTINCT in getRunLogRoots profits from that: runs with the same configuration collapse into one
// text.
QString compactJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The counterpart of configFromJson: a key renamed or added here has to change there as well, and
// rows already stored keep the old keys.
QString configJson(const LoggingConfig &config)
{
    // QJsonObject sorts its keys, and "enabled" < "filePath" < "selectedSignals" is the stored order.
    QJsonObject object;
    object.insert(QStringLiteral("enabled"), config.enabled);
    object.insert(QStringLiteral("filePath"), config.filePath);
    object.insert(QStringLiteral("selectedSignals"), QJsonArray::fromStringList(config.selectedSignals));
    return compactJson(object);
}

// An empty map becomes the text {}, not NULL; tagsFromJson reads that, and an empty text too, as
// no tags.
QString tagsJson(const QMap<QString, QString> &tags)
{
    QJsonObject object;
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        object.insert(it.key(), it.value());
    return compactJson(object);
}

// The null is typed as qint64, so an absent time is bound as SQL NULL instead of a number that
// would read back as a moment. Fractions of a second are dropped: 1500 ms after the epoch is
// stored as 1.
QVariant secondsOrNull(const QDateTime &time)
{
    return time.isValid() ? QVariant(time.toSecsSinceEpoch()) : QVariant(QMetaType::fromType<qint64>());
}

// The name and measurement columns are NOT NULL: a run without them is stored with empty texts
// rather than refused, which would lose the run's history.
QString textOrEmpty(const QString &text)
{
    // Qt SQL binds a null QString as NULL, which a NOT NULL column refuses, so null has to be
    // replaced before binding.
    return text.isNull() ? QStringLiteral("") : text;
}

// The reverse of textOrEmpty, for columns where a missing text is stored as NULL: an empty text
// and a null one end up the same in the row.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// Text that does not parse, or whose top level is not an object, gives the caller's fallback
// unchanged. Once there is an object, fallback plays no part: a missing key gives disabled, an
// empty path or an empty list.
LoggingConfig configFromJson(const QString &text, const LoggingConfig &fallback)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return fallback;
    const QJsonObject object = document.object();
    LoggingConfig config;
    // Only a JSON true enables logging; a missing key, the number 1 or the text "true" compares
    // unequal and leaves it disabled.
    config.enabled = object.value(QStringLiteral("enabled")) == QJsonValue(true);
    config.filePath = object.value(QStringLiteral("filePath")).toString();
    const QJsonArray names = object.value(QStringLiteral("selectedSignals")).toArray();
    // An entry that is not a string is appended as an empty text, so the list keeps the array's
    // length and order.
    for (const QJsonValue &name : names)
        config.selectedSignals.append(name.toString());
    return config;
}

// Unreadable text counts as no tags, so a damaged column does not stop the rest of the run from
// loading. A value that is not a string keeps its key but loses its content: {"rig":"A","n":5}
// gives rig = A and n = empty.
QMap<QString, QString> tagsFromJson(const QString &text)
{
    QMap<QString, QString> tags;
    if (text.isEmpty())
        return tags;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return tags;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        tags.insert(it.key(), it.value().toString());
    return tags;
}

} // namespace

QString LoggingSessionRepository::statusToString(int status)
{
    // The switch has no default, so compilers can warn when a new status is not handled. Active
    // leaves through break and shares the final return with values outside the enumeration.
    switch (static_cast<Enums::LoggingSessionStatus>(status)) {
    case Enums::LoggingSessionStatus::Paused:
        return QStringLiteral("Paused");
    case Enums::LoggingSessionStatus::Completed:
        return QStringLiteral("Completed");
    case Enums::LoggingSessionStatus::Interrupted:
        return QStringLiteral("Interrupted");
    case Enums::LoggingSessionStatus::Active:
        break;
    }
    return QStringLiteral("Active");
}

// The comparison is exact and case-sensitive: "paused" reads as Active. Such a row looks active
// once loaded, yet getLoggingSessionsByStatus does not find it as such, because it compares the
// stored text itself.
int LoggingSessionRepository::stringToStatus(const QString &text)
{
    if (text == QLatin1String("Paused"))
        return int(Enums::LoggingSessionStatus::Paused);
    if (text == QLatin1String("Completed"))
        return int(Enums::LoggingSessionStatus::Completed);
    if (text == QLatin1String("Interrupted"))
        return int(Enums::LoggingSessionStatus::Interrupted);
    return int(Enums::LoggingSessionStatus::Active);
}

// The run id comes from the caller and is returned as given. It has to be non-empty, since an
// empty result means failure here and loadRuns leaves out runs with an empty id.
QString LoggingSessionRepository::createLoggingSession(const LoggingSession &run)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen()) {
        qWarning() << "LoggingSessionRepository::createLoggingSession - Database is not open";
        return QString();
    }
    // A valid error means that no transaction was opened, so this path returns without a rollback.
    if (const QSqlError error = WriteTransaction::begin(db); error.isValid()) {
        qWarning() << "LoggingSessionRepository::createLoggingSession - Error creating session:" << error.text();
        return QString();
    }

    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO logging_sessions (session_id, parent_session_id, name, start_time, end_time, status, "
        "measurement, logging_config_json, tags_json, notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The placeholders are positional: these ten calls must stay in the order of the column list
    // above. Moving one would put a value into the wrong column without a compile error.
    insert.addBindValue(run.sessionId());
    insert.addBindValue(run.parentSessionId());
    insert.addBindValue(textOrEmpty(run.name()));
    insert.addBindValue(run.startTime().toSecsSinceEpoch());
    insert.addBindValue(secondsOrNull(run.endTime()));
    insert.addBindValue(statusToString(run.status()));
    insert.addBindValue(textOrEmpty(run.measurement()));
    insert.addBindValue(configJson(run.loggingConfig()));
    insert.addBindValue(tagsJson(run.tags()));
    insert.addBindValue(textOrNull(run.notes()));
    if (!insert.exec()) {
        qWarning() << "LoggingSessionRepository::createLoggingSession - Error creating session:"
                   << insert.lastError().text();
        db.rollback();
        return QString();
    }
    // SQLite can refuse a COMMIT, for instance while the database is busy, and then keeps the
    // transaction open. Without the rollback the connection would stay inside it and the next
    // BEGIN would fail.
    if (!db.commit()) {
        qWarning() << "LoggingSessionRepository::createLoggingSession - Error committing transaction:"
                   << db.lastError().text();
        db.rollback();
        return QString();
    }
    return run.sessionId();
}

// True means that the statement ran, not that a row changed: an unknown run id matches nothing and
// still succeeds. The parent session, start time and measurement stay as createLoggingSession
// stored them.
bool LoggingSessionRepository::updateLoggingSession(const LoggingSession &run)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen()) {
        qWarning() << "LoggingSessionRepository::updateLoggingSession - Database is not open";
        return false;
    }
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE logging_sessions SET name = ?, end_time = ?, status = ?, notes = ?, "
                                  "logging_config_json = ?, tags_json = ? WHERE session_id = ?"));
    // The order differs from the INSERT: notes come fourth here, before the configuration and
    // tags, and the run id goes last for the WHERE clause.
    update.addBindValue(textOrEmpty(run.name()));
    // An invalid end time clears the stored one here, whereas recordRunState would keep it. A
    // caller that changes another field should therefore pass a run whose end time was loaded
    // before.
    update.addBindValue(secondsOrNull(run.endTime()));
    update.addBindValue(statusToString(run.status()));
    update.addBindValue(textOrNull(run.notes()));
    update.addBindValue(configJson(run.loggingConfig()));
    update.addBindValue(tagsJson(run.tags()));
    update.addBindValue(run.sessionId());
    if (!update.exec()) {
        qWarning() << "LoggingSessionRepository::updateLoggingSession - Error updating session:"
                   << update.lastError().text();
        return false;
    }
    return true;
}

// An unknown id and a failed query both return the default record; they differ only in the
// warning. Callers such as loadRuns recognise either by the empty run id.
LoggingSession LoggingSessionRepository::getLoggingSession(const QString &runId)
{
    LoggingSession run;
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("SELECT * FROM logging_sessions WHERE session_id = ?"));
    query.addBindValue(runId);
    if (!query.exec()) {
        qWarning() << "LoggingSessionRepository::getLoggingSession - Error executing query:"
                   << query.lastError().text();
        return run;
    }
    if (!query.next()) {
        qWarning() << "LoggingSessionRepository::getLoggingSession - Session not found:" << runId;
        return run;
    }

    run.setSessionId(query.value(QStringLiteral("session_id")).toString());
    run.setParentSessionId(query.value(QStringLiteral("parent_session_id")).toInt());
    run.setName(query.value(QStringLiteral("name")).toString());
    run.setStartTime(QDateTime::fromSecsSinceEpoch(query.value(QStringLiteral("start_time")).toLongLong()));
    // A NULL converted to a number would be 0 and show the run as ended at the epoch, so the end
    // time stays unset for a run that has none.
    const QVariant endTime = query.value(QStringLiteral("end_time"));
    if (!endTime.isNull())
        run.setEndTime(QDateTime::fromSecsSinceEpoch(endTime.toLongLong()));
    run.setStatus(stringToStatus(query.value(QStringLiteral("status")).toString()));
    run.setMeasurement(query.value(QStringLiteral("measurement")).toString());
    // The fallback is the configuration the new record started with, as nothing has set it up to
    // this point. A row with unreadable configuration therefore loads with the defaults.
    run.setLoggingConfig(
        configFromJson(query.value(QStringLiteral("logging_config_json")).toString(), run.loggingConfig()));
    run.setTags(tagsFromJson(query.value(QStringLiteral("tags_json")).toString()));
    run.setNotes(query.value(QStringLiteral("notes")).toString());
    return run;
}

// Expects a prepared and bound query whose first column is the run id, and keeps its order in the
// result. One further query runs for each id, so the cost grows with the number of runs;
// failureMessage names the calling method in the warning.
QList<LoggingSession> LoggingSessionRepository::loadRuns(QSqlQuery &idQuery, const char *failureMessage)
{
    QList<LoggingSession> runs;
    if (!idQuery.exec()) {
        qWarning() << failureMessage << idQuery.lastError().text();
        return runs;
    }
    QStringList runIds;
    while (idQuery.next())
        runIds.append(idQuery.value(0).toString());
    // Releases the read statement before the per-run queries start, so the list of ids does not
    // hold a cursor open on the table.
    idQuery.finish();

    for (const QString &runId : std::as_const(runIds)) {
        const LoggingSession run = getLoggingSession(runId);
        // A run that was deleted after its id was read, or whose query failed, comes back with an
        // empty id and is left out. The result can be shorter than the list of ids.
        if (!run.sessionId().isEmpty())
            runs.append(run);
    }
    return runs;
}

QList<LoggingSession> LoggingSessionRepository::getAllLoggingSessions(int limit)
{
    QSqlQuery query(QSqlDatabase::database());
    // LIMIT applies after sorting, so the newest runs are the ones kept; a limit of 0 gives an
    // empty list. Runs that started in the same second have no fixed order among themselves.
    query.prepare(QStringLiteral("SELECT session_id FROM logging_sessions ORDER BY start_time DESC LIMIT ?"));
    query.addBindValue(limit);
    return loadRuns(query, "LoggingSessionRepository::getAllLoggingSessions - Error executing query:");
}

int LoggingSessionRepository::countLoggingSessions(int parentSessionId)
{
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM logging_sessions WHERE parent_session_id = ?"));
    query.addBindValue(parentSessionId);
    // COUNT(*) yields one row even when nothing matches, so a session without runs gives 0, and a
    // missing row is treated as an error like a failed exec.
    if (!query.exec() || !query.next()) {
        qWarning() << "LoggingSessionRepository::countLoggingSessions - Error executing query:"
                   << query.lastError().text();
        return -1;
    }
    return query.value(0).toInt();
}

QList<LoggingSession> LoggingSessionRepository::getLoggingSessionsByStatus(int status)
{
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(
        QStringLiteral("SELECT session_id FROM logging_sessions WHERE status = ? ORDER BY start_time DESC"));
    // The column holds the status word, so the number is converted first. A value outside the
    // enumeration becomes "Active" and returns the active runs, not an empty list.
    query.addBindValue(statusToString(status));
    return loadRuns(query, "LoggingSessionRepository::getLoggingSessionsByStatus - Error executing query:");
}

// An id that matches no row still returns true: the result reports that the statement ran, so
// deleting the same run twice succeeds both times.
bool LoggingSessionRepository::deleteLoggingSession(const QString &runId)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen()) {
        qWarning() << "LoggingSessionRepository::deleteLoggingSession - Database is not open";
        return false;
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM logging_sessions WHERE session_id = ?"));
    query.addBindValue(runId);
    if (!query.exec()) {
        qWarning() << "LoggingSessionRepository::deleteLoggingSession - Error deleting session:"
                   << query.lastError().text();
        return false;
    }
    return true;
}

// Must not run inside a transaction that is already open on the default connection: SQLite does
// not nest BEGIN, and the ROLLBACK on the failure path would end the outer transaction.
bool LoggingSessionRepository::recordRunState(const RunStateChange &change, QSqlError *error)
{
    QSqlDatabase db = QSqlDatabase::database();
    // One query object runs the statements in turn, so lastError in the lambda below belongs to
    // whichever of them failed last.
    QSqlQuery query(db);
    // Not logged here: a locked database fails every retry, and the caller reports the first.
    const auto fail = [&] {
        // Copied before the ROLLBACK, which uses a query object of its own so that its outcome
        // cannot replace the error the caller needs.
        if (error)
            *error = query.lastError();
        // A failed COMMIT leaves the transaction open; a failed BEGIN leaves nothing to undo.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    // IMMEDIATE takes the write lock first, so the busy wait applies before anything is read.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail();

    // COALESCE takes the first value that is not NULL. With 500 stored, an invalid endTime binds
    // NULL and 500 stays, while an end at 900 replaces it.
    query.prepare(QStringLiteral("UPDATE logging_sessions SET status = ?, end_time = COALESCE(?, end_time) "
                                 "WHERE session_id = ?"));
    query.addBindValue(statusToString(change.status));
    query.addBindValue(secondsOrNull(change.endTime));
    query.addBindValue(change.runId);
    if (!query.exec())
        return fail();
    // SQLite counts matched rows even when their values stay the same, so repeating a status still
    // records its event. Zero means that the run has no row; then no event is written, which would
    // belong to nothing, and the empty transaction is committed as a success.
    if (query.numRowsAffected() > 0) {
        query.prepare(QStringLiteral("INSERT INTO logging_session_events (logging_session_id, event_time, event_type, "
                                     "details) VALUES (?, ?, ?, ?)"));
        query.addBindValue(change.runId);
        // A change that had to wait keeps the moment it happened; the current time stands in only
        // when the caller gave no valid one.
        query.addBindValue(change.eventTime.isValid() ? change.eventTime.toSecsSinceEpoch()
                                                      : QDateTime::currentSecsSinceEpoch());
        query.addBindValue(change.eventType);
        query.addBindValue(textOrNull(change.eventDetails));
        if (!query.exec())
            return fail();
    }
    // Status and event become visible to other connections together at this point; until then a
    // failure takes both back.
    if (!query.exec(QStringLiteral("COMMIT")))
        return fail();
    return true;
}

bool LoggingSessionRepository::addLoggingSessionEvent(const QString &runId, const QString &eventType,
                                                      const QString &details)
{
    // A single INSERT, atomic without BEGIN, which joins a transaction the caller may have open.
    // Unlike recordRunState it does not first look for the run's row.
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("INSERT INTO logging_session_events (logging_session_id, event_time, event_type, "
                                 "details) VALUES (?, ?, ?, ?)"));
    query.addBindValue(runId);
    query.addBindValue(QDateTime::currentSecsSinceEpoch());
    query.addBindValue(eventType);
    query.addBindValue(textOrNull(details));
    if (!query.exec()) {
        qWarning() << "LoggingSessionRepository::addLoggingSessionEvent - Error adding event:"
                   << query.lastError().text();
        return false;
    }
    return true;
}

QStringList LoggingSessionRepository::getRunLogRoots()
{
    QStringList roots;
    QSqlQuery query(QSqlDatabase::database());
    // Runs of one root mostly share their configuration text, so few texts are parsed.
    if (!query.exec(QStringLiteral("SELECT DISTINCT logging_config_json FROM logging_sessions"))) {
        qWarning() << "LoggingSessionRepository::getRunLogRoots - Error executing query:" << query.lastError().text();
        return roots;
    }
    while (query.next()) {
        const QString root = configFromJson(query.value(0).toString(), LoggingConfig()).filePath;
        // Distinct texts can still name the same root: two configurations with equal filePath but
        // different selectedSignals give one entry. The comparison is case-sensitive and takes
        // paths as written, so two spellings of a folder count as two roots.
        if (!root.isEmpty() && !roots.contains(root))
            roots.append(root);
    }
    return roots;
}

QVariantList LoggingSessionRepository::getLoggingSessionEvents(const QString &runId)
{
    QVariantList events;
    QSqlQuery query(QSqlDatabase::database());
    // Event times are whole seconds, so several events can share one. The id then decides and
    // keeps the order of insertion, without which a pause and a resume within a second could swap.
    query.prepare(QStringLiteral("SELECT event_time, event_type, details FROM logging_session_events "
                                 "WHERE logging_session_id = ? ORDER BY event_time ASC, id ASC"));
    query.addBindValue(runId);
    if (!query.exec()) {
        qWarning() << "LoggingSessionRepository::getLoggingSessionEvents - Error executing query:"
                   << query.lastError().text();
        return events;
    }
    while (query.next()) {
        QVariantMap event;
        event.insert(QStringLiteral("eventTime"), query.value(0).toLongLong());
        event.insert(QStringLiteral("eventType"), query.value(1).toString());
        event.insert(QStringLiteral("details"), query.value(2).isNull() ? QString() : query.value(2).toString());
        events.append(event);
    }
    return events;
}

QVariantList LoggingSessionRepository::getLoggingArchive(bool *read)
{
    // Set to false first and to true only after the query ran, so the caller can tell an empty
    // archive (true, empty list) from a failed read (false, empty list).
    if (read)
        *read = false;
    QSqlQuery query(QSqlDatabase::database());
    if (!query.exec(QStringLiteral(
            "SELECT ls.session_id, ls.parent_session_id, ls.name, ls.start_time, ls.end_time, ls.status, "
            "ls.measurement, s.name AS parent_name FROM logging_sessions ls LEFT JOIN sessions s ON "
            "ls.parent_session_id = s.id ORDER BY ls.start_time DESC"))) {
        qWarning() << "LoggingSessionRepository::getLoggingArchive - Error executing query:"
                   << query.lastError().text();
        return QVariantList();
    }
    if (read)
        *read = true;

    // One key for runs whose session is gone: runs of several missing sessions gather in a single
    // group, whatever parent id they carry.
    constexpr int orphanKey = -1;
    QHash<int, QVariantMap> groups;
    QHash<int, QVariantList> groupRuns;
    QList<int> groupOrder;
    while (query.next()) {
        // The LEFT JOIN keeps runs without a matching session and gives them a NULL parent_name;
        // an inner join would drop them from the archive.
        const QVariant parentName = query.value(7);
        const bool isOrphan = parentName.isNull();
        const int key = isOrphan ? orphanKey : query.value(1).toInt();
        // Rows arrive newest start first, so a key is first met at its newest run. groupOrder
        // records that order, which a QHash does not keep.
        if (!groups.contains(key)) {
            QVariantMap group;
            group.insert(QStringLiteral("sessionId"), key);
            group.insert(QStringLiteral("sessionName"), isOrphan ? QStringLiteral("Archived") : parentName.toString());
            group.insert(QStringLiteral("isOrphan"), isOrphan);
            groups.insert(key, group);
            groupOrder.append(key);
        }

        QVariantMap run;
        run.insert(QStringLiteral("runId"), query.value(0).toString());
        run.insert(QStringLiteral("name"), query.value(2).toString());
        run.insert(QStringLiteral("startTime"), query.value(3).toLongLong());
        const QVariant endTime = query.value(4);
        run.insert(QStringLiteral("endTime"), endTime.isNull() ? QVariant() : QVariant(endTime.toLongLong()));
        run.insert(QStringLiteral("status"), stringToStatus(query.value(5).toString()));
        run.insert(QStringLiteral("measurement"), query.value(6).toString());
        // The stored parent id is kept even for an orphan, whose group carries -1 as its
        // sessionId.
        run.insert(QStringLiteral("parentSessionId"), query.value(1).toInt());
        groupRuns[key].append(run);
    }

    // Named groups in the order of their newest run; runs without a session always last.
    std::stable_partition(groupOrder.begin(), groupOrder.end(), [](int key) { return key != orphanKey; });
    // For rows with parents 5, 7 (deleted), 5 and 3, groupOrder was 5, -1, 3 and is now 5, 3, -1.
    // A plain partition could also have swapped 5 and 3.
    QVariantList archive;
    for (int key : std::as_const(groupOrder)) {
        // The runs join the group's map here, after growing as plain lists in groupRuns; within a
        // group they keep the query's order, newest first.
        QVariantMap group = groups.value(key);
        group.insert(QStringLiteral("runs"), groupRuns.value(key));
        archive.append(group);
    }
    return archive;
}
