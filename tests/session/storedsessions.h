/*
 * Lets a test compare what SQLite has on disk with what it expects to have been stored. A
 * read-only connection is registered under a fixed name, and the readers bind their values to a
 * SELECT that goes through one shared helper, for either a single row or one column. The object
 * keeps no handle of its own: the connection is looked up by name at each query, so open() has to
 * come first. A missing row and a failed query both come back empty, and only the failure logs a
 * warning.
 */
#pragma once

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>

// The sessions and interfaces as the database file holds them, read through a connection of its
// own, past the program's cache and its live state.
class StoredSessions
{
public:
    // Qt wants no query left on a connection being removed; the readers keep theirs local, so none
    // outlives its call.
    ~StoredSessions()
    {
        if (QSqlDatabase::contains(Connection))
            QSqlDatabase::removeDatabase(Connection);
    }

    void open(const QString &file)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Connection);
        db.setDatabaseName(file);
        // Read-only, a missing file is not created; a lock held by a writer is waited for up to
        // 5000 ms before the query fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        db.open();
    }

    // Empty also when the stored text is not a JSON object.
    QJsonObject configuration(int sessionId, const QString &instanceName) const
    {
        const QVariantList row = firstRow(QStringLiteral("SELECT configuration FROM com_interfaces "
                                                         "WHERE session_id = ? AND instance_name = ?"),
                                          {sessionId, instanceName});
        return row.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(row.first().toByteArray()).object();
    }

    QStringList interfaces(int sessionId) const
    {
        return column(QStringLiteral("SELECT instance_name FROM com_interfaces WHERE session_id = ? ORDER BY id"),
                      {sessionId});
    }

    QString folder(int sessionId) const
    {
        const QVariantList row = firstRow(QStringLiteral("SELECT file_path FROM session_logging_config "
                                                         "WHERE session_id = ?"),
                                          {sessionId});
        return row.isEmpty() ? QString() : row.first().toString();
    }

    QString sessionName(int sessionId) const
    {
        const QVariantList row = firstRow(QStringLiteral("SELECT name FROM sessions WHERE id = ?"), {sessionId});
        return row.isEmpty() ? QString() : row.first().toString();
    }

    QStringList signalNames(int sessionId, const QString &instanceName) const
    {
        return column(QStringLiteral("SELECT name FROM com_interface_signals WHERE session_id = ? "
                                     "AND instance_name = ? ORDER BY sort_order"),
                      {sessionId, instanceName});
    }

    // Sorted like signalNames(), so with distinct sort_order values and no write in between, entry
    // 2 here belongs to name 2 there.
    QStringList signalUnits(int sessionId, const QString &instanceName) const
    {
        return column(QStringLiteral("SELECT unit FROM com_interface_signals WHERE session_id = ? "
                                     "AND instance_name = ? ORDER BY sort_order"),
                      {sessionId, instanceName});
    }

private:
    static constexpr const char *Connection = "pending-edits-reader";

    // Values fill the question marks in list order: {7, "Device"} binds 7 to the first.
    QSqlQuery run(const QString &statement, const QVariantList &values) const
    {
        QSqlQuery query(QSqlDatabase::database(QLatin1String(Connection)));
        query.prepare(statement);
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec())
            qWarning() << "StoredSessions: cannot read" << statement;
        return query;
    }

    QVariantList firstRow(const QString &statement, const QVariantList &values) const
    {
        QSqlQuery query = run(statement, values);
        QVariantList row;
        if (query.next()) {
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i);
        }
        return row;
    }

    // A NULL cell becomes an empty string and keeps its place in the list.
    QStringList column(const QString &statement, const QVariantList &values) const
    {
        QSqlQuery query = run(statement, values);
        QStringList cells;
        while (query.next())
            cells << query.value(0).toString();
        return cells;
    }
};
