/*
 * Opens the SQLite session database on Qt's default connection, has its tables set up, finds out
 * why it cannot be written, and stores recording configurations and external log folders.
 * initDatabase() comes first because it registers the connection that the other operations fetch
 * through QSqlDatabase::database(); createTables() follows it. The object itself holds just the
 * set-up error text, so the connection is the state the operations share. writeProblem() makes a
 * trial write, rolls it back and passes an error through describeFailure() to explainFailure(),
 * which picks the cause and the wording.
 */
#include "storage/sqlitedataaccessimpl.h"

#include "core/folderowner.h"
#include "storage/databaselockwatch.h"
#include "storage/databaseschema.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryFile>

QString SqliteDataAccessImpl::databasePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // SQLite creates a missing file but not a missing folder, so the folder has to be there before
    // the connection opens.
    QDir().mkpath(folder);
    FolderOwner::handOver(folder);
    return folder + QStringLiteral("/tandemix_db.sqlite");
}

Enums::DbInitResult SqliteDataAccessImpl::initDatabase()
{
    const QString path = databasePath();
    // Has to be read before open(), which creates a missing file and would make every start look
    // like Exists.
    const bool existed = QFile::exists(path);

    // Without a connection name this becomes Qt's default connection, the one
    // QSqlDatabase::database() returns in the other methods.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(path);
    if (!db.open()) {
        m_setUpError = db.lastError().text();
        qWarning() << "Error: Failed to connect to database:" << m_setUpError;
        return Enums::DbInitResult::Failed;
    }
    DatabaseLockWatch::instance()->attach(db);
    if (!existed)
        FolderOwner::handOver(path);

    // SQLite keeps this setting per connection, not in the file, so it has to be given after
    // opening. A failure is logged and does not change the result.
    QSqlQuery pragma(db);
    if (!pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"))) {
        qWarning() << "SqliteDataAccessImpl::initDatabase - failed to enable foreign keys:"
                   << pragma.lastError().text();
    }
    return existed ? Enums::DbInitResult::Exists : Enums::DbInitResult::Created;
}

bool SqliteDataAccessImpl::createTables()
{
    QSqlDatabase db = QSqlDatabase::database();
    if (DatabaseSchema::createTables(db, &m_setUpError))
        return true;
    // A later version's file is opened again read-only, so that no operation can write to it
    // afterwards (a closed default connection would be reopened by the next operation).
    if (DatabaseSchema::storedVersion(db) > DatabaseSchema::currentVersion) {
        db.close();
        // Connection options take effect when a connection opens, hence the close() before. The
        // semicolon separates the added option from those already set.
        db.setConnectOptions(db.connectOptions() + QStringLiteral(";QSQLITE_OPEN_READONLY"));
        // The reopened connection is attached again, as after the first open. The method returns
        // false whether or not this succeeds.
        if (db.open())
            DatabaseLockWatch::instance()->attach(db);
    }
    return false;
}

bool SqliteDataAccessImpl::hasSessions()
{
    QSqlQuery query(QSqlDatabase::database());
    // EXISTS yields exactly one row holding 0 or 1 and stops at the first session found, so the
    // cost does not grow with the table.
    if (!query.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM sessions)"))) {
        qWarning() << "SqliteDataAccessImpl::hasSessions - Error executing query:" << query.lastError().text();
        return false;
    }
    return query.next() && query.value(0).toInt() != 0;
}

int SqliteDataAccessImpl::storedSchemaVersion()
{
    return DatabaseSchema::storedVersion(QSqlDatabase::database());
}

void SqliteDataAccessImpl::setBusyTimeout(int milliseconds)
{
    DatabaseLockWatch::instance()->setWaitMs(milliseconds);
}

QString SqliteDataAccessImpl::describeFailure(const QSqlError &error, const QString &path, QString *brief)
{
    const WriteFailure failure = explainFailure(error, path);
    if (brief)
        *brief = failure.brief;
    return failure.reason;
}

