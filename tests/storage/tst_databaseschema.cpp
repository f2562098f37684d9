/*
 * Builds, migrates and blocks SQLite files in a temporary folder and checks what
 * DatabaseSchema::createTables leaves in them. Each test opens its own file through one shared
 * named connection, brings it to a starting layout, runs the procedure and inspects the result,
 * either by queries on that connection or through the separate sqlite3 program. The cases cover an
 * empty file, a finished one, an older layout with rows, a read-only file, a newer layout and a
 * file that another connection is reading. The connection name is reused, so cleanup() has to
 * release it before the next openDatabase().
 */
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include "storage/databaseschema.h"
#include "tests/support/databaseholder.h"

// The schema and its migrations, checked on real database files through the sqlite3 shell.
class DatabaseSchemaTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around every test function, and around every row of a
    // data-driven one.
    void init();
    void cleanup();

    void freshDatabaseHasTheExactSchema();
    void secondRunChangesNothingAndWarnsNothing();
    void olderLayoutIsMigratedWithRowsIntact();
    void cascadesFollowTheForeignKeys();
    void failedStatementStopsTheMigration();
    void newerLayoutIsLeftUntouched();
    void aStepThatMeetsReadersStopsTheMigrationAndLeavesNoLock_data();
    void aStepThatMeetsReadersStopsTheMigrationAndLeavesNoLock();

private:
    // Registers the connection under the fixed name and opens it. It does not report a failed open
    // itself; the state can be read from the returned handle.
    QSqlDatabase openDatabase(const QString &fileName);
    QStringList columnsOf(const QString &table);
    QVariant scalar(const QString &sql);

    // One folder serves the whole run and is deleted with the test object. Files therefore outlive
    // the test that made them, which is why tests use different file names.
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

namespace {

const char kConnection[] = "schema-test";

// The tables whose columns are compared between a new and a migrated database. A table added to
// the schema has to be added here too, or its migration goes unchecked.
const QStringList kTables = {
    "sessions", "com_interfaces", "signals", "session_logging_config", "logging_sessions",
    "external_logging_sessions", "logging_session_events", "dashboards", "dashboard_widgets",
    "widget_signal_bindings", "com_interface_signals",
};

// Runs the sqlite3 program on the file and returns what it prints. Being another process, it sees
// what was committed to the file, not the state of the test's connection. The program must be on
// the search path.
QString sqliteShell(const QString &file, const QString &command)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {file, command});
    // waitForFinished() is also false when the program could not be started or took longer than 30
    // seconds. The marker text then takes the place of the output, so a comparison with the
    // expected schema shows the reason.
    if (!sqlite.waitForFinished(30000) || sqlite.exitCode() != 0)
        return QStringLiteral("<sqlite3 failed: %1>").arg(QString::fromLocal8Bit(sqlite.readAllStandardError()));
    return QString::fromUtf8(sqlite.readAllStandardOutput());
}

