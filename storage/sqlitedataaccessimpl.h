#pragma once

#include "core/comsignalconfig.h"
#include "core/enums.h"
#include "core/loggingconfig.h"
#include "core/result.h"
#include "core/sessiondetailsdto.h"
#include "storage/dashboardrecords.h"
#include "storage/sessionsummary.h"
#include "storage/writefailure.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class ComInterface;
class QSqlError;

// Every table operation of the session database but those of the recording runs. Stateless: each
// operation takes Qt's default connection, prepares its statements afresh and binds every value.
// GUI thread only. A failure writes a warning and returns a neutral value; nothing throws.
class SqliteDataAccessImpl
{
public:
    // Path of the database file in the application-data folder; creates the folder when missing.
    static QString databasePath();
    // Sets how long the statements of the default connection wait for a busy database; a negative
    // value restores the short slice of DatabaseLockWatch.
    static void setBusyTimeout(int milliseconds);
    // Why a statement on the database file at path failed, in the user's terms, naming the file:
    // removed, read-only folder, read-only file, locked by another program, disk full, or the
    // database's own text. brief, when given, receives the reason in a few words without the path,
    // for a notice that has one line to spare ("the database is in use by another program").
    static QString describeFailure(const QSqlError &error, const QString &path, QString *brief = nullptr);
    // The same, with the kind of cause.
    static WriteFailure explainFailure(const QSqlError &error, const QString &path);

    // --- Set-up ---

    // Opens (or creates) the database file on the default connection and switches foreign keys on.
    // Created for a new file, Exists for one that was there, Failed when it cannot be opened.
    Enums::DbInitResult initDatabase();
    // Creates missing tables and brings an older file to the current layout; false on failure. A
    // file of a later layout is refused and opened again read-only: nothing writes to it afterwards.
    bool createTables();
    // The database's reason for the last failed initDatabase() or createTables().
    QString setUpError() const { return m_setUpError; }
    // Whether at least one session is stored; false also when the query fails. Lets start-up seed
    // its first session when an earlier first start created the file but not the session.
    bool hasSessions();
    // The layout version stored in the open file ("PRAGMA user_version"); -1 when it cannot be read.
    int storedSchemaVersion();
    // Why the open database cannot be written right now (describeFailure), empty when it can. Tries
    // a write that it takes back, without waiting for a busy database. brief as for describeFailure.
    QString writeProblem(QString *brief = nullptr);

    // --- Sessions and interfaces ---

    // New session under a unique form of the name ("Name", "Name (1)", ...); its id or -1.
    int createSession(const QString &name);
    // New session with its interfaces and recording configuration; its id or -1.
    int createSessionDetails(const SessionDetailsDto &details);
    // Deletes the session with its interfaces, signal lists, recording configuration, dashboards and
    // recording runs (the recording files stay on disk).
    Result deleteSession(int sessionId);
    // Renames the session and rewrites the configuration of each listed interface and the recording
    // configuration, all or nothing.
    bool updateSession(const SessionDetailsDto &details);
    // New interface under a unique instance name; on success the message is the stored name.
    Result createComInterface(int sessionId, const QString &instanceName, const QString &pluginType);
    // Rewrites the stored configuration of one interface.
    bool updateComInterface(int sessionId, const QString &instanceName, const ComInterface &comInterface);
    // One page of the session list, newest first.
    PaginatedResult getPaginatedSessions(int page, int pageSize);
    // The session with its interfaces (without signal lists) and recording configuration; id -1 when unknown.
    SessionDetailsDto getSessionById(int sessionId);
    // Deletes one interface and its stored signal list.
    Result removeComInterface(int sessionId, const QString &instanceName);
    // Page index on which the session appears in the list; -1 when unknown or pageSize < 1.
    int getPageForSession(int sessionId, int pageSize);

    // --- Stored signal lists ---

    // Replaces the interface's stored signal list, all or nothing. On failure the old list stays and
    // the message says which signals could not be stored.
    Result saveSignalList(int sessionId, const QString &instanceName, const QList<ComSignalConfig> &signalList);
    // The stored list in stored order; empty when none is stored or the query fails.
    QList<ComSignalConfig> loadSignalList(int sessionId, const QString &instanceName);
    // Removes the interface's stored list.
    void deleteSignalList(int sessionId, const QString &instanceName);

    // --- Logging configuration and external log folders ---

    // Stores enabled, filePath and selectedSignals of the session's recording configuration.
    bool saveLoggingConfig(int sessionId, const LoggingConfig &config);
    // The stored configuration (always disabled) or the default one.
    LoggingConfig loadLoggingConfig(int sessionId);
    // The recording folders stored with sessions, each once; empty ones are left out.
    QStringList getSessionLogRoots();
    // Adds a folder of Parquet recordings; registering a folder twice keeps one entry.
    bool registerExternalLogSession(const QString &folderPath);
    // Removes a registered folder.
    bool unregisterExternalLogSession(const QString &folderPath);
    // The registered folders.
    QStringList getExternalLogFolders();

    // --- Dashboards, widgets and signal bindings ---

    // New dashboard of the session; its id, or -1 (also when the session does not exist).
    int createDashboard(int sessionId, const QString &name);
    // The session's dashboards, oldest first.
    QList<DashboardDto> getDashboardsForSession(int sessionId);
    // Deletes the dashboard with its widgets and their bindings.
    bool deleteDashboard(int dashboardId);
    // Gives the dashboard a new name.
    bool renameDashboard(int dashboardId, const QString &name);
    // New widget on the dashboard's grid, without configuration; its id, or -1.
    int addWidget(int dashboardId, const QString &widgetType, int col, int row, int colSpan, int rowSpan,
                  const QString &label);
    // Deletes the widget with its bindings.
    bool removeWidget(int widgetId);
    // Moves or resizes the widget.
    bool updateWidgetGeometry(int widgetId, int col, int row, int colSpan, int rowSpan);
    // The dashboard's widgets by sort order, then id.
    QList<DashboardWidgetDto> getWidgetsForDashboard(int dashboardId);
    // Binds a signal of an interface to the widget, in the given pane and position.
    bool bindSignal(int widgetId, const QString &interfaceName, const QString &signalName, int sortOrder,
                    int paneIndex);
    // Moves a bound signal to another pane; its sort order stays.
    bool setBindingPane(int widgetId, const QString &interfaceName, const QString &signalName, int paneIndex);
    // Deletes the bindings of one pane.
    bool clearBindingsForPane(int widgetId, int paneIndex);
    // Lowers by one the pane of every binding above the removed pane.
    bool shiftBindingPanesDown(int widgetId, int removedPaneIndex);
    // Stores the widget's JSON configuration text.
    bool setWidgetConfig(int widgetId, const QString &configJson);
    // The stored configuration text; empty when none.
    QString getWidgetConfig(int widgetId);
    // Removes every binding of that signal from the widget.
    bool unbindSignal(int widgetId, const QString &interfaceName, const QString &signalName);
    // Removes all bindings of the widget.
    bool clearBindings(int widgetId);
    // Bindings by pane, then sort order, then id.
    QList<WidgetSignalBindingDto> getBindings(int widgetId);
    // Remembers the dashboard the session opens with.
    bool setActiveDashboard(int sessionId, int dashboardId);
    // The session's active dashboard; -1 when none is stored or the session is unknown.
    int getActiveDashboardId(int sessionId);

private:
    QString m_setUpError;
};
