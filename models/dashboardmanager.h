#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class SqliteDataAccess;
class QQmlEngine;
class QJSEngine;

// The dashboards of a session with their widgets, widget configurations and signal bindings. Keeps
// no data of its own: every call reads or writes the session database at once, except that a change
// meeting a database held by another program waits in the write queue and is stored, with its
// change signal, once the database answers; a new widget or dashboard is refused then. The read*
// calls also say whether the database could be read, so that a page does not take an unread board
// for an empty one; it reads again on Backend::databaseAnswersAgain.
class DashboardManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int MinPaneCount = 1;
    static constexpr int MaxPaneCount = 3;
    static constexpr int MaxSignalsPerPane = 6;

    explicit DashboardManager(QObject *parent = nullptr);

    /// The process-wide instance that the QML singleton hands out; the engine never deletes it.
    static DashboardManager &instance();
    static DashboardManager *create(QQmlEngine *engine, QJSEngine *);

    Q_INVOKABLE int getOrCreateSingleDashboard(int sessionId);
    Q_INVOKABLE QVariantList loadDashboard(int id);
    /// loadDashboard's widgets with whether the database could be read: {"read", "widgets"}.
    Q_INVOKABLE QVariantMap readDashboard(int id);
    Q_INVOKABLE int addWidget(int dashboardId, const QString &widgetType, int col, int row, int colSpan, int rowSpan,
                              const QString &label);
    Q_INVOKABLE void removeWidget(int widgetId);
    Q_INVOKABLE void updateWidgetGeometry(int widgetId, int col, int row, int colSpan, int rowSpan);
    Q_INVOKABLE void bindSignal(int widgetId, const QString &interfaceName, const QString &signalName,
                                bool isSingleSignal, int paneIndex);
    Q_INVOKABLE void bindSignal(int widgetId, const QString &interfaceName, const QString &signalName,
                                bool isSingleSignal);
    Q_INVOKABLE void moveSignalToPane(int widgetId, const QString &interfaceName, const QString &signalName,
                                      int paneIndex);
    Q_INVOKABLE int paneCount(int widgetId);
    Q_INVOKABLE void addPane(int widgetId);
    Q_INVOKABLE void removePane(int widgetId, int paneIndex);
    Q_INVOKABLE QVariantMap widgetConfig(int widgetId);
    Q_INVOKABLE void setWidgetConfig(int widgetId, const QVariantMap &config);
    Q_INVOKABLE void unbindSignal(int widgetId, const QString &interfaceName, const QString &signalName);
    Q_INVOKABLE void clearBindings(int widgetId);
    Q_INVOKABLE QVariantList getBindings(int widgetId);
    /// getBindings with whether the database could be read: {"read", "bindings"}.
    Q_INVOKABLE QVariantMap readBindings(int widgetId);
    /// widgetConfig with whether the database could be read: {"read", "config"}.
    Q_INVOKABLE QVariantMap readWidgetConfig(int widgetId);
    Q_INVOKABLE int createDashboard(int sessionId, const QString &name);
    /// Makes "Dashboard 1", the first dashboard of a session that has none, and stores it as the
    /// session's active one with it: {"id": its id, -1 when not made; "held": whether that was for a
    /// database another program holds}. The program's own change, not the user's: a refusal is not
    /// told to the user. The page makes it once a held database answers, and at its next load where
    /// the database cannot be written.
    Q_INVOKABLE QVariantMap createFirstDashboard(int sessionId);
    Q_INVOKABLE void deleteDashboard(int id);
    Q_INVOKABLE void renameDashboard(int id, const QString &name);
    Q_INVOKABLE QVariantList loadDashboardsForSession(int sessionId);
    /// The session's dashboards and its active one with whether the database could be read:
    /// {"read", "dashboards", "activeId"}.
    Q_INVOKABLE QVariantMap readDashboardsForSession(int sessionId);
    Q_INVOKABLE int getActiveDashboardId(int sessionId);
    Q_INVOKABLE void setActiveDashboard(int sessionId, int dashboardId);
    /// Stores the dashboard that the page opened for a session that names none (or one that is
    /// gone) as the one it opens with: the program's choice, not the user's. Not stored, it is
    /// neither kept for later nor told to the user; the next load chooses again.
    Q_INVOKABLE void storeOpenedDashboard(int sessionId, int dashboardId);

signals:
    void bindingsChanged(int widgetId);
    void widgetConfigChanged(int widgetId);
    void dashboardLoaded(int dashboardId);
    void widgetAdded(int widgetId);
    void widgetRemoved(int widgetId);
    void dashboardListChanged();

private:
    static bool isPaneIndex(int paneIndex) { return paneIndex >= 0 && paneIndex < MaxPaneCount; }
    // The stores behind the writes, run through the write queue; true when stored (or when there
    // was nothing to change).
    bool storeSingleBinding(int widgetId, const QString &interfaceName, const QString &signalName);
    bool storeBinding(int widgetId, const QString &interfaceName, const QString &signalName, int paneIndex);
    bool storePaneMove(int widgetId, const QString &interfaceName, const QString &signalName, int paneIndex);
    bool storePaneRemoval(int widgetId, int paneIndex);
    bool storeWidgetConfig(int widgetId, const QVariantMap &config);
    QVariantList widgetsOf(int dashboardId);
    // Stores "Dashboard 1" as the session's active dashboard; its id, -1 when not stored.
    int storeFirstDashboard(int sessionId);

    SqliteDataAccess *m_dataAccess;
};

// Turns a drop position on the dashboard canvas into the grid cell where a widget lands.
class GridSnapHelper : public QObject
{
    Q_OBJECT

public:
    explicit GridSnapHelper(QObject *parent = nullptr);

    /// The cell (x = column, y = row) for a widget of the given span whose grab point (hotspot)
    /// is at the canvas position; always inside the grid, column and row never negative.
    Q_INVOKABLE QPoint snapToGrid(double canvasX, double canvasY, double hotspotX, double hotspotY, int colSpan,
                                  int rowSpan, double cellWidth, double cellHeight, int columns, int rows) const;
};
