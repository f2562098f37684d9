/*
 * Stores and reads a session's dashboards, the widgets placed on them and the signals bound to
 * panes of those widgets, with one SQL statement per method. Apart from getWidgetConfig, the
 * methods hand their SQL to run, which binds, executes and logs a failure; the readers then step
 * through the rows and copy columns by position. No method opens a transaction, so a caller that
 * needs several changes to stand or fall together must open one on the default connection they
 * share.
 */
#include "storage/sqlitedataaccessimpl.h"

#include "storage/storedtime.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <initializer_list>

namespace {

// Runs one statement with its values bound by position; warns with the operation's message on failure.
bool run(QSqlQuery &query, const char *sql, std::initializer_list<QVariant> values, const char *failureMessage)
{
    query.prepare(QLatin1String(sql));
    // Values go in the order of the question marks, so a call's list must follow its SQL and not
    // the method's parameters: renameDashboard binds the name first because SET comes before
    // WHERE.
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning() << failureMessage << query.lastError().text();
        return false;
    }
    // Success means that the statement ran, not that it touched a row: deleting or updating an id
    // that does not exist still returns true.
    return true;
}

// For statements whose outcome is just success or failure. The query is destroyed on return, so
// callers that need rows or lastInsertId use the overload above with a query of their own.
bool run(const char *sql, std::initializer_list<QVariant> values, const char *failureMessage)
{
    QSqlQuery query(QSqlDatabase::database());
    return run(query, sql, values, failureMessage);
}

} // namespace

// Returns the new row's id, or -1 when the insert fails. The name is stored as given, without the
// search for a free one that createSession does.
int SqliteDataAccessImpl::createDashboard(int sessionId, const QString &name)
{
    QSqlQuery query(QSqlDatabase::database());
    if (!run(query, "INSERT INTO dashboards (session_id, name) VALUES (?, ?)", {sessionId, name},
             "SqliteDataAccessImpl::createDashboard failed:")) {
        return -1;
    }
    return query.lastInsertId().toInt();
}

// An empty list stands both for a session without dashboards and for a failed read; only the
// logged warning tells them apart.
QList<DashboardDto> SqliteDataAccessImpl::getDashboardsForSession(int sessionId)
{
    QList<DashboardDto> dashboards;
    QSqlQuery query(QSqlDatabase::database());
    if (!run(query, "SELECT id, session_id, name, created_at FROM dashboards WHERE session_id = ? ORDER BY id ASC",
             {sessionId}, "SqliteDataAccessImpl::getDashboardsForSession failed:")) {
        return dashboards;
    }
    while (query.next()) {
        DashboardDto dashboard;
        dashboard.id = query.value(0).toInt();
        dashboard.sessionId = query.value(1).toInt();
        dashboard.name = query.value(2).toString();
        dashboard.createdAt = dateTimeFromSqliteUtc(query.value(3));
        dashboards.append(dashboard);
    }
    return dashboards;
}

bool SqliteDataAccessImpl::deleteDashboard(int dashboardId)
{
    return run("DELETE FROM dashboards WHERE id = ?", {dashboardId}, "SqliteDataAccessImpl::deleteDashboard failed:");
}

bool SqliteDataAccessImpl::renameDashboard(int dashboardId, const QString &name)
{
    return run("UPDATE dashboards SET name = ? WHERE id = ?", {name, dashboardId},
        "SqliteDataAccessImpl::renameDashboard failed:");
}

// sort_order and config are not set here, so a new widget starts with what the table gives them;
// setWidgetConfig fills config later. Returns -1 on failure.
int SqliteDataAccessImpl::addWidget(int dashboardId, const QString &widgetType, int col, int row, int colSpan,
                                    int rowSpan, const QString &label)
{
    QSqlQuery query(QSqlDatabase::database());
    if (!run(query,
             "INSERT INTO dashboard_widgets (dashboard_id, widget_type, col, row, col_span, row_span, label) "
             "VALUES (?, ?, ?, ?, ?, ?, ?)",
             {dashboardId, widgetType, col, row, colSpan, rowSpan, label}, "SqliteDataAccessImpl::addWidget failed:")) {
        return -1;
    }
    return query.lastInsertId().toInt();
}

