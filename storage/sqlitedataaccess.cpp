/*
 * Gives the program one object for reaching the session database and passes calls on to two
 * workers. Sessions, interfaces, signal lists, dashboards and widgets go to the
 * SqliteDataAccessImpl it owns; recording runs and their events go to a LoggingSessionRepository
 * built for the call. Most methods hand their arguments and result through unchanged. Logic of its
 * own sits in recordingRoots, which merges results from both workers, in recordRunState, which
 * changes the lock wait around one write, and in inTransaction, which groups several calls. The
 * run methods use Qt's default connection, so that has to be open before they are called.
 */
#include "storage/sqlitedataaccess.h"

#include "core/cominterface.h"
#include "storage/databaseschema.h"
#include "storage/loggingsessionrepository.h"
#include "storage/sqlitedataaccessimpl.h"
#include "storage/writetransaction.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>

// The forwarding methods dereference m_impl without a test, so it has to exist from construction
// on.
SqliteDataAccess::SqliteDataAccess(QObject *parent)
    : QObject(parent)
    , m_impl(std::make_unique<SqliteDataAccessImpl>())
{
}

// Defined here because deleting through the unique_ptr needs the complete SqliteDataAccessImpl
// type, which this file includes.
SqliteDataAccess::~SqliteDataAccess() = default;

SqliteDataAccess *SqliteDataAccess::instance()
{
    // Created at the first call, which C++ guards against concurrent entry, and destroyed at
    // program exit. The object has no QObject parent, and callers must not delete the pointer.
    static SqliteDataAccess dataAccess;
    return &dataAccess;
}

Enums::DbInitResult SqliteDataAccess::initDatabase()
{
    return m_impl->initDatabase();
}

bool SqliteDataAccess::createTables()
{
    return m_impl->createTables();
}

QString SqliteDataAccess::databasePath()
{
    return SqliteDataAccessImpl::databasePath();
}

QString SqliteDataAccess::setUpError() const
{
    return m_impl->setUpError();
}

bool SqliteDataAccess::hasSessions()
{
    return m_impl->hasSessions();
}

// Answers from a compile-time constant without touching the database: this is the layout the
// program writes, while storedSchemaVersion asks for the mark of the file at hand. The two can
// differ for a file written by another version of the program.
int SqliteDataAccess::schemaVersion()
{
    return DatabaseSchema::currentVersion;
}

int SqliteDataAccess::storedSchemaVersion()
{
    return m_impl->storedSchemaVersion();
}

QString SqliteDataAccess::writeProblem(QString *brief)
{
    return m_impl->writeProblem(brief);
}

int SqliteDataAccess::createSession(const QString &name)
{
    return m_impl->createSession(name);
}

int SqliteDataAccess::createSessionDetails(const SessionDetailsDto &details)
{
    return m_impl->createSessionDetails(details);
}

// Runs that remain after their session is gone are not lost to the user: getLoggingArchive lists
// them in its "Archived" group.
Result SqliteDataAccess::deleteSession(int sessionId)
{
    return m_impl->deleteSession(sessionId);
}

bool SqliteDataAccess::updateSession(const SessionDetailsDto &details)
{
    return m_impl->updateSession(details);
}

Result SqliteDataAccess::createComInterface(int sessionId, const QString &instanceName, const QString &pluginType)
{
    return m_impl->createComInterface(sessionId, instanceName, pluginType);
}

bool SqliteDataAccess::updateComInterface(int sessionId, const QString &instanceName, const ComInterface &comInterface)
{
    return m_impl->updateComInterface(sessionId, instanceName, comInterface);
}

// Pages count from 0. The session at position 11, also counted from 0, is on page 1 with 10 rows
// per page but on page 2 with 5. A page index has meaning only together with its page size, so
// getPageForSession should be given the same size as this call.
PaginatedResult SqliteDataAccess::getPaginatedSessions(int page, int pageSize)
{
    return m_impl->getPaginatedSessions(page, pageSize);
}

SessionDetailsDto SqliteDataAccess::getSessionById(int sessionId)
{
    return m_impl->getSessionById(sessionId);
}

Result SqliteDataAccess::removeComInterface(int sessionId, const QString &instanceName)
{
    return m_impl->removeComInterface(sessionId, instanceName);
}

int SqliteDataAccess::getPageForSession(int sessionId, int pageSize)
{
    return m_impl->getPageForSession(sessionId, pageSize);
}

Result SqliteDataAccess::saveSignalList(int sessionId, const QString &instanceName,
                                        const QList<ComSignalConfig> &signalList)
{
    return m_impl->saveSignalList(sessionId, instanceName, signalList);
}

