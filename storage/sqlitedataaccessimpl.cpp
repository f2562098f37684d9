#include "storage/sqlitedataaccessimpl.h"

#include "storage/databaseschema.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

QString SqliteDataAccessImpl::databasePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return folder + QStringLiteral("/tandemix_db.sqlite");
}

Enums::DbInitResult SqliteDataAccessImpl::initDatabase()
{
    const QString path = databasePath();
    const bool existed = QFile::exists(path);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(path);
    if (!db.open()) {
        m_setUpError = db.lastError().text();
        qWarning() << "Error: Failed to connect to database:" << m_setUpError;
        return Enums::DbInitResult::Failed;
    }

    QSqlQuery pragma(db);
    if (!pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"))) {
        qWarning() << "SqliteDataAccessImpl::initDatabase - failed to enable foreign keys:"
                   << pragma.lastError().text();
    }
    return existed ? Enums::DbInitResult::Exists : Enums::DbInitResult::Created;
}

bool SqliteDataAccessImpl::createTables()
{
    return DatabaseSchema::createTables(QSqlDatabase::database(), &m_setUpError);
}

bool SqliteDataAccessImpl::hasSessions()
{
    QSqlQuery query(QSqlDatabase::database());
    if (!query.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM sessions)"))) {
        qWarning() << "SqliteDataAccessImpl::hasSessions - Error executing query:" << query.lastError().text();
        return false;
    }
    return query.next() && query.value(0).toInt() != 0;
}

// --- Logging configuration ---

bool SqliteDataAccessImpl::saveLoggingConfig(int sessionId, const LoggingConfig &config)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen()) {
        qWarning() << "SqliteDataAccessImpl::saveLoggingConfig - Database is not open";
        return false;
    }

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
        const QJsonDocument document = QJsonDocument::fromJson(selectedSignals.toUtf8());
        const QJsonArray names = document.array();
        for (const QJsonValue &name : names) {
            if (name.isString())
                config.selectedSignals.append(name.toString());
        }
    }
    return config;
}

// --- External log folders ---

bool SqliteDataAccessImpl::registerExternalLogSession(const QString &folderPath)
{
    QSqlQuery query(QSqlDatabase::database());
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
    if (!query.exec(QStringLiteral("SELECT path FROM external_logging_sessions"))) {
        qWarning() << "SqliteDataAccessImpl::getExternalLogFolders - Error executing query:"
                   << query.lastError().text();
        return folders;
    }
    while (query.next())
        folders.append(query.value(0).toString());
    return folders;
}