bool SqliteDataAccessImpl::removeWidget(int widgetId)
{
    return run("DELETE FROM dashboard_widgets WHERE id = ?", {widgetId}, "SqliteDataAccessImpl::removeWidget failed:");
}

// Writes the four grid values in one statement, so a move and a resize land together. Ranges and
// overlap with other widgets are not checked here.
bool SqliteDataAccessImpl::updateWidgetGeometry(int widgetId, int col, int row, int colSpan, int rowSpan)
{
    return run("UPDATE dashboard_widgets SET col = ?, row = ?, col_span = ?, row_span = ? WHERE id = ?",
        {col, row, colSpan, rowSpan, widgetId}, "SqliteDataAccessImpl::updateWidgetGeometry failed:");
}

QList<DashboardWidgetDto> SqliteDataAccessImpl::getWidgetsForDashboard(int dashboardId)
{
    QList<DashboardWidgetDto> widgets;
    QSqlQuery query(QSqlDatabase::database());
    if (!run(query,
             "SELECT id, dashboard_id, widget_type, col, row, col_span, row_span, label, sort_order, config "
             "FROM dashboard_widgets WHERE dashboard_id = ? ORDER BY sort_order ASC, id ASC",
             {dashboardId}, "SqliteDataAccessImpl::getWidgetsForDashboard failed:")) {
        return widgets;
    }
    while (query.next()) {
        DashboardWidgetDto widget;
        // The indexes follow the column list of the SELECT above; a column added in its middle
        // shifts each later one.
        widget.id = query.value(0).toInt();
        widget.dashboardId = query.value(1).toInt();
        widget.widgetType = query.value(2).toString();
        widget.col = query.value(3).toInt();
        widget.row = query.value(4).toInt();
        widget.colSpan = query.value(5).toInt();
        widget.rowSpan = query.value(6).toInt();
        widget.label = query.value(7).toString();
        widget.sortOrder = query.value(8).toInt();
        widget.config = query.value(9).toString();
        widgets.append(widget);
    }
    return widgets;
}

bool SqliteDataAccessImpl::bindSignal(int widgetId, const QString &interfaceName, const QString &signalName,
                                      int sortOrder, int paneIndex)
{
    return run("INSERT INTO widget_signal_bindings (widget_id, interface_name, signal_name, sort_order, pane_index) "
        "VALUES (?, ?, ?, ?, ?)",
        {widgetId, interfaceName, signalName, sortOrder, paneIndex}, "SqliteDataAccessImpl::bindSignal failed:");
}

// Moves a binding, found by widget, interface and signal name, to another pane. Its sort_order
// stays, so it is ranked among the target pane's bindings by its old value.
bool SqliteDataAccessImpl::setBindingPane(int widgetId, const QString &interfaceName, const QString &signalName,
                                          int paneIndex)
{
    return run("UPDATE widget_signal_bindings SET pane_index = ? WHERE widget_id = ? AND interface_name = ? AND "
        "signal_name = ?",
        {paneIndex, widgetId, interfaceName, signalName}, "SqliteDataAccessImpl::setBindingPane failed:");
}

bool SqliteDataAccessImpl::clearBindingsForPane(int widgetId, int paneIndex)
{
    return run("DELETE FROM widget_signal_bindings WHERE widget_id = ? AND pane_index = ?", {widgetId, paneIndex},
        "SqliteDataAccessImpl::clearBindingsForPane failed:");
}

