#pragma once

#include "core/loggingsession.h"
#include "storage/runstatechange.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QSqlError;
class QSqlQuery;

// The history of recording runs and their events in the session database. Stateless: every call
// uses Qt's default connection on the GUI thread. A failure writes a warning and returns a neutral
// value (an empty text, false, a default record or an empty list).
class LoggingSessionRepository
{
public:
    // Stores a new run; its run id, or an empty text on failure.
    QString createLoggingSession(const LoggingSession &run);
    // Rewrites name, end time, status, notes, configuration and tags of a stored run.
    bool updateLoggingSession(const LoggingSession &run);
    // The run, or a default record (empty run id, parent -1) when it is unknown.
    LoggingSession getLoggingSession(const QString &runId);
    // Runs, newest start first, at most limit of them (a negative limit means all).
    QList<LoggingSession> getAllLoggingSessions(int limit);
    // How many runs belong to the session; -1 when the query fails.
    int countLoggingSessions(int parentSessionId);
    // Runs with the given Enums::LoggingSessionStatus value, newest start first.
    QList<LoggingSession> getLoggingSessionsByStatus(int status);
    // Deletes a run with its events.
    bool deleteLoggingSession(const QString &runId);
    // Stores the run's new status (and end time) together with its event, in one transaction that
    // takes the write lock at once; nothing is changed when it fails (error, when given, receives the
    // database's error; nothing is logged). A run without a record has nothing to change: that counts
    // as done.
    bool recordRunState(const RunStateChange &change, QSqlError *error = nullptr);
    // Records an event of a run at the current time.
    bool addLoggingSessionEvent(const QString &runId, const QString &eventType, const QString &details);
    // The log roots that runs recorded into (the filePath of their stored configuration), each once,
    // in no particular order; empty roots are left out.
    QStringList getRunLogRoots();
    // The run's events, oldest first, as maps with "eventTime", "eventType" and "details".
    QVariantList getLoggingSessionEvents(const QString &runId);
    // Every run grouped by the session it belongs to: maps with "sessionId", "sessionName",
    // "isOrphan" and "runs". Groups come in the order of their newest run; runs whose session no
    // longer exists form the last group, "Archived". read, when given, tells whether the query ran.
    QVariantList getLoggingArchive(bool *read = nullptr);

    // Stored text of an Enums::LoggingSessionStatus value; "Active" for values outside the enumeration.
    static QString statusToString(int status);
    // Status value of a stored text; Active for any text but the four status texts.
    static int stringToStatus(const QString &text);

private:
    QList<LoggingSession> loadRuns(QSqlQuery &idQuery, const char *failureMessage);
};
