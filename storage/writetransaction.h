#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// The transactions in which the program changes the database.
namespace WriteTransaction {

/// Begins a transaction that holds the write lock from its start; the error when it could not be
/// taken. A plain BEGIN takes the lock only with the first write: a transaction that read before it
/// then meets another program's write lock with no wait at all (SQLite refuses it at once rather
/// than risk a deadlock), and the change would be refused as if the database had failed, instead of
/// waiting with the user's other changes until the database answers.
inline QSqlError begin(QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("BEGIN IMMEDIATE"));
    return query.lastError();
}

/// A COMMIT that fails (readers of another program keep it from taking the file) leaves its
/// transaction open with the locks it took, among them the one that keeps every new reader out: it
/// is rolled back, so that the database is free again for everyone.
inline bool commitOrRollBack(QSqlDatabase &db)
{
    if (db.commit())
        return true;
    db.rollback();
    return false;
}

} // namespace WriteTransaction