// Closes the gap left by a removed pane: with removedPaneIndex 1, panes 2 and 3 become 1 and 2
// while pane 0 stays. Call clearBindingsForPane for the removed pane first, or its remaining
// bindings merge with those moved down from pane 2. A second call would shift the panes again.
bool SqliteDataAccessImpl::shiftBindingPanesDown(int widgetId, int removedPaneIndex)
{
    return run("UPDATE widget_signal_bindings SET pane_index = pane_index - 1 WHERE widget_id = ? AND pane_index > ?",
        {widgetId, removedPaneIndex}, "SqliteDataAccessImpl::shiftBindingPanesDown failed:");
}

bool SqliteDataAccessImpl::setWidgetConfig(int widgetId, const QString &configJson)
{
    return run("UPDATE dashboard_widgets SET config = ? WHERE id = ?", {configJson, widgetId},
        "SqliteDataAccessImpl::setWidgetConfig failed:");
}

QString SqliteDataAccessImpl::getWidgetConfig(int widgetId)
{
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("SELECT config FROM dashboard_widgets WHERE id = ?"));
    query.addBindValue(widgetId);
    // A failed read, an unknown widget and a NULL config all come back as an empty string, and
    // none of them is logged here.
    if (!query.exec() || !query.next())
        return QString();
    return query.value(0).toString();
}

bool SqliteDataAccessImpl::unbindSignal(int widgetId, const QString &interfaceName, const QString &signalName)
{
    return run("DELETE FROM widget_signal_bindings WHERE widget_id = ? AND interface_name = ? AND signal_name = ?",
        {widgetId, interfaceName, signalName}, "SqliteDataAccessImpl::unbindSignal failed:");
}

bool SqliteDataAccessImpl::clearBindings(int widgetId)
{
    return run("DELETE FROM widget_signal_bindings WHERE widget_id = ?", {widgetId},
        "SqliteDataAccessImpl::clearBindings failed:");
}

// Rows come pane by pane: pane 0 with sort_order 5 precedes pane 1 with sort_order 0. The id
// settles ties within a pane.
QList<WidgetSignalBindingDto> SqliteDataAccessImpl::getBindings(int widgetId)
{
    QList<WidgetSignalBindingDto> bindings;
    QSqlQuery query(QSqlDatabase::database());
    if (!run(query,
             "SELECT id, widget_id, interface_name, signal_name, sort_order, pane_index FROM widget_signal_bindings "
             "WHERE widget_id = ? ORDER BY pane_index ASC, sort_order ASC, id ASC",
             {widgetId}, "SqliteDataAccessImpl::getBindings failed:")) {
        return bindings;
    }
    while (query.next()) {
        WidgetSignalBindingDto binding;
        binding.id = query.value(0).toInt();
        binding.widgetId = query.value(1).toInt();
        binding.interfaceName = query.value(2).toString();
        binding.signalName = query.value(3).toString();
        binding.sortOrder = query.value(4).toInt();
        binding.paneIndex = query.value(5).toInt();
        bindings.append(binding);
    }
    return bindings;
}

bool SqliteDataAccessImpl::setActiveDashboard(int sessionId, int dashboardId)
{
    return run("UPDATE sessions SET active_dashboard_id = ? WHERE id = ?", {dashboardId, sessionId},
        "SqliteDataAccessImpl::setActiveDashboard failed:");
}

int SqliteDataAccessImpl::getActiveDashboardId(int sessionId)
{
    QSqlQuery query(QSqlDatabase::database());
    if (!run(query, "SELECT active_dashboard_id FROM sessions WHERE id = ?", {sessionId},
             "SqliteDataAccessImpl::getActiveDashboardId failed:")) {
        return -1;
    }
    // A session that is gone has no active dashboard; that is no failed read.
    if (!query.next())
        return -1;
    const QVariant value = query.value(0);
    // toInt would turn NULL into 0, which could pass for an id, so a session with no dashboard
    // chosen maps to -1, the same answer as for an unknown session or a failed read.
    return value.isNull() ? -1 : value.toInt();
}