// Tests the causes in a fixed order and returns the first that fits: file removed, read-only,
// held, disk full, cannot be opened, anything else.
WriteFailure SqliteDataAccessImpl::explainFailure(const QSqlError &error, const QString &path)
{
    using Cause = WriteFailure::Cause;
    // SQLite keeps writing to a removed file it still holds open only as far as it notices: name the
    // removal first, whatever the statement reported.
    const QFileInfo file(path);
    // This also serves writeProblem() when its trial write succeeded but the path is gone; error
    // then carries no failure at all.
    if (!file.exists())
        return {Cause::Other, QStringLiteral("The database file %1 was removed while Tandemix was running.").arg(path),
                QStringLiteral("the database file was removed")};
    // The driver reports SQLite's result code, possibly extended; its low byte is the primary code.
    enum { Busy = 5, Locked = 6, ReadOnly = 8, Full = 13, CantOpen = 14 };
    // For example, the extended code 261 (busy during recovery) is 256 + 5 and masks to 5, Busy. A
    // missing or non-numeric code becomes 0, which matches no case, so the message text checked
    // below decides.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    const QString text = error.databaseText();
    // A change needs a journal next to the file as well as the file: a folder that cannot be written
    // refuses it even when the file could be. Both are tried rather than judged by their permission
    // bits, which say nothing of what this process may do.
    const QString folder = file.absolutePath();
    // The temporary object lives only to the end of this statement and removes its file when
    // destroyed, so the check leaves nothing behind.
    const bool folderWritable =
            QTemporaryFile(QDir(folder).filePath(QStringLiteral(".tandemix-write-check-XXXXXX"))).open();
    const QString readOnly = QStringLiteral("the database is read-only");
    const WriteFailure readOnlyFolder{
            Cause::ReadOnly, QStringLiteral("The folder %1 holding the database %2 is read-only.").arg(folder, path),
            readOnly};
    const WriteFailure readOnlyFile{Cause::ReadOnly, QStringLiteral("The database file %1 is read-only.").arg(path),
                                    readOnly};
    // A read-only report may stem from the file or from its folder; the folder check above decides
    // which one the user is told about.
    if (code == ReadOnly || text.contains(QLatin1String("readonly"), Qt::CaseInsensitive))
        return folderWritable ? readOnlyFile : readOnlyFolder;
    if (code == Busy || code == Locked || text.contains(QLatin1String("locked"), Qt::CaseInsensitive))
        return {Cause::Held, QStringLiteral("The database %1 is locked by another program.").arg(path),
                QStringLiteral("the database is in use by another program")};
    if (code == Full || text.contains(QLatin1String("full"), Qt::CaseInsensitive))
        return {Cause::DiskFull, QStringLiteral("The disk holding the database %1 is full.").arg(path),
                QStringLiteral("the disk holding the database is full")};
    // This code does not say whether the file or its journal was refused, so the folder is tested
    // first and then the file.
    if (code == CantOpen) {
        if (!folderWritable)
            return readOnlyFolder;
        if (!QFile(path).open(QIODevice::ReadWrite))
            return readOnlyFile;
        return {Cause::Other, QStringLiteral("The database %1 cannot be opened for writing.").arg(path),
                QStringLiteral("the database cannot be opened for writing")};
    }
    return {Cause::Other,
            QStringLiteral("The database %1 cannot be written: %2").arg(path, text.isEmpty() ? error.text() : text),
            QStringLiteral("the database cannot be written")};
}

QString SqliteDataAccessImpl::writeProblem(QString *brief)
{
    // Cleared at the start so that text from an earlier call does not survive a good result.
    if (brief)
        brief->clear();
    QSqlDatabase db = QSqlDatabase::database();
    const QString path = db.databaseName();
    // database() has already tried to reopen a closed default connection, so arriving here means
    // that attempt failed too.
    if (!db.isOpen()) {
        if (brief)
            *brief = QStringLiteral("the database is not open");
        return QStringLiteral("The database %1 is not open.").arg(path);
    }

    // A write that needs the lock, the file and room for its journal, then taken back.
    const int usualWaitMs = DatabaseLockWatch::instance()->waitMs();
    // With no wait, a held database is reported at once. Every path from here reaches the call
    // below that puts the usual wait back.
    setBusyTimeout(0);
    QSqlQuery probe(db);
    QSqlError failure;
    // IMMEDIATE takes the write lock now, where a plain BEGIN would put it off until the first
    // write. SQLite refuses a nested BEGIN, so this must run outside a transaction.
    if (!probe.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        failure = probe.lastError();
    } else {
        const int version = DatabaseSchema::storedVersion(db);
        if (!probe.exec(QStringLiteral("PRAGMA user_version = %1").arg(qMax(version, 0))))
            failure = probe.lastError();
        // Runs after a failed write as well, since the transaction would otherwise stay open and
        // keep the lock. The error has already been copied into failure.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    }
    setBusyTimeout(usualWaitMs);
    // The file is checked too, because on some systems a removed file that is still open goes on
    // accepting writes.
    if (failure.type() == QSqlError::NoError && QFileInfo::exists(path))
        return QString();
    return describeFailure(failure, path, brief);
}

// --- Logging configuration ---

bool SqliteDataAccessImpl::saveLoggingConfig(int sessionId, const LoggingConfig &config)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen()) {
        qWarning() << "SqliteDataAccessImpl::saveLoggingConfig - Database is not open";
        return false;
    }

    // Stored as a JSON array text: the names A and B become ["A","B"], and no names become [].
    // loadLoggingConfig() reads the same form.
    const QString selectedSignals = QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(config.selectedSignals)).toJson(QJsonDocument::Compact));

    QSqlQuery check(db);
    check.prepare(QStringLiteral("SELECT session_id FROM session_logging_config WHERE session_id = ?"));
    check.addBindValue(sessionId);
    if (!check.exec()) {
        qWarning() << "SqliteDataAccessImpl::saveLoggingConfig - Error checking for existing config:"
                   << check.lastError().text();
        return false;
    }
    const bool exists = check.next();
    // Ends the SELECT so that it is no longer active on the connection when the write runs.
    check.finish();

    QSqlQuery save(db);
    if (exists) {
        save.prepare(QStringLiteral("UPDATE session_logging_config SET enabled = ?, file_path = ?, "
                                    "selected_signals = ? WHERE session_id = ?"));
        save.addBindValue(config.enabled ? 1 : 0);
        save.addBindValue(config.filePath);
        save.addBindValue(selectedSignals);
        save.addBindValue(sessionId);
    } else {
        // Values are bound by position, so their order must follow the placeholders: the session
        // id comes first here but last in the UPDATE.
        save.prepare(QStringLiteral("INSERT INTO session_logging_config (session_id, enabled, file_path, "
                                    "selected_signals) VALUES (?, ?, ?, ?)"));
        save.addBindValue(sessionId);
        save.addBindValue(config.enabled ? 1 : 0);
        save.addBindValue(config.filePath);
        save.addBindValue(selectedSignals);
    }
    if (!save.exec()) {
        qWarning() << "SqliteDataAccessImpl::saveLoggingConfig - Error saving config:" << save.lastError().text();
        return false;
    }
    return true;
}

