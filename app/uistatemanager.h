/*
 * Offers the state as Qt properties, so QML can bind to it and is told of changes through the
 * notify signals. The getters return plain members, and the setters compare, assign and emit. The
 * in-class initializers matter beyond construction: the constructor's calls to the setters compare
 * stored values against them.
 */
#pragma once

#include <QObject>
#include <QRect>

// User-interface state that outlives one view and, for the session ids, the page size and the
// window rectangle, one run of the program.
class UiStateManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasUnsavedSessionChanges READ hasUnsavedSessionChanges WRITE setHasUnsavedSessionChanges NOTIFY
                       hasUnsavedSessionChangesChanged)
    Q_PROPERTY(int activeSessionId READ activeSessionId WRITE setActiveSessionId NOTIFY activeSessionIdChanged)
    Q_PROPERTY(int viewedSessionId READ viewedSessionId WRITE setViewedSessionId NOTIFY viewedSessionIdChanged)
    Q_PROPERTY(int sessionListPageSize READ sessionListPageSize WRITE setSessionListPageSize NOTIFY
                       sessionListPageSizeChanged)
    Q_PROPERTY(QRect appWindowGeometry READ appWindowGeometry WRITE setAppWindowGeometry NOTIFY
                       appWindowGeometryChanged)
    Q_PROPERTY(bool dashboardEditMode READ dashboardEditMode WRITE setDashboardEditMode NOTIFY
                       dashboardEditModeChanged)

public:
    // Must stay at 1 or above, since it replaces stored sizes below 1 and the setter refuses such
    // sizes.
    static constexpr int DefaultPageSize = 10;
    static constexpr int MinimumWindowWidth = 400;
    static constexpr int MinimumWindowHeight = 300;
    // Bounds the left and top coordinates of a restored window, not its right and bottom.
    static constexpr int MaximumWindowEdge = 1000;
    static constexpr int MaximumWindowWidth = 3440;
    static constexpr int MaximumWindowHeight = 1440;

    explicit UiStateManager(QObject *parent = nullptr);
    ~UiStateManager() override;

    bool hasUnsavedSessionChanges() const { return m_hasUnsavedSessionChanges; }
    void setHasUnsavedSessionChanges(bool value);
    int activeSessionId() const { return m_activeSessionId; }
    void setActiveSessionId(int id);
    int viewedSessionId() const { return m_viewedSessionId; }
    void setViewedSessionId(int id);
    int sessionListPageSize() const { return m_sessionListPageSize; }
    void setSessionListPageSize(int size);
    QRect appWindowGeometry() const { return m_appWindowGeometry; }
    void setAppWindowGeometry(const QRect &geometry);
    bool dashboardEditMode() const { return m_dashboardEditMode; }
    void setDashboardEditMode(bool value);

    /// A saved window rectangle brought to a usable size and position on screen.
    static QRect restoredWindowGeometry(const QRect &saved);

signals:
    void hasUnsavedSessionChangesChanged();
    void activeSessionIdChanged();
    void viewedSessionIdChanged();
    void sessionListPageSizeChanged();
    void appWindowGeometryChanged();
    void dashboardEditModeChanged();

private:
    // Opens a QSettings object for each call and writes inside the session group, so key is the
    // bare name without a group prefix.
    static void writeSessionValue(const QString &key, int value);

    bool m_hasUnsavedSessionChanges = false;
    // -1 is also what the constructor reads when no id is stored, so a first run emits no id
    // change.
    int m_activeSessionId = -1;
    int m_viewedSessionId = -1;
    int m_sessionListPageSize = DefaultPageSize;
    // Null until the constructor has restored a rectangle; its own change signal goes out before
    // outside code can connect to the object.
    QRect m_appWindowGeometry;
    bool m_dashboardEditMode = false;
};