QString expectedSchema()
{
    // The macro has to be a string literal, since it is joined to the path at compile time. The
    // reference is thus read from the source tree, whatever the working directory is.
    QFile file(QStringLiteral(TANDEMIX_SOURCE_DIR "/tests/storage/data/fresh-schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The layout written by the previous release: no dashboard configuration, panes, active dashboard
// or signal protocol columns; a logger type on recordings and on the logging configuration; and a
// table of recording files.
const char *const kOlderLayout[] = {
    "CREATE TABLE sessions (id INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT NOT NULL,"
    "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)",
    "CREATE TABLE com_interfaces (id INTEGER PRIMARY KEY AUTOINCREMENT,session_id INTEGER,"
    "plugin_type TEXT NOT NULL,instance_name TEXT NOT NULL,configuration JSON,UNIQUE(session_id, instance_name),"
    "FOREIGN KEY (session_id) REFERENCES sessions(id))",
    "CREATE TABLE signals (id INTEGER PRIMARY KEY AUTOINCREMENT,interface_id INTEGER,"
    "name TEXT NOT NULL,properties JSON,FOREIGN KEY (interface_id) REFERENCES com_interfaces(id))",
    "CREATE TABLE session_logging_config (session_id INTEGER PRIMARY KEY,enabled INTEGER NOT NULL DEFAULT 0,"
    "logger_type TEXT,file_path TEXT,selected_signals TEXT,"
    "FOREIGN KEY (session_id) REFERENCES sessions(id) ON DELETE CASCADE)",
    "CREATE TABLE logging_sessions (session_id TEXT PRIMARY KEY,parent_session_id INTEGER NOT NULL,"
    "name TEXT NOT NULL,start_time INTEGER NOT NULL,end_time INTEGER,status TEXT NOT NULL,"
    "measurement TEXT NOT NULL,logger_type TEXT,logging_config_json TEXT NOT NULL,tags_json TEXT,notes TEXT,"
    "FOREIGN KEY (parent_session_id) REFERENCES sessions(id))",
    "CREATE INDEX idx_logging_sessions_parent ON logging_sessions(parent_session_id)",
    "CREATE TABLE logging_session_files (id INTEGER PRIMARY KEY AUTOINCREMENT,logging_session_id TEXT NOT NULL,"
    "file_path TEXT NOT NULL,FOREIGN KEY (logging_session_id) REFERENCES logging_sessions(session_id) ON DELETE CASCADE)",
    "CREATE TABLE logging_session_events (id INTEGER PRIMARY KEY AUTOINCREMENT,logging_session_id TEXT NOT NULL,"
    "event_time INTEGER NOT NULL,event_type TEXT NOT NULL,details TEXT,"
    "FOREIGN KEY (logging_session_id) REFERENCES logging_sessions(session_id) ON DELETE CASCADE)",
    "CREATE TABLE dashboards (id INTEGER PRIMARY KEY AUTOINCREMENT,session_id INTEGER NOT NULL,name TEXT NOT NULL,"
    "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,FOREIGN KEY (session_id) REFERENCES sessions(id) ON DELETE CASCADE)",
    "CREATE TABLE dashboard_widgets (id INTEGER PRIMARY KEY AUTOINCREMENT,dashboard_id INTEGER NOT NULL,"
    "widget_type TEXT NOT NULL,col INTEGER NOT NULL,row INTEGER NOT NULL,col_span INTEGER NOT NULL DEFAULT 1,"
    "row_span INTEGER NOT NULL DEFAULT 1,label TEXT,sort_order INTEGER DEFAULT 0,"
    "FOREIGN KEY (dashboard_id) REFERENCES dashboards(id) ON DELETE CASCADE)",
    "CREATE TABLE widget_signal_bindings (id INTEGER PRIMARY KEY AUTOINCREMENT,widget_id INTEGER NOT NULL,"
    "interface_name TEXT NOT NULL,signal_name TEXT NOT NULL,sort_order INTEGER DEFAULT 0,"
    "FOREIGN KEY (widget_id) REFERENCES dashboard_widgets(id) ON DELETE CASCADE)",
    "CREATE TABLE com_interface_signals (id INTEGER PRIMARY KEY AUTOINCREMENT,session_id INTEGER NOT NULL,"
    "instance_name TEXT NOT NULL,name TEXT NOT NULL,description TEXT,unit TEXT,"
    "data_type TEXT NOT NULL DEFAULT 'float64',min_value REAL NOT NULL DEFAULT 0,"
    "max_value REAL NOT NULL DEFAULT 100,sort_order INTEGER NOT NULL DEFAULT 0,UNIQUE(session_id, instance_name, name))",

    "INSERT INTO sessions (id, name, created_at) VALUES (7, 'Bench', '2023-05-06 07:08:09')",
    "INSERT INTO com_interfaces (id, session_id, plugin_type, instance_name, configuration)"
    " VALUES (3, 7, 'Serial', 'Port A', '{\"baud\": 9600}')",
    "INSERT INTO session_logging_config VALUES (7, 1, 'csv', '/data/logs', '[\"rpm\"]')",
    "INSERT INTO logging_sessions VALUES ('run-1', 7, 'Morning', 1683356889, 1683357000, 'Completed', 'm1', 'csv',"
    " '{\"enabled\":true}', '{\"rig\":\"A\"}', 'fine')",
    "INSERT INTO logging_session_files (logging_session_id, file_path) VALUES ('run-1', '/data/logs/a.csv')",
    "INSERT INTO logging_session_events (logging_session_id, event_time, event_type, details)"
    " VALUES ('run-1', 1683356889, 'Started', NULL)",
    "INSERT INTO dashboards (id, session_id, name) VALUES (2, 7, 'Main')",
    "INSERT INTO dashboard_widgets (id, dashboard_id, widget_type, col, row, label) VALUES (5, 2, 'gauge', 1, 2, 'RPM')",
    "INSERT INTO widget_signal_bindings (widget_id, interface_name, signal_name, sort_order)"
    " VALUES (5, 'Port A', 'rpm', 3)",
    "INSERT INTO com_interface_signals (session_id, instance_name, name, description, unit, data_type,"
    " min_value, max_value, sort_order) VALUES (7, 'Port A', 'rpm', 'Speed', '1/min', 'uint16', 0, 8000, 0)",
};

} // namespace

// The returned handle and the one Qt keeps under the name share the same connection, so assigning
// the result to m_db makes it usable by scalar() and columnsOf().
QSqlDatabase DatabaseSchemaTest::openDatabase(const QString &fileName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnection));
    db.setDatabaseName(m_dir.filePath(fileName));
    if (db.open())
        QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    return db;
}