QList<ComSignalConfig> SqliteDataAccess::loadSignalList(int sessionId, const QString &instanceName)
{
    return m_impl->loadSignalList(sessionId, instanceName);
}

void SqliteDataAccess::deleteSignalList(int sessionId, const QString &instanceName)
{
    m_impl->deleteSignalList(sessionId, instanceName);
}

// This is the session's configuration; a run carries a copy of its own in its logging_sessions
// row, written by createLoggingSession and updateLoggingSession.
bool SqliteDataAccess::saveLoggingConfig(int sessionId, const LoggingConfig &config)
{
    return m_impl->saveLoggingConfig(sessionId, config);
}

LoggingConfig SqliteDataAccess::loadLoggingConfig(int sessionId)
{
    return m_impl->loadLoggingConfig(sessionId);
}

// Both sources are needed because a run keeps the path from its own stored configuration, which
// its session may no longer name. Session roots come first, then the run roots not yet listed: A,
// B and B, C give A, B, C.
QStringList SqliteDataAccess::recordingRoots()
{
    QStringList roots = m_impl->getSessionLogRoots();
    // The list is returned by value and lives until the loop ends, so it does not matter that the
    // temporary repository is gone by then.
    for (const QString &root : LoggingSessionRepository().getRunLogRoots()) {
        if (!roots.contains(root))
            roots.append(root);
    }
    return roots;
}

bool SqliteDataAccess::registerExternalLogSession(const QString &folderPath)
{
    return m_impl->registerExternalLogSession(folderPath);
}

bool SqliteDataAccess::unregisterExternalLogSession(const QString &folderPath)
{
    return m_impl->unregisterExternalLogSession(folderPath);
}

QStringList SqliteDataAccess::getExternalLogFolders()
{
    return m_impl->getExternalLogFolders();
}

// Building a repository per call costs next to nothing, as it holds no state; the same holds for
// the run methods below.
QString SqliteDataAccess::createLoggingSession(const LoggingSession &run)
{
    return LoggingSessionRepository().createLoggingSession(run);
}

bool SqliteDataAccess::updateLoggingSession(const LoggingSession &run)
{
    return LoggingSessionRepository().updateLoggingSession(run);
}

// A negative waitMs leaves the connection's lock wait as it is; 0 or more applies to this one
// write. That lets a caller that cannot block for long try briefly and repeat later, as a failed
// attempt changes nothing.
bool SqliteDataAccess::recordRunState(const RunStateChange &change, int waitMs, WriteFailure *failure)
{
    const bool waitDiffers = waitMs >= 0;
    if (waitDiffers)
        SqliteDataAccessImpl::setBusyTimeout(waitMs);
    QSqlError error;
    const bool stored = LoggingSessionRepository().recordRunState(change, &error);
    // The wait is a setting of the connection that later statements share, so it is reset after
    // success and failure alike. A return added between the two calls would leave the short wait
    // in force.
    if (waitDiffers)
        SqliteDataAccessImpl::setBusyTimeout(-1);
    // failure is written only when the write failed; after a success it keeps what the caller had
    // in it, so the return value has to be checked first.
    if (!stored && failure)
        *failure = SqliteDataAccessImpl::explainFailure(error, QSqlDatabase::database().databaseName());
    return stored;
}

LoggingSession SqliteDataAccess::getLoggingSession(const QString &runId)
{
    return LoggingSessionRepository().getLoggingSession(runId);
}

QList<LoggingSession> SqliteDataAccess::getAllLoggingSessions(int limit)
{
    return LoggingSessionRepository().getAllLoggingSessions(limit);
}

QList<LoggingSession> SqliteDataAccess::getLoggingSessionsByStatus(int status)
{
    return LoggingSessionRepository().getLoggingSessionsByStatus(status);
}

int SqliteDataAccess::countLoggingSessions(int sessionId)
{
    return LoggingSessionRepository().countLoggingSessions(sessionId);
}

bool SqliteDataAccess::deleteLoggingSession(const QString &runId)
{
    return LoggingSessionRepository().deleteLoggingSession(runId);
}

bool SqliteDataAccess::addLoggingSessionEvent(const QString &runId, const QString &eventType, const QString &details)
{
    return LoggingSessionRepository().addLoggingSessionEvent(runId, eventType, details);
}

QVariantList SqliteDataAccess::getLoggingSessionEvents(const QString &runId)
{
    return LoggingSessionRepository().getLoggingSessionEvents(runId);
}

QVariantList SqliteDataAccess::getLoggingArchive(bool *read)
{
    return LoggingSessionRepository().getLoggingArchive(read);
}

