#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "storage/sqlitedataaccess.h"
#include "storage/sqlitedataaccessimpl.h"

// Gives each test function a new database file in the test's throw-away application-data folder,
// opened the way the program opens it.
class DatabaseFixture
{
public:
    static void setApplicationNames()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
        QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
    }

    // Closes the program's connection and deletes the file, so the next open starts from nothing.
    static void removeDatabase()
    {
        closeConnection();
        QFile::remove(SqliteDataAccessImpl::databasePath());
    }

    static void closeConnection()
    {
        if (QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection))) {
            QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
            QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
        }
    }

    // A new, empty database with the current schema; false when it could not be made.
    static bool openFreshDatabase(SqliteDataAccess &dataAccess)
    {
        removeDatabase();
        return dataAccess.initDatabase() == Enums::DbInitResult::Created && dataAccess.createTables();
    }

    // The first column of the first row, or an invalid variant.
    static QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(QSqlDatabase::database());
        query.prepare(sql);
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec() || !query.next())
            return QVariant();
        return query.value(0);
    }

    static bool exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(QSqlDatabase::database());
        query.prepare(sql);
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec()) {
            qWarning("DatabaseFixture::exec - %s", qPrintable(query.lastError().text()));
            return false;
        }
        return true;
    }
};