// Reads the column names in table order. The order counts when the lists are compared: a column
// that a migration appends at the end must also stand at the end in a newly created table. An
// unknown table gives an empty list.
QStringList DatabaseSchemaTest::columnsOf(const QString &table)
{
    QStringList columns;
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (query.next())
        columns << query.value(QStringLiteral("name")).toString();
    return columns;
}

// Returns the first column of the first row. On failure or an empty result it returns a text with
// the SQL error instead, which then appears in the output of a failed string comparison.
QVariant DatabaseSchemaTest::scalar(const QString &sql)
{
    QSqlQuery query(m_db);
    if (!query.exec(sql) || !query.next())
        return QStringLiteral("<no value: %1>").arg(query.lastError().text());
    return query.value(0);
}

void DatabaseSchemaTest::init()
{
    QVERIFY(m_dir.isValid());
}

// The order matters: Qt warns that a connection is still in use if removeDatabase() is called
// while a QSqlDatabase handle refers to it. Assigning an empty handle to m_db drops that reference
// first. Tests may also call this midway to move on to another file.
void DatabaseSchemaTest::cleanup()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(kConnection));
}

void DatabaseSchemaTest::freshDatabaseHasTheExactSchema()
{
    m_db = openDatabase(QStringLiteral("fresh.sqlite"));
    QVERIFY(m_db.isOpen());
    QVERIFY(DatabaseSchema::createTables(m_db));

    const QString schema = sqliteShell(m_db.databaseName(), QStringLiteral(".schema"));
    // Compares the full SQL text, so a changed default, constraint or index shows up as well as a
    // changed column. An intended schema change needs the reference file updated too. Trimming
    // ignores line breaks at either end.
    QCOMPARE(schema.trimmed(), expectedSchema().trimmed());

    // Written out in full so that a changed column order is noticed here. The first ten columns,
    // up to sort_order, are those of the older layout below; the other fourteen have to be added
    // to such files.
    QCOMPARE(columnsOf("com_interface_signals"),
             QStringList({"id", "session_id", "instance_name", "name", "description", "unit", "data_type",
                          "min_value", "max_value", "sort_order", "byte_offset", "db_number", "bit_number",
                          "message_id", "start_bit", "sig_length", "byte_order", "factor", "sig_offset", "topic",
                          "json_path", "char_uuid", "sim_behavior", "update_rate_ms"}));
    QCOMPARE(columnsOf("sessions"), QStringList({"id", "name", "created_at", "active_dashboard_id"}));
    // user_version is an integer that SQLite stores in the file header and leaves to the
    // application to use; here it carries the layout number.
    QCOMPARE(scalar("PRAGMA user_version").toInt(), DatabaseSchema::currentVersion);
}

