#pragma once

#include <QString>

class QSqlDatabase;
class QSqlError;

// Creates the session database's tables and brings a file written by an earlier version to the
// current layout. Every step is safe to repeat, so the whole procedure runs on every start. The
// layout's version is kept in the file's "PRAGMA user_version"; a file marked by a later version is
// never written.
class DatabaseSchema
{
public:
    // The layout version this program writes. A file without a mark (0) predates the mark and is
    // migrated like any older layout.
    static constexpr int currentVersion = 1;

    // The version stored in the file; -1 when it cannot be read (error, when given, says why).
    static int storedVersion(const QSqlDatabase &db, QString *error = nullptr);

    // Creates every table and index that is missing, adds missing columns and drops retired ones,
    // then marks the file with currentVersion. Returns false, before anything is written, when the
    // file carries a later version or its version cannot be read, and when a table, an index or the
    // active-dashboard column could not be created; failed column additions and removals and a
    // failed version mark are warned about and do not stop the migration, unless they gave up on a
    // database that another connection holds: then the migration stops there with false, unmarked,
    // for the caller to run it again once the database answers. Each step is a statement of its own,
    // which SQLite takes back whole when it cannot commit: a stop leaves no transaction open. On
    // failure, error (when given) receives the reason.
    static bool createTables(const QSqlDatabase &db, QString *error = nullptr);

    // Adds the column unless the table has one of that exact name. Returns true when the column
    // exists afterwards; otherwise error (when given) receives the failed statement's error. Table,
    // column and type are fixed texts of this file, never outside input.
    static bool addColumnIfNotExists(const QSqlDatabase &db, const QString &table, const QString &column,
                                     const QString &type, QSqlError *error = nullptr);

    // Drops the column when the table has one of that exact name. Returns true when it is gone;
    // otherwise (also when the table's columns cannot be read) error, when given, receives why.
    static bool dropColumnIfExists(const QSqlDatabase &db, const QString &table, const QString &column,
                                   QSqlError *error = nullptr);
};