LoggingConfig SqliteDataAccessImpl::loadLoggingConfig(int sessionId)
{
    LoggingConfig config;
    QSqlQuery query(QSqlDatabase::database());
    // Columns are read by name below, so their order in the table does not matter.
    query.prepare(QStringLiteral("SELECT * FROM session_logging_config WHERE session_id = ?"));
    query.addBindValue(sessionId);
    if (!query.exec()) {
        qWarning() << "SqliteDataAccessImpl::loadLoggingConfig - Error loading config:" << query.lastError().text();
        return config;
    }
    if (!query.next())
        return config;

    // Recording is never switched on by loading a session: the user starts it.
    config.enabled = false;
    config.filePath = query.value(QStringLiteral("file_path")).toString();
    const QString selectedSignals = query.value(QStringLiteral("selected_signals")).toString();
    if (!selectedSignals.isEmpty()) {
        // Text that is not valid JSON, or not an array, gives an empty array and so no signals.
        // Entries that are not strings are skipped: ["A",5] yields only A.
        const QJsonDocument document = QJsonDocument::fromJson(selectedSignals.toUtf8());
        const QJsonArray names = document.array();
        for (const QJsonValue &name : names) {
            if (name.isString())
                config.selectedSignals.append(name.toString());
        }
    }
    return config;
}

QStringList SqliteDataAccessImpl::getSessionLogRoots()
{
    QStringList roots;
    QSqlQuery query(QSqlDatabase::database());
    // DISTINCT compares the exact text, so /logs and /logs/ come back as two roots.
    if (!query.exec(QStringLiteral("SELECT DISTINCT file_path FROM session_logging_config "
                                   "WHERE file_path IS NOT NULL AND file_path <> ''"))) {
        qWarning() << "SqliteDataAccessImpl::getSessionLogRoots - Error executing query:" << query.lastError().text();
        return roots;
    }
    while (query.next())
        roots.append(query.value(0).toString());
    return roots;
}

// --- External log folders ---

bool SqliteDataAccessImpl::registerExternalLogSession(const QString &folderPath)
{
    QSqlQuery query(QSqlDatabase::database());
    // A folder that is already registered inserts nothing and still returns true. The clause
    // relies on a unique constraint on path.
    query.prepare(QStringLiteral("INSERT INTO external_logging_sessions (path) VALUES (:path)"
                                 "ON CONFLICT(path) DO NOTHING"));
    query.bindValue(QStringLiteral(":path"), folderPath);
    if (!query.exec()) {
        qWarning() << "SqliteDataAccessImpl::registerExternalLogSession - Error adding folder:"
                   << query.lastError().text();
        return false;
    }
    return true;
}

bool SqliteDataAccessImpl::unregisterExternalLogSession(const QString &folderPath)
{
    QSqlQuery query(QSqlDatabase::database());
    // Matches the exact stored text. A folder that was never registered deletes no row and still
    // returns true.
    query.prepare(QStringLiteral("DELETE FROM external_logging_sessions WHERE path = :path"));
    query.bindValue(QStringLiteral(":path"), folderPath);
    if (!query.exec()) {
        qWarning() << "SqliteDataAccessImpl::unregisterExternalLogSession - Error removing folder:"
                   << query.lastError().text();
        return false;
    }
    return true;
}

QStringList SqliteDataAccessImpl::getExternalLogFolders()
{
    QStringList folders;
    QSqlQuery query(QSqlDatabase::database());
    // No order is requested, so callers must not rely on one. A failed query returns an empty
    // list, just as when no folder is registered.
    if (!query.exec(QStringLiteral("SELECT path FROM external_logging_sessions"))) {
        qWarning() << "SqliteDataAccessImpl::getExternalLogFolders - Error executing query:"
                   << query.lastError().text();
        return folders;
    }
    while (query.next())
        folders.append(query.value(0).toString());
    return folders;
}