void DatabaseSchemaTest::secondRunChangesNothingAndWarnsNothing()
{
    m_db = openDatabase(QStringLiteral("twice.sqlite"));
    QVERIFY(DatabaseSchema::createTables(m_db));
    const QString before = sqliteShell(m_db.databaseName(), QStringLiteral(".schema"));

    // Set after the first run, so only warnings from the second one fail the test. An attempt to
    // add a column that is already there would be caught if it logged its error.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QVERIFY(DatabaseSchema::createTables(m_db));
    QCOMPARE(sqliteShell(m_db.databaseName(), QStringLiteral(".schema")), before);
}

void DatabaseSchemaTest::olderLayoutIsMigratedWithRowsIntact()
{
    // The reference: the columns of every table in a database made by this version.
    m_db = openDatabase(QStringLiteral("reference.sqlite"));
    QVERIFY(DatabaseSchema::createTables(m_db));
    QHash<QString, QStringList> currentColumns;
    for (const QString &table : kTables)
        currentColumns.insert(table, columnsOf(table));
    // Both files use the same connection name, so the reference database has to be released before
    // the older one is opened. Its column lists stay behind in currentColumns.
    cleanup();

    m_db = openDatabase(QStringLiteral("older.sqlite"));
    // Statements run one at a time and in order: tables come before the rows that fill them, and
    // parent rows before the rows that refer to them, because foreign keys are enforced on this
    // connection.
    for (const char *statement : kOlderLayout) {
        QSqlQuery query(m_db);
        QVERIFY2(query.exec(QString::fromLatin1(statement)), qPrintable(query.lastError().text()));
    }

    QCOMPARE(DatabaseSchema::storedVersion(m_db), 0); // files of earlier versions carry no mark
    QVERIFY(DatabaseSchema::createTables(m_db));
    QCOMPARE(DatabaseSchema::storedVersion(m_db), DatabaseSchema::currentVersion);

    // This covers added columns, the dropped logger_type columns and external_logging_sessions,
    // which the older layout lacks altogether and the migration has to create.
    for (const QString &table : kTables)
        QCOMPARE(columnsOf(table), currentColumns.value(table));
    QCOMPARE(scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'logging_session_files'").toInt(), 0);
    // The older layout has one index with this prefix, idx_logging_sessions_parent, so two more
    // must have been added.
    QCOMPARE(scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'").toInt(), 3);

    // Every row survived with its values; added columns hold their defaults.
    QCOMPARE(scalar("SELECT name || '|' || created_at || '|' || IFNULL(active_dashboard_id, 'null') FROM sessions"
                    " WHERE id = 7").toString(),
             QStringLiteral("Bench|2023-05-06 07:08:09|null"));
    QCOMPARE(scalar("SELECT configuration FROM com_interfaces WHERE id = 3").toString(),
             QStringLiteral("{\"baud\": 9600}"));
    QCOMPARE(scalar("SELECT enabled || '|' || file_path || '|' || selected_signals FROM session_logging_config"
                    " WHERE session_id = 7").toString(),
             QStringLiteral("1|/data/logs|[\"rpm\"]"));
    QCOMPARE(scalar("SELECT name || '|' || start_time || '|' || end_time || '|' || status || '|' || measurement"
                    " || '|' || logging_config_json || '|' || tags_json || '|' || notes FROM logging_sessions").toString(),
             QStringLiteral("Morning|1683356889|1683357000|Completed|m1|{\"enabled\":true}|{\"rig\":\"A\"}|fine"));
    // Events are deleted along with their recording. If the migration dropped and rebuilt
    // logging_sessions while foreign keys were on, SQLite would first delete its rows and this
    // count would fall to 0.
    QCOMPARE(scalar("SELECT COUNT(*) FROM logging_session_events WHERE logging_session_id = 'run-1'").toInt(), 1);
    QCOMPARE(scalar("SELECT name FROM dashboards WHERE id = 2").toString(), QStringLiteral("Main"));
    QCOMPARE(scalar("SELECT widget_type || '|' || col || '|' || row || '|' || label || '|' || IFNULL(config, 'null')"
                    " FROM dashboard_widgets WHERE id = 5").toString(),
             QStringLiteral("gauge|1|2|RPM|null"));
    // The row was inserted with sort order 3 and no pane, so the last 0 is the default of the
    // added pane_index column.
    QCOMPARE(scalar("SELECT signal_name || '|' || sort_order || '|' || pane_index FROM widget_signal_bindings")
                 .toString(),
             QStringLiteral("rpm|3|0"));
    // max_value is a REAL column, so the inserted 8000 reads back as 8000.0. The two protocol
    // columns picked here did not exist before and have to be NULL for an old row.
    QCOMPARE(scalar("SELECT name || '|' || unit || '|' || data_type || '|' || max_value || '|' ||"
                    " IFNULL(byte_offset, 'null') || '|' || IFNULL(update_rate_ms, 'null') FROM com_interface_signals")
                 .toString(),
             QStringLiteral("rpm|1/min|uint16|8000.0|null|null"));

    // And the next start finds nothing left to do.
    const QString migrated = sqliteShell(m_db.databaseName(), QStringLiteral(".schema"));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QVERIFY(DatabaseSchema::createTables(m_db));
    QCOMPARE(sqliteShell(m_db.databaseName(), QStringLiteral(".schema")), migrated);
}

void DatabaseSchemaTest::cascadesFollowTheForeignKeys()
{
    m_db = openDatabase(QStringLiteral("cascade.sqlite"));
    QVERIFY(DatabaseSchema::createTables(m_db));
    // Parents come first, since each row refers to one above it. The logging_sessions row names no
    // columns, so its ten values must match the table's columns in number and order; adding a
    // column there breaks this statement.
    const char *const rows[] = {
        "INSERT INTO sessions (id, name) VALUES (1, 'S')",
        "INSERT INTO session_logging_config (session_id, enabled) VALUES (1, 0)",
        "INSERT INTO dashboards (id, session_id, name) VALUES (1, 1, 'D')",
        "INSERT INTO dashboard_widgets (id, dashboard_id, widget_type, col, row) VALUES (1, 1, 'gauge', 0, 0)",
        "INSERT INTO widget_signal_bindings (widget_id, interface_name, signal_name) VALUES (1, 'I', 's')",
        "INSERT INTO logging_sessions VALUES ('r', 1, 'n', 0, NULL, 'Active', 'm', '{}', '{}', NULL)",
        "INSERT INTO logging_session_events (logging_session_id, event_time, event_type) VALUES ('r', 0, 'Started')",
    };
    for (const char *row : rows) {
        QSqlQuery query(m_db);
        QVERIFY2(query.exec(QString::fromLatin1(row)), qPrintable(query.lastError().text()));
    }

    // A run keeps its session: the reference has no delete action.
    QSqlQuery deleteSession(m_db);
    // SQLite undoes the whole statement when a reference blocks it, so the dashboards and the
    // logging configuration are still there for the checks that follow.
    QVERIFY(!deleteSession.exec(QStringLiteral("DELETE FROM sessions WHERE id = 1")));

    QVERIFY(QSqlQuery(m_db).exec(QStringLiteral("DELETE FROM logging_sessions WHERE session_id = 'r'")));
    QCOMPARE(scalar("SELECT COUNT(*) FROM logging_session_events").toInt(), 0);

    // With the run gone, nothing blocks the delete. It reaches the bindings in three steps:
    // session to dashboard, dashboard to widget, widget to binding.
    QVERIFY(QSqlQuery(m_db).exec(QStringLiteral("DELETE FROM sessions WHERE id = 1")));
    for (const char *table : {"session_logging_config", "dashboards", "dashboard_widgets", "widget_signal_bindings"})
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(), 0);
}

void DatabaseSchemaTest::failedStatementStopsTheMigration()
{
    {
        // A read-only open does not create a missing file, so an empty one is made first; SQLite
        // accepts a file of zero length as an empty database. The block closes it before the
        // database is opened.
        QFile empty(m_dir.filePath(QStringLiteral("readonly.sqlite")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    // openDatabase() is not used here, because the read-only option has to be set between
    // registering the connection and opening it.
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnection));
    m_db.setDatabaseName(m_dir.filePath(QStringLiteral("readonly.sqlite")));
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    QVERIFY(m_db.open());

    // The expected warning names the sessions table, so the first failure has to be reported
    // there. The test also fails if this message does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error creating sessions table: \"")));
    QVERIFY(!DatabaseSchema::createTables(m_db));
    QCOMPARE(scalar("SELECT COUNT(*) FROM sqlite_master").toInt(), 0);
}

// A file that a later version made, with a table this version does not know and one it would add
// columns to: nothing may be written, not even the missing tables.
void DatabaseSchemaTest::newerLayoutIsLeftUntouched()
{
    const QString path = m_dir.filePath(QStringLiteral("newer.sqlite"));
    m_db = openDatabase(QStringLiteral("newer.sqlite"));
    // The number 7 has to stay above DatabaseSchema::currentVersion. Once the current layout
    // reaches it, this file no longer counts as newer and the mark here and in the message below
    // must be raised.
    for (const char *statement : {"CREATE TABLE future_things (id INTEGER PRIMARY KEY, what TEXT)",
                                  "CREATE TABLE widget_signal_bindings (id INTEGER PRIMARY KEY, widget_id INTEGER)",
                                  "PRAGMA user_version = 7"}) {
        QSqlQuery query(m_db);
        QVERIFY2(query.exec(QString::fromLatin1(statement)), qPrintable(query.lastError().text()));
    }
    // The connection is closed around both reads of the file, so that the bytes compared are those
    // of a database at rest.
    m_db.close();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    QVERIFY(m_db.open());

    QString error;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^DatabaseSchema::createTables - the database "
                                                                         "was written by a newer version")));
    QVERIFY(!DatabaseSchema::createTables(m_db, &error));
    // The warning is matched by its beginning only, while the text handed back through the pointer
    // is compared in full, including both layout numbers.
    QCOMPARE(error, QStringLiteral("the database was written by a newer version of Tandemix (layout 7; this version "
                                   "knows layouts up to %1) and is left as it is")
                            .arg(DatabaseSchema::currentVersion));
    m_db.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Comparing bytes is stricter than comparing schemas: a write that left the tables alike but
    // touched the file header would still be found.
    QCOMPARE(file.readAll(), before);
}