// Runs work between BEGIN and COMMIT on the default connection, so its writes are kept or dropped
// together. work returns false to have them undone. It must not call methods that begin a
// transaction themselves, such as recordRunState, because SQLite does not nest them.
bool SqliteDataAccess::inTransaction(const std::function<bool()> &work)
{
    QSqlDatabase db = QSqlDatabase::database();
    // When the transaction cannot begin, work is not called at all, so false also covers the case
    // that nothing was tried.
    if (const QSqlError error = WriteTransaction::begin(db); error.isValid()) {
        qWarning() << "SqliteDataAccess::inTransaction - cannot begin:" << error.text();
        return false;
    }
    // The outcome of the commit is the result: work can succeed and the method still return false,
    // and then side effects of work outside the database are the caller's to undo.
    if (work())
        return WriteTransaction::commitOrRollBack(db);
    db.rollback();
    return false;
}

int SqliteDataAccess::createDashboard(int sessionId, const QString &name)
{
    return m_impl->createDashboard(sessionId, name);
}

QList<DashboardDto> SqliteDataAccess::getDashboardsForSession(int sessionId)
{
    return m_impl->getDashboardsForSession(sessionId);
}

bool SqliteDataAccess::deleteDashboard(int dashboardId)
{
    return m_impl->deleteDashboard(dashboardId);
}

bool SqliteDataAccess::renameDashboard(int dashboardId, const QString &name)
{
    return m_impl->renameDashboard(dashboardId, name);
}

// The four geometry values are plain ints, so swapped arguments compile without complaint. The
// order is column before row, position before span, the same as in updateWidgetGeometry.
int SqliteDataAccess::addWidget(int dashboardId, const QString &widgetType, int col, int row, int colSpan,
                                int rowSpan, const QString &label)
{
    return m_impl->addWidget(dashboardId, widgetType, col, row, colSpan, rowSpan, label);
}

bool SqliteDataAccess::removeWidget(int widgetId)
{
    return m_impl->removeWidget(widgetId);
}

bool SqliteDataAccess::updateWidgetGeometry(int widgetId, int col, int row, int colSpan, int rowSpan)
{
    return m_impl->updateWidgetGeometry(widgetId, col, row, colSpan, rowSpan);
}

QList<DashboardWidgetDto> SqliteDataAccess::getWidgetsForDashboard(int dashboardId)
{
    return m_impl->getWidgetsForDashboard(dashboardId);
}

// Widget, interface name and signal name together identify a binding; setBindingPane and
// unbindSignal take the same three. sortOrder comes before paneIndex, and both are ints the
// compiler cannot tell apart.
bool SqliteDataAccess::bindSignal(int widgetId, const QString &interfaceName, const QString &signalName,
                                  int sortOrder, int paneIndex)
{
    return m_impl->bindSignal(widgetId, interfaceName, signalName, sortOrder, paneIndex);
}

bool SqliteDataAccess::setBindingPane(int widgetId, const QString &interfaceName, const QString &signalName,
                                      int paneIndex)
{
    return m_impl->setBindingPane(widgetId, interfaceName, signalName, paneIndex);
}

bool SqliteDataAccess::clearBindingsForPane(int widgetId, int paneIndex)
{
    return m_impl->clearBindingsForPane(widgetId, paneIndex);
}

bool SqliteDataAccess::shiftBindingPanesDown(int widgetId, int removedPaneIndex)
{
    return m_impl->shiftBindingPanesDown(widgetId, removedPaneIndex);
}

// The configuration passes through as plain text: it is not parsed or checked at this level, so
// callers are responsible for its form.
bool SqliteDataAccess::setWidgetConfig(int widgetId, const QString &configJson)
{
    return m_impl->setWidgetConfig(widgetId, configJson);
}

QString SqliteDataAccess::getWidgetConfig(int widgetId)
{
    return m_impl->getWidgetConfig(widgetId);
}

bool SqliteDataAccess::unbindSignal(int widgetId, const QString &interfaceName, const QString &signalName)
{
    return m_impl->unbindSignal(widgetId, interfaceName, signalName);
}

bool SqliteDataAccess::clearBindings(int widgetId)
{
    return m_impl->clearBindings(widgetId);
}

QList<WidgetSignalBindingDto> SqliteDataAccess::getBindings(int widgetId)
{
    return m_impl->getBindings(widgetId);
}

bool SqliteDataAccess::setActiveDashboard(int sessionId, int dashboardId)
{
    return m_impl->setActiveDashboard(sessionId, dashboardId);
}

int SqliteDataAccess::getActiveDashboardId(int sessionId)
{
    return m_impl->getActiveDashboardId(sessionId);
}
