#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Another program holding the session database, as a backup tool or a second instance would: a
// second connection of its own in an exclusive transaction.
namespace DatabaseHolder {

inline const QString connectionName = QStringLiteral("holder");

// False when the lock could not be taken.
inline bool hold(const QString &databasePath)
{
    QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    holder.setDatabaseName(databasePath);
    return holder.open() && QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE"));
}

// Lets the database go again; false when it was not held.
inline bool release()
{
    if (!QSqlDatabase::contains(connectionName))
        return false;
    bool released = false;
    {
        QSqlDatabase holder = QSqlDatabase::database(connectionName, false);
        released = QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
        holder.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return released;
}

} // namespace DatabaseHolder