void DatabaseSchemaTest::aStepThatMeetsReadersStopsTheMigrationAndLeavesNoLock_data()
{
    // What a file, current and marked so but for these statements, has left to do. Every row leaves
    // exactly one step to do, so that this step alone meets the reader: one that went on past the
    // lock would let the procedure end as if done.
    QTest::addColumn<QStringList>("leftBehind");
    // An empty list means that the tables are not created beforehand, so the procedure meets the
    // reader with everything still to do.
    QTest::addRow("empty file") << QStringList{};
    // Dropping a column leaves user_version at the current number. To notice the missing column,
    // the procedure must look at the tables themselves and not stop at a matching mark. The same
    // holds for the other rows that change a table.
    QTest::addRow("pane column missing") << QStringList{"ALTER TABLE widget_signal_bindings DROP COLUMN pane_index"};
    QTest::addRow("widget configuration column missing")
        << QStringList{"ALTER TABLE dashboard_widgets DROP COLUMN config"};
    QTest::addRow("active dashboard column missing")
        << QStringList{"ALTER TABLE sessions DROP COLUMN active_dashboard_id"};
    QTest::addRow("logger type on recordings")
        << QStringList{"ALTER TABLE logging_sessions ADD COLUMN logger_type TEXT"};
    QTest::addRow("logger type on the logging configuration")
        << QStringList{"ALTER TABLE session_logging_config ADD COLUMN logger_type TEXT"};
    QTest::addRow("table of recording files left")
        << QStringList{"CREATE TABLE logging_session_files (id INTEGER PRIMARY KEY AUTOINCREMENT)"};
    QTest::addRow("signal table missing") << QStringList{"DROP TABLE com_interface_signals"};
    QTest::addRow("signal column missing")
        << QStringList{"ALTER TABLE com_interface_signals DROP COLUMN update_rate_ms"};
    // All tables and columns are in place here, so writing the mark is the one change left, and
    // its failure has to be reported like any other.
    QTest::addRow("only the version mark missing") << QStringList{"PRAGMA user_version = 0"};
}

