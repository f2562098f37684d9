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

// Another program reading the session database, as a backup tool or a viewer would: a connection of
// its own in a read transaction, from construction until stop() or destruction. The program can
// still read, and write, but commits nothing meanwhile.
class DatabaseReader
{
public:
    explicit DatabaseReader(const QString &databasePath, const QString &connectionName = QStringLiteral("reader"))
        : m_name(connectionName)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(databasePath);
        QSqlQuery query(db);
        // A read transaction takes its lock with its first read.
        m_reading = db.open() && query.exec(QStringLiteral("BEGIN"))
                && query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && query.next();
    }
    ~DatabaseReader()
    {
        stop();
        QSqlDatabase::removeDatabase(m_name);
    }
    DatabaseReader(const DatabaseReader &) = delete;
    DatabaseReader &operator=(const DatabaseReader &) = delete;

    // False when the read transaction could not be begun.
    bool isReading() const { return m_reading; }

    // Ends the read and closes the connection.
    void stop()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                QSqlQuery(db).exec(QStringLiteral("COMMIT"));
            db.close();
        }
        m_reading = false;
    }

private:
    QString m_name;
    bool m_reading = false;
};
