/*
 * Holds a few user-interface values in memory and mirrors some of them to QSettings. The
 * constructor loads the stored values and hands the ids and the page size to the public setters,
 * which return early on an equal value, so a change signal from them means a real change. Ids and
 * page size are stored at each change and again in the destructor, the window rectangle only in
 * the destructor, and the two flags not at all. The QSettings objects are default-constructed, so
 * the application's organization and name must be set before a manager is created.
 */
#include "app/uistatemanager.h"

#include <QDebug>
#include <QSettings>

#include <algorithm>

namespace {

const QString SessionGroup = QStringLiteral("session");
const QString WindowGroup = QStringLiteral("appwindow");
const QString ActiveSessionKey = QStringLiteral("activeSessionId");
const QString ViewedSessionKey = QStringLiteral("viewedSessionId");
const QString OlderViewedSessionKey = QStringLiteral("currentSessionId");
const QString PageSizeKey = QStringLiteral("listPageSize");
const QString GeometryKey = QStringLiteral("geometry");

} // namespace

UiStateManager::UiStateManager(QObject *parent)
    : QObject(parent)
{
    QSettings settings;
    settings.beginGroup(SessionGroup);
    // toInt() gives 0 for text that is not a number, so an unreadable id loads as 0, not as the -1
    // of a missing key.
    const int activeId = settings.value(ActiveSessionKey, -1).toInt();
    int viewedId = -1;
    if (settings.contains(ViewedSessionKey)) {
        viewedId = settings.value(ViewedSessionKey, -1).toInt();
    } else {
        // Older versions kept the viewed session under another key.
        viewedId = settings.value(OlderViewedSessionKey, -1).toInt();
        // Written even when the older key is missing too (then as -1), so that later starts find
        // the new key and skip this branch.
        settings.setValue(ViewedSessionKey, viewedId);
        settings.remove(OlderViewedSessionKey);
    }
    // A stored size below 1 would page through nothing but empty pages.
    int pageSize = settings.value(PageSizeKey, DefaultPageSize).toInt();
    if (pageSize < 1)
        pageSize = DefaultPageSize;
    settings.endGroup();
    // QSettings only writes back on sync; the setters below open their own objects.
    settings.sync();

    // The members still hold their header defaults here: a stored -1 or a page size of 10 returns
    // early, while other values emit and are written back.
    setActiveSessionId(activeId);
    setViewedSessionId(viewedId);
    setSessionListPageSize(pageSize);

    settings.beginGroup(WindowGroup);
    // With nothing stored, toRect() yields a null rectangle of width 0, which comes back as 400 x
    // 300 at 0, 0.
    const QRect geometry = restoredWindowGeometry(settings.value(GeometryKey).toRect());
    settings.endGroup();
    if (geometry != QRect()) {
        m_appWindowGeometry = geometry;
        emit appWindowGeometryChanged();
    }
}

UiStateManager::~UiStateManager()
{
    QSettings settings;
    settings.beginGroup(SessionGroup);
    settings.setValue(ActiveSessionKey, m_activeSessionId);
    settings.setValue(ViewedSessionKey, m_viewedSessionId);
    settings.setValue(PageSizeKey, m_sessionListPageSize);
    settings.endGroup();
    settings.beginGroup(WindowGroup);
    settings.setValue(GeometryKey, m_appWindowGeometry);
    settings.endGroup();
}

void UiStateManager::setHasUnsavedSessionChanges(bool value)
{
    if (value == m_hasUnsavedSessionChanges)
        return;
    m_hasUnsavedSessionChanges = value;
    emit hasUnsavedSessionChangesChanged();
}

void UiStateManager::setActiveSessionId(int id)
{
    if (id == m_activeSessionId)
        return;
    m_activeSessionId = id;
    emit activeSessionIdChanged();
    // Stored after the signal, so a directly connected slot sees the new member while the settings
    // still hold the old id.
    writeSessionValue(ActiveSessionKey, id);
}

void UiStateManager::setViewedSessionId(int id)
{
    if (id == m_viewedSessionId)
        return;
    m_viewedSessionId = id;
    emit viewedSessionIdChanged();
    writeSessionValue(ViewedSessionKey, id);
}

void UiStateManager::setSessionListPageSize(int size)
{
    // Refused rather than clamped: the former size stays in force and no signal goes out.
    if (size < 1) {
        qWarning() << "UiStateManager::setSessionListPageSize - refusing page size" << size;
        return;
    }
    if (size == m_sessionListPageSize)
        return;
    m_sessionListPageSize = size;
    emit sessionListPageSizeChanged();
    writeSessionValue(PageSizeKey, size);
}

// Takes the rectangle as given, without the limits of restoredWindowGeometry(), and leaves storing
// to the destructor, so dragging a window does not write settings at each step.
void UiStateManager::setAppWindowGeometry(const QRect &geometry)
{
    if (geometry == m_appWindowGeometry)
        return;
    m_appWindowGeometry = geometry;
    emit appWindowGeometryChanged();
}

void UiStateManager::setDashboardEditMode(bool value)
{
    if (value == m_dashboardEditMode)
        return;
    m_dashboardEditMode = value;
    emit dashboardEditModeChanged();
}

QRect UiStateManager::restoredWindowGeometry(const QRect &saved)
{
    QRect rect = saved;
    // One side below its minimum resets both: 1200 x 200 becomes 400 x 300, not 1200 x 300.
    if (rect.width() < MinimumWindowWidth || rect.height() < MinimumWindowHeight)
        rect.setSize({MinimumWindowWidth, MinimumWindowHeight});
    // Each edge moves on its own: the right and bottom edges stay put.
    rect.setLeft(std::clamp(rect.left(), 0, MaximumWindowEdge));
    rect.setTop(std::clamp(rect.top(), 0, MaximumWindowEdge));
    if (rect.width() < 0)
        rect.setWidth(0);
    if (rect.height() < 0)
        rect.setHeight(0);
    // An oversized window keeps its position and shrinks to the largest supported size.
    rect.setWidth(std::min(rect.width(), MaximumWindowWidth));
    rect.setHeight(std::min(rect.height(), MaximumWindowHeight));
    return rect;
}

void UiStateManager::writeSessionValue(const QString &key, int value)
{
    QSettings settings;
    settings.beginGroup(SessionGroup);
    settings.setValue(key, value);
    settings.endGroup();
}
