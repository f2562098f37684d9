/*
 * Brings an SQLite file to the current table layout, whatever earlier layout it has. createTables
 * reads the version mark, refuses files newer than it knows, creates missing tables, adds and
 * drops columns and writes the mark last. The mark does not select steps: they all run on each
 * call and are written to find their work already done, so an interrupted run can simply be
 * repeated. Failures fall into two kinds: those that end the run, and column or clean-up steps
 * that are logged and passed unless a lock caused them.
 */
#include "storage/databaseschema.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The message only introduces the log line; the caller of createTables receives SQLite's own error
// text.
struct SchemaStatement
{
    const char *sql;
    const char *failureMessage;
};

// The texts are stored by SQLite as the tables' definitions: keep them byte for byte.
const SchemaStatement kBaseStatements[] = {
    {"CREATE TABLE IF NOT EXISTS sessions (id INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT NOT NULL,"
     "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)",
     "Error creating sessions table:"},
    {"CREATE TABLE IF NOT EXISTS com_interfaces (id INTEGER PRIMARY KEY AUTOINCREMENT,session_id INTEGER,"
     "plugin_type TEXT NOT NULL,instance_name TEXT NOT NULL,configuration JSON,UNIQUE(session_id, instance_name),"
     "FOREIGN KEY (session_id) REFERENCES sessions(id))",
     "Error creating com_interfaces table:"},
    {"CREATE TABLE IF NOT EXISTS signals (id INTEGER PRIMARY KEY AUTOINCREMENT,interface_id INTEGER,"
     "name TEXT NOT NULL,properties JSON,FOREIGN KEY (interface_id) REFERENCES com_interfaces(id))",
     "Error creating signals table:"},
    {"CREATE TABLE IF NOT EXISTS session_logging_config (session_id INTEGER PRIMARY KEY,"
     "enabled INTEGER NOT NULL DEFAULT 0,file_path TEXT,selected_signals TEXT,"
     "FOREIGN KEY (session_id) REFERENCES sessions(id) ON DELETE CASCADE)",
     "Error creating session_logging_config table:"},
    {"CREATE TABLE IF NOT EXISTS logging_sessions (session_id TEXT PRIMARY KEY,parent_session_id INTEGER NOT NULL,"
     "name TEXT NOT NULL,start_time INTEGER NOT NULL,end_time INTEGER,status TEXT NOT NULL,measurement TEXT NOT NULL,"
     "logging_config_json TEXT NOT NULL,tags_json TEXT,notes TEXT,"
     "FOREIGN KEY (parent_session_id) REFERENCES sessions(id))",
     "Error creating logging_sessions table:"},
    {"CREATE INDEX IF NOT EXISTS idx_logging_sessions_parent ON logging_sessions(parent_session_id)",
     "Error creating idx_logging_sessions_parent index:"},
    {"CREATE INDEX IF NOT EXISTS idx_logging_sessions_start_time ON logging_sessions(start_time DESC)",
     "Error creating idx_logging_sessions_start_time index:"},
    {"CREATE TABLE IF NOT EXISTS external_logging_sessions (id INTEGER PRIMARY KEY AUTOINCREMENT,path TEXT UNIQUE,"
     "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)",
     "Error creating external_logging_sessions table:"},
    {"CREATE TABLE IF NOT EXISTS logging_session_events (id INTEGER PRIMARY KEY AUTOINCREMENT,"
     "logging_session_id TEXT NOT NULL,event_time INTEGER NOT NULL,event_type TEXT NOT NULL,details TEXT,"
     "FOREIGN KEY (logging_session_id) REFERENCES logging_sessions(session_id) ON DELETE CASCADE)",
     "Error creating logging_session_events table:"},
    {"CREATE INDEX IF NOT EXISTS idx_logging_session_events_session ON logging_session_events(logging_session_id)",
     "Error creating idx_logging_session_events_session index:"},
    {"CREATE TABLE IF NOT EXISTS dashboards (id INTEGER PRIMARY KEY AUTOINCREMENT,session_id INTEGER NOT NULL,"
     "name TEXT NOT NULL,created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,"
     "FOREIGN KEY (session_id) REFERENCES sessions(id) ON DELETE CASCADE)",
     "Error creating dashboards table:"},
    {"CREATE TABLE IF NOT EXISTS dashboard_widgets (id INTEGER PRIMARY KEY AUTOINCREMENT,dashboard_id INTEGER NOT NULL,"
     "widget_type TEXT NOT NULL,col INTEGER NOT NULL,row INTEGER NOT NULL,col_span INTEGER NOT NULL DEFAULT 1,"
     "row_span INTEGER NOT NULL DEFAULT 1,label TEXT,sort_order INTEGER DEFAULT 0,config TEXT,"
     "FOREIGN KEY (dashboard_id) REFERENCES dashboards(id) ON DELETE CASCADE)",
     "Error creating dashboard_widgets table:"},
    {"CREATE TABLE IF NOT EXISTS widget_signal_bindings (id INTEGER PRIMARY KEY AUTOINCREMENT,"
     "widget_id INTEGER NOT NULL,interface_name TEXT NOT NULL,signal_name TEXT NOT NULL,sort_order INTEGER DEFAULT 0,"
     "pane_index INTEGER NOT NULL DEFAULT 0,"
     "FOREIGN KEY (widget_id) REFERENCES dashboard_widgets(id) ON DELETE CASCADE)",
     "Error creating widget_signal_bindings table:"},
};

