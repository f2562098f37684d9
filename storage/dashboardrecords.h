#pragma once

#include <QDateTime>
#include <QString>

// One dashboard of a session.
struct DashboardDto
{
    int id = -1;
    int sessionId = -1;
    QString name;
    // Creation time in local time (stored by SQLite as UTC text).
    QDateTime createdAt;
};

// One widget placed on a dashboard's grid.
struct DashboardWidgetDto
{
    int id = -1;
    int dashboardId = -1;
    QString widgetType;
    int col = 0;
    int row = 0;
    int colSpan = 1;
    int rowSpan = 1;
    QString label;
    int sortOrder = 0;
    // The widget's JSON configuration as text; owned by the dashboard store.
    QString config;
};

// One signal bound to a widget: an interface instance, one of its signals and the graph pane.
struct WidgetSignalBindingDto
{
    int id = -1;
    int widgetId = -1;
    // Instance name of the communication interface.
    QString interfaceName;
    QString signalName;
    // Position within the pane.
    int sortOrder = 0;
    // 0 is the first pane.
    int paneIndex = 0;
};
