#pragma once

#include <QString>

class QSqlDatabase;

// Creates the session database's tables and brings a file written by an earlier version to the
// current layout. Every step is safe to repeat, so the whole procedure runs on every start.
class DatabaseSchema
{
public:
    // Creates every table and index that is missing, adds missing columns and drops retired ones.
    // Returns false when a table, an index or the active-dashboard column could not be created;
    // failed column additions and removals are warned about and do not stop the migration. On
    // failure, error (when given) receives the database's reason.
    static bool createTables(const QSqlDatabase &db, QString *error = nullptr);

    // Adds the column unless the table has one of that exact name. Returns true when the column
    // exists afterwards. Table, column and type are fixed texts of this file, never outside input.
    static bool addColumnIfNotExists(const QSqlDatabase &db, const QString &table, const QString &column,
                                     const QString &type);

    // Drops the column when the table has one of that exact name. Returns true when it is gone.
    static bool dropColumnIfExists(const QSqlDatabase &db, const QString &table, const QString &column);
};