// Created after the migrations of the other tables; its column names are padded to 14 characters.
const char kComInterfaceSignalsStatement[] =
    "CREATE TABLE IF NOT EXISTS com_interface_signals (id            INTEGER PRIMARY KEY AUTOINCREMENT,"
    "session_id    INTEGER NOT NULL,instance_name TEXT NOT NULL,name          TEXT NOT NULL,"
    "description   TEXT,unit          TEXT,data_type     TEXT NOT NULL DEFAULT 'float64',"
    "min_value     REAL NOT NULL DEFAULT 0,max_value     REAL NOT NULL DEFAULT 100,"
    "sort_order    INTEGER NOT NULL DEFAULT 0,UNIQUE(session_id, instance_name, name))";

// The type is placed after the name in ALTER TABLE. None of the types used here has a default or
// NOT NULL, so rows already stored get NULL in a new column.
struct AddedColumn
{
    const char *name;
    const char *type;
};

// The protocol columns of stored signal lists, in the order in which they join the table.
const AddedColumn kSignalProtocolColumns[] = {
    {"byte_offset", "INTEGER"}, {"db_number", "INTEGER"}, {"bit_number", "INTEGER"},
    {"message_id", "INTEGER"},  {"start_bit", "INTEGER"}, {"sig_length", "INTEGER"},
    {"byte_order", "TEXT"},     {"factor", "REAL"},       {"sig_offset", "REAL"},
    {"topic", "TEXT"},          {"json_path", "TEXT"},    {"char_uuid", "TEXT"},
    {"sim_behavior", "TEXT"},   {"update_rate_ms", "INTEGER"},
};

bool tableHasColumn(QSqlQuery &tableInfo, const QString &column)
{
    while (tableInfo.next()) {
        if (tableInfo.value(QStringLiteral("name")).toString() == column)
            return true;
    }
    return false;
}

// Whether the statement gave up on a database that another connection holds. Such a step has not
// been done, unlike one that fails for good (a column that cannot be dropped, say), which the
// migration notes and passes: the whole procedure stops and is repeated once the database answers.
bool metLock(const QSqlError &error)
{
    enum { Busy = 5, Locked = 6 };
    // SQLite may report an extended code, which keeps the primary one in its low byte: 261 is 256
    // + 5 and becomes 5, Busy. An error without a native code converts to 0 and counts as no lock.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return code == Busy || code == Locked;
}

// True tells the caller to give up the whole run. The error text is filled in only then, so a
// failure that is passed over leaves the caller's string alone; error may be null.
bool stopForLock(const QSqlError &failure, QString *error)
{
    if (!metLock(failure))
        return false;
    if (error)
        *error = failure.text();
    return true;
}

} // namespace

// A file never marked reads as 0, so -1 is free to mean that the version could not be read, for
// instance because of a lock. The text is set only in that case.
int DatabaseSchema::storedVersion(const QSqlDatabase &db, QString *error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        if (error)
            *error = query.lastError().text();
        return -1;
    }
    return query.value(0).toInt();
}

