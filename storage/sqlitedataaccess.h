#pragma once

#include "core/comsignalconfig.h"
#include "core/enums.h"
#include "core/loggingconfig.h"
#include "core/loggingsession.h"
#include "core/result.h"
#include "core/sessiondetailsdto.h"
#include "storage/dashboardrecords.h"
#include "storage/runstatechange.h"
#include "storage/sessionsummary.h"
#include "storage/writefailure.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

class ComInterface;
class SqliteDataAccessImpl;

// The one entry point to the session database: sessions, interfaces, signal lists, recording
// configuration, external log folders, recording runs and dashboards. Every operation forwards to
// its implementation unchanged. GUI thread only; call initDatabase() and then createTables() once
// before anything else.
class SqliteDataAccess : public QObject
{
    Q_OBJECT

public:
    explicit SqliteDataAccess(QObject *parent = nullptr);
    ~SqliteDataAccess() override;

    // The process-wide instance, created on first use and destroyed at process exit.
    static SqliteDataAccess *instance();

    // --- Set-up ---
    // Opens (or creates) the database file on the default connection and switches foreign keys on.
    // Created for a new file, Exists for one that was there, Failed when it cannot be opened.
    Enums::DbInitResult initDatabase();
    // Creates missing tables and brings an older file to the current layout; false on failure. A
    // file of a later layout is refused and opened again read-only: nothing writes to it afterwards.
    bool createTables();
    // Path of the database file in the application-data folder.
    static QString databasePath();
    // The database's reason for the last failed initDatabase() or createTables().
    QString setUpError() const;
    // Whether at least one session is stored; false also when the query fails. Lets start-up seed
    // its first session when an earlier first start created the file but not the session.
    bool hasSessions();
    // The layout version this program writes; a file marked with a higher one is never written.
    static int schemaVersion();
    // The layout version stored in the open file; -1 when it cannot be read.
    int storedSchemaVersion();
    // Why the database cannot be written right now, naming the file (removed, read-only, locked,
    // disk full); empty when it can. Asks without waiting for a busy database and changes nothing.
    // brief, when given, receives the reason in a few words without the path (empty when none).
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
    // Every log root recordings may lie in: the folders stored with sessions and the roots that runs
    // recorded into, as stored (not normalised), each text once.
    QStringList recordingRoots();
    // Adds a folder of Parquet recordings; registering a folder twice keeps one entry.
    bool registerExternalLogSession(const QString &folderPath);
    // Removes a registered folder.
    bool unregisterExternalLogSession(const QString &folderPath);
    // The registered folders.
    QStringList getExternalLogFolders();

    // --- Recording runs and their events ---
    // Stores a new run; its run id, or an empty text on failure.
    QString createLoggingSession(const LoggingSession &run);
    // Rewrites name, end time, status, notes, configuration and tags of a stored run.
    bool updateLoggingSession(const LoggingSession &run);
    // Stores a run's new status and end time with the event that says why, all or nothing, waiting
    // at most waitMs for a database that another program holds (a negative waitMs: the connection's
    // usual short slice, which is not waited at all while the database is known to be held). On
    // failure, failure (when given) says why in the user's terms.
    bool recordRunState(const RunStateChange &change, int waitMs, WriteFailure *failure = nullptr);
    // The run, or a default record (empty run id) when it is unknown.
    LoggingSession getLoggingSession(const QString &runId);
    // Runs, newest start first, at most limit of them.
    QList<LoggingSession> getAllLoggingSessions(int limit);
    // Runs with the given Enums::LoggingSessionStatus value, newest start first.
    QList<LoggingSession> getLoggingSessionsByStatus(int status);
    // How many runs belong to the session; -1 when the query fails.
    int countLoggingSessions(int sessionId);
    // Deletes a run with its events.
    bool deleteLoggingSession(const QString &runId);
    // Records an event of a run at the current time.
    bool addLoggingSessionEvent(const QString &runId, const QString &eventType, const QString &details);
    // The run's events, oldest first.
    QVariantList getLoggingSessionEvents(const QString &runId);
    // Every run grouped by its session; runs without a session last, as "Archived". read, when
    // given, tells whether the database could be read (an empty list may be a failed read).
    QVariantList getLoggingArchive(bool *read = nullptr);

    // Runs work in one transaction: committed when it returns true, rolled back when it returns false
    // or the commit fails. Returns whether the work's changes were committed. The work must not open
    // a transaction of its own (the dashboard writes do not).
    bool inTransaction(const std::function<bool()> &work);

    // --- Dashboards, widgets and signal bindings (the writes return false on failure) ---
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
    std::unique_ptr<SqliteDataAccessImpl> m_impl;
};