// Another program reads the file while the program makes or migrates its schema: every step that
// cannot commit stops the procedure unfinished and unmarked (the start runs it again), and nothing
// keeps a lock once the reader is done.
void DatabaseSchemaTest::aStepThatMeetsReadersStopsTheMigrationAndLeavesNoLock()
{
    QFETCH(QStringList, leftBehind);
    const QString path = m_dir.filePath(QStringLiteral("read.sqlite"));
    // All rows use the same file name in the shared folder, so the file left by the previous row
    // has to go first.
    QFile::remove(path);
    m_db = openDatabase(QStringLiteral("read.sqlite"));
    QVERIFY(m_db.open());
    if (!leftBehind.isEmpty()) {
        QVERIFY(DatabaseSchema::createTables(m_db));
        for (const QString &statement : leftBehind) {
            QSqlQuery query(m_db);
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
        }
    }
    // The program's connection gives up at once rather than after Qt's default wait.
    m_db.close();
    // Connect options take effect when a connection is opened, hence the close before and the open
    // after this line.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    QVERIFY(m_db.open());

    {
        // The reader lives in its own block so that it is gone before the lock check below;
        // otherwise its own lock would make that check fail.
        DatabaseReader reader(path);
        QVERIFY(reader.isReading());
        QString error;
        QVERIFY(!DatabaseSchema::createTables(m_db, &error));
        // Checking the text makes sure that the lock was the cause. A false result for some other
        // reason, such as a faulty statement, does not pass.
        QVERIFY2(error.contains(QLatin1String("locked")), qPrintable(error));
    }

    const QString third = QStringLiteral("third");
    // Declared outside the block that holds the connection, so the name is removed after the
    // handle is destroyed, also when a check inside returns early.
    const auto removeThird = qScopeGuard([&third] { QSqlDatabase::removeDatabase(third); });
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), third);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(db.open());
        QSqlQuery write(db);
        // An exclusive transaction can start only when no other connection holds a lock, not even
        // for reading. m_db is still open at this point, so success shows that the stopped
        // procedure left neither a transaction nor an unfinished query behind.
        QVERIFY2(write.exec(QStringLiteral("BEGIN EXCLUSIVE")), qPrintable(write.lastError().text()));
        // Gives the lock back at once, since the next createTables() has to write to the same
        // file.
        QVERIFY(write.exec(QStringLiteral("ROLLBACK")));
        db.close();
    }

    // Run again once the database answers, the procedure gets to its end, and leaves nothing to do:
    // a reader no longer stops it.
    QVERIFY(DatabaseSchema::createTables(m_db));
    QCOMPARE(DatabaseSchema::storedVersion(m_db), DatabaseSchema::currentVersion);
    DatabaseReader reader(path);
    QVERIFY(reader.isReading());
    // The busy timeout is still 0, so an attempt to commit a change would fail at once against
    // this reader. Success means that a finished schema is checked by reading alone.
    QVERIFY(DatabaseSchema::createTables(m_db));
}

// Provides a main() with a QCoreApplication, so the tests need no display. The .moc file is
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DatabaseSchemaTest)
#include "tst_databaseschema.moc"