bool DatabaseSchema::createTables(const QSqlDatabase &db, QString *error)
{
    QString versionError;
    const int version = storedVersion(db, &versionError);
    if (version < 0) {
        qWarning() << "Error reading the database version:" << versionError;
        if (error)
            *error = versionError;
        return false;
    }
    // Stands before the first statement that writes, so that a newer file is not altered at all.
    if (version > currentVersion) {
        const QString refusal = QStringLiteral("the database was written by a newer version of Tandemix (layout %1; "
                                               "this version knows layouts up to %2) and is left as it is")
                                        .arg(version)
                                        .arg(currentVersion);
        qWarning().noquote() << "DatabaseSchema::createTables -" << refusal;
        if (error)
            *error = refusal;
        return false;
    }

    // IF NOT EXISTS leaves a table from an earlier layout as it is, even where the definition here
    // has more columns. The steps below add those. The order puts each table after the ones its
    // foreign keys name.
    for (const SchemaStatement &statement : kBaseStatements) {
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(statement.sql))) {
            qWarning() << statement.failureMessage << query.lastError().text();
            if (error)
                *error = query.lastError().text();
            return false;
        }
    }

    // Shared by the column steps below. Each one fills it when it fails, and it is looked at only
    // after a failure, so an earlier error is never mistaken for a new one.
    QSqlError failure;
    // A new file has the column from its CREATE statement and passes through. In an older one the
    // default puts existing bindings into pane 0, the first; SQLite also demands a non-null
    // default when a NOT NULL column is added.
    if (!addColumnIfNotExists(db, QStringLiteral("widget_signal_bindings"), QStringLiteral("pane_index"),
                              QStringLiteral("INTEGER NOT NULL DEFAULT 0"), &failure)
        && stopForLock(failure, error)) {
        return false;
    }
    if (!addColumnIfNotExists(db, QStringLiteral("dashboard_widgets"), QStringLiteral("config"), QStringLiteral("TEXT"),
                              &failure)
        && stopForLock(failure, error)) {
        return false;
    }

    {
        QSqlQuery query(db);
        // The base definition of sessions lacks this column, so new files get it here too. The
        // columns are not looked up first; the wording of SQLite's error tells a repeated run from
        // a real failure. Unlike in the other column steps, any real failure ends the run, lock or
        // not.
        if (!query.exec(QStringLiteral("ALTER TABLE sessions ADD COLUMN active_dashboard_id INTEGER"))) {
            const QString reason = query.lastError().text();
            // On every start but the first the column is there already.
            if (!reason.contains(QLatin1String("duplicate column"), Qt::CaseInsensitive)) {
                qWarning() << "Error adding active_dashboard_id column:" << reason;
                if (error)
                    *error = reason;
                return false;
            }
        }
    }

    // The definitions above no longer contain logger_type; only files from an earlier layout have
    // it. A column that cannot be dropped for a reason other than a lock stays, and the run goes
    // on.
    for (const char *table : {"logging_sessions", "session_logging_config"}) {
        if (!dropColumnIfExists(db, QString::fromLatin1(table), QStringLiteral("logger_type"), &failure)
            && stopForLock(failure, error)) {
            return false;
        }
    }

    {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("DROP TABLE IF EXISTS logging_session_files"))) {
            qWarning() << "Error dropping logging_session_files:" << query.lastError().text();
            // A leftover table does not hinder the remaining steps, so only a lock stops the run
            // here.
            if (stopForLock(query.lastError(), error))
                return false;
        }
    }

    {
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(kComInterfaceSignalsStatement))) {
            qWarning() << "Error creating com_interface_signals table:" << query.lastError().text();
            if (error)
                *error = query.lastError().text();
            return false;
        }
    }

    // New files take this path as well, because the CREATE statement leaves these columns out. If
    // a lock stops the loop halfway, the next run finds the columns already added and continues
    // with the first missing one.
    for (const AddedColumn &column : kSignalProtocolColumns) {
        if (!addColumnIfNotExists(db, QStringLiteral("com_interface_signals"), QString::fromLatin1(column.name),
                                  QString::fromLatin1(column.type), &failure)
            && stopForLock(failure, error)) {
            return false;
        }
    }

    // Written last, so that a file marked current has been through every step above. An unchanged
    // mark is not written again: a start then writes nothing at all.
    if (version < currentVersion) {
        QSqlQuery mark(db);
        if (!mark.exec(QStringLiteral("PRAGMA user_version = %1").arg(currentVersion))) {
            qWarning() << "Error marking the database version:" << mark.lastError().text();
            if (stopForLock(mark.lastError(), error))
                return false;
        }
    }
    return true;
}

// True means that the column is there afterwards, whether found or added. The error is written
// only on failure and may be null. Table, column and type go into the SQL as text, since
// identifiers cannot be bound, so callers have to pass fixed names, as createTables does.
bool DatabaseSchema::addColumnIfNotExists(const QSqlDatabase &db, const QString &table, const QString &column,
                                          const QString &type, QSqlError *error)
{
    QSqlQuery tableInfo(db);
    // The result is not tested: if the columns cannot be read, the search finds nothing and the
    // ALTER below is tried, whose own error then reaches the caller.
    tableInfo.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    if (tableHasColumn(tableInfo, column))
        return true;
    tableInfo.finish();

    QSqlQuery alter(db);
    const bool added = alter.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, type));
    if (!added) {
        qWarning() << "addColumnIfNotExists: failed to add column" << column << "to" << table << ":"
                   << alter.lastError().text();
        if (error)
            *error = alter.lastError();
    }
    return added;
}

// True means that the column is absent afterwards, so a table that never had it succeeds without a
// write. False comes with the error of the statement that failed, which lets the caller tell a
// lock from a column that SQLite will not drop.
bool DatabaseSchema::dropColumnIfExists(const QSqlDatabase &db, const QString &table, const QString &column,
                                        QSqlError *error)
{
    QSqlQuery tableInfo(db);
    // A table whose columns cannot be read may still hold the column: not a column that is gone.
    if (!tableInfo.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        qWarning() << "dropColumnIfExists: failed to read the columns of" << table << ":"
                   << tableInfo.lastError().text();
        if (error)
            *error = tableInfo.lastError();
        return false;
    }
    if (!tableHasColumn(tableInfo, column))
        return true;
    tableInfo.finish();

    QSqlQuery alter(db);
    const bool dropped = alter.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, column));
    if (!dropped) {
        qWarning() << "dropColumnIfExists: failed to drop" << column << "from" << table << ":"
                   << alter.lastError().text();
        if (error)
            *error = alter.lastError();
    }
    return dropped;
}
