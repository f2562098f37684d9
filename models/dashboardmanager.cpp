/*
 * Passes dashboard edits from the page to the session database and turns drop positions into grid
 * cells. Most changes are handed to the write queue as a lambda that may run after the call has
 * returned, so these lambdas capture by value and read the current state when they run, not when
 * the user acted. Calls that must return an id use writeNow instead. Change signals generally
 * follow a successful store, so that listeners who read back find the new state; steps that belong
 * together run in one transaction and signal after it.
 */
#include "models/dashboardmanager.h"

#include "storage/databaselockwatch.h"
#include "storage/sqlitedataaccess.h"
#include "storage/writequeue.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPoint>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// These keys are part of the stored widget settings. Renaming one hides what is already stored: a
// widget with three panes would read as having one.
const QString PaneCountKey = QStringLiteral("paneCount");
const QString PanesKey = QStringLiteral("panes");

QVariantMap bindingToMap(const WidgetSignalBindingDto &binding)
{
    return {
        {QStringLiteral("interfaceName"), binding.interfaceName},
        {QStringLiteral("signalName"), binding.signalName},
        {QStringLiteral("sortOrder"), binding.sortOrder},
        {QStringLiteral("paneIndex"), binding.paneIndex},
    };
}

QString configJson(const QVariantMap &config)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(config)).toJson(QJsonDocument::Compact));
}

bool isBindingOf(const WidgetSignalBindingDto &binding, const QString &interfaceName, const QString &signalName)
{
    return binding.interfaceName == interfaceName && binding.signalName == signalName;
}

// Grid coordinate of a drop: away from the grid's start it is kept inside, never before it.
int clampToGrid(int cell, int span, int cells)
{
    if (cell < 0)
        return 0;
    // The outer max covers a span wider than the grid, where cells - span is negative. With 12
    // cells and span 4, cell 9 becomes 8; with span 14 the result is 0.
    return std::max(0, std::min(cell, cells - span));
}

} // namespace

DashboardManager::DashboardManager(QObject *parent)
    : QObject(parent)
    , m_dataAccess(SqliteDataAccess::instance())
{
}

DashboardManager &DashboardManager::instance()
{
    static DashboardManager manager;
    return manager;
}

DashboardManager *DashboardManager::create(QQmlEngine *engine, QJSEngine *)
{
    DashboardManager *manager = &instance();
    // The instance is a function-local static, so an engine that took ownership would delete an
    // object that was never allocated with new.
    if (engine)
        QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
    return manager;
}

int DashboardManager::getOrCreateSingleDashboard(int sessionId)
{
    const int active = m_dataAccess->getActiveDashboardId(sessionId);
    if (active > 0) {
        const QList<DashboardDto> dashboards = m_dataAccess->getDashboardsForSession(sessionId);
        const bool exists = std::any_of(dashboards.cbegin(), dashboards.cend(),
                                        [active](const DashboardDto &dashboard) { return dashboard.id == active; });
        // The stored active id can outlive its dashboard. An id that is no longer in the session's
        // list counts as none, and a new dashboard is stored.
        if (exists)
            return active;
    }
    return storeFirstDashboard(sessionId);
}

int DashboardManager::storeFirstDashboard(int sessionId)
{
    // The dashboard and its place as the session's active one are stored together or not at all.
    int id = -1;
    const bool stored = m_dataAccess->inTransaction([&] {
        id = m_dataAccess->createDashboard(sessionId, QStringLiteral("Dashboard 1"));
        return id > 0 && m_dataAccess->setActiveDashboard(sessionId, id);
    });
    // id may already hold the number of a dashboard that the failed transaction undid, so stored
    // decides, not id.
    return stored ? id : -1;
}

QVariantList DashboardManager::loadDashboard(int id)
{
    const QVariantList widgets = widgetsOf(id);
    emit dashboardLoaded(id);
    return widgets;
}

// Unlike loadDashboard, which emits dashboardLoaded in every case, this emits it only after a full
// read. The lock is asked about after widgetsOf, so the answer also covers the reads of each
// widget's bindings.
QVariantMap DashboardManager::readDashboard(int id)
{
    const QVariantList widgets = widgetsOf(id);
    // A read that met a database held by another program came back short, not empty.
    const bool read = !DatabaseLockWatch::instance()->isBlocked();
    if (read)
        emit dashboardLoaded(id);
    return {{QStringLiteral("read"), read}, {QStringLiteral("widgets"), widgets}};
}

QVariantList DashboardManager::widgetsOf(int dashboardId)
{
    QVariantList widgets;
    for (const DashboardWidgetDto &widget : m_dataAccess->getWidgetsForDashboard(dashboardId)) {
        // The config goes out as the stored JSON text, while widgetConfig parses it. The bindings
        // take a further read for each widget.
        widgets.append(QVariantMap{
                {QStringLiteral("widgetId"), widget.id},
                {QStringLiteral("dashboardId"), widget.dashboardId},
                {QStringLiteral("widgetType"), widget.widgetType},
                {QStringLiteral("col"), widget.col},
                {QStringLiteral("row"), widget.row},
                {QStringLiteral("colSpan"), widget.colSpan},
                {QStringLiteral("rowSpan"), widget.rowSpan},
                {QStringLiteral("label"), widget.label},
                {QStringLiteral("sortOrder"), widget.sortOrder},
                {QStringLiteral("config"), widget.config.isNull() ? QString(QLatin1String("")) : widget.config},
                {QStringLiteral("bindings"), getBindings(widget.id)},
        });
    }
    return widgets;
}

int DashboardManager::addWidget(int dashboardId, const QString &widgetType, int col, int row, int colSpan,
                                int rowSpan, const QString &label)
{
    int id = -1;
    // The caller needs the id at once, so this write is not left waiting. Capturing id by
    // reference works only because the lambda runs before writeNow returns; a write handed to
    // write must not do this.
    if (!WriteQueue::instance()->writeNow(tr("The new widget"), [&] {
            id = m_dataAccess->addWidget(dashboardId, widgetType, col, row, colSpan, rowSpan, label);
            return id > 0;
        }))
        return -1;
    emit widgetAdded(id);
    return id;
}

void DashboardManager::removeWidget(int widgetId)
{
    // Emitted before the delete is written, unlike the other change signals, so listeners hear of
    // the removal even while the write still waits.
    emit widgetRemoved(widgetId);
    WriteQueue::instance()->write(this, tr("Removing a widget"), [this, widgetId] {
        return m_dataAccess->removeWidget(widgetId);
    });
}

void DashboardManager::updateWidgetGeometry(int widgetId, int col, int row, int colSpan, int rowSpan)
{
    // No signal follows the store, so a listener that shows the geometry is not told of the
    // change.
    WriteQueue::instance()->write(this, tr("A widget's place and size"), [=] {
        return m_dataAccess->updateWidgetGeometry(widgetId, col, row, colSpan, rowSpan);
    });
}

void DashboardManager::bindSignal(int widgetId, const QString &interfaceName, const QString &signalName,
                                  bool isSingleSignal, int paneIndex)
{
    // A single-signal widget ignores paneIndex, as storeSingleBinding stores into pane 0. For the
    // others the range is 0 to 2, taken from MaxPaneCount and not from the widget's own pane
    // count.
    if (!isSingleSignal && !isPaneIndex(paneIndex))
        return;
    WriteQueue::instance()->write(this, tr("A signal dropped on a widget"), [=] {
        return isSingleSignal ? storeSingleBinding(widgetId, interfaceName, signalName)
                              : storeBinding(widgetId, interfaceName, signalName, paneIndex);
    });
}

bool DashboardManager::storeSingleBinding(int widgetId, const QString &interfaceName, const QString &signalName)
{
    // The widget keeps its old signal when the new one cannot be stored.
    if (!m_dataAccess->inTransaction([&] {
            return m_dataAccess->clearBindings(widgetId)
                    && m_dataAccess->bindSignal(widgetId, interfaceName, signalName, 0, 0);
        }))
        return false;
    // Emitted after the transaction, so a listener calling getBindings reads the new signal and
    // not the cleared state in between.
    emit bindingsChanged(widgetId);
    return true;
}

bool DashboardManager::storeBinding(int widgetId, const QString &interfaceName, const QString &signalName,
                                    int paneIndex)
{
    // Serves as both the limit check and the new sort order: in a pane that holds two signals, the
    // third is stored with sort order 2.
    int inPane = 0;
    for (const WidgetSignalBindingDto &binding : m_dataAccess->getBindings(widgetId)) {
        if (binding.paneIndex == paneIndex)
            ++inPane;
        // A match ends the call while inPane is still incomplete; storePaneMove counts the target
        // pane itself.
        if (isBindingOf(binding, interfaceName, signalName)) {
            // A signal is bound to a widget at most once; binding it again means moving it.
            return binding.paneIndex == paneIndex || storePaneMove(widgetId, interfaceName, signalName, paneIndex);
        }
    }
    // The seventh signal for a pane is dropped. True tells the queue that nothing is left to
    // store, and no bindingsChanged goes out.
    if (inPane >= MaxSignalsPerPane)
        return true;
    if (!m_dataAccess->bindSignal(widgetId, interfaceName, signalName, inPane, paneIndex))
        return false;
    emit bindingsChanged(widgetId);
    return true;
}

void DashboardManager::bindSignal(int widgetId, const QString &interfaceName, const QString &signalName,
                                  bool isSingleSignal)
{
    // Without a pane the signal goes to pane 0, which each widget has.
    bindSignal(widgetId, interfaceName, signalName, isSingleSignal, 0);
}

void DashboardManager::moveSignalToPane(int widgetId, const QString &interfaceName, const QString &signalName,
                                        int paneIndex)
{
    if (!isPaneIndex(paneIndex))
        return;
    WriteQueue::instance()->write(this, tr("A signal moved to another pane"), [=] {
        return storePaneMove(widgetId, interfaceName, signalName, paneIndex);
    });
}

// One pass both counts the target pane and looks for the signal in the other panes. A signal
// already in the target, one not bound to the widget and a target that already holds six all
// return true without a store or a signal.
bool DashboardManager::storePaneMove(int widgetId, const QString &interfaceName, const QString &signalName,
                                     int paneIndex)
{
    int inTargetPane = 0;
    bool boundElsewhere = false;
    for (const WidgetSignalBindingDto &binding : m_dataAccess->getBindings(widgetId)) {
        const bool named = isBindingOf(binding, interfaceName, signalName);
        if (binding.paneIndex == paneIndex) {
            if (named)
                return true;
            ++inTargetPane;
        } else if (named) {
            boundElsewhere = true;
        }
    }
    if (!boundElsewhere || inTargetPane >= MaxSignalsPerPane)
        return true;
    if (!m_dataAccess->setBindingPane(widgetId, interfaceName, signalName, paneIndex))
        return false;
    emit bindingsChanged(widgetId);
    return true;
}

int DashboardManager::paneCount(int widgetId)
{
    // A missing key or an empty config gives 1. A value that is no number converts to 0 and is
    // raised to 1, and a stored 7 reads as 3.
    const int count = widgetConfig(widgetId).value(PaneCountKey, 1).toInt();
    return std::clamp(count, MinPaneCount, MaxPaneCount);
}

void DashboardManager::addPane(int widgetId)
{
    WriteQueue::instance()->write(this, tr("A new pane"), [this, widgetId] {
        // Read inside the write, so additions that waited together build on each other: from one
        // pane, two of them give 2 and then 3, and a third changes nothing.
        const int count = paneCount(widgetId);
        if (count >= MaxPaneCount)
            return true;
        QVariantMap config = widgetConfig(widgetId);
        config.insert(PaneCountKey, count + 1);
        return storeWidgetConfig(widgetId, config);
    });
}

void DashboardManager::removePane(int widgetId, int paneIndex)
{
    WriteQueue::instance()->write(this, tr("Removing a pane"), [=] { return storePaneRemoval(widgetId, paneIndex); });
}

bool DashboardManager::storePaneRemoval(int widgetId, int paneIndex)
{
    const int count = paneCount(widgetId);
    // The last pane stays. The index is checked when the write runs, because an earlier removal
    // may have lowered the count since the call.
    if (count <= 1 || paneIndex < 0 || paneIndex >= count)
        return true;
    QVariantMap config = widgetConfig(widgetId);
    config.insert(PaneCountKey, count - 1);
    QVariantList panes = config.value(PanesKey).toList();
    // The settings list may be shorter than the pane count. Where the pane has an entry, it must
    // go too, so that entry i keeps describing pane i.
    if (paneIndex < panes.size()) {
        panes.removeAt(paneIndex);
        config.insert(PanesKey, panes);
    }
    // The pane's bindings, the shift of the later panes and the settings go together or not at all.
    const bool stored = m_dataAccess->inTransaction([&] {
        // Clearing has to come before shifting. Removing pane 1 of 3 deletes its bindings, then
        // moves those of pane 2 to pane 1; shifted first, they would land in pane 1 and be cleared
        // with it.
        return m_dataAccess->clearBindingsForPane(widgetId, paneIndex)
                && m_dataAccess->shiftBindingPanesDown(widgetId, paneIndex)
                && m_dataAccess->setWidgetConfig(widgetId, configJson(config));
    });
    if (!stored)
        return false;
    // Both signals wait for the transaction, which is why the settings are not stored through
    // storeWidgetConfig: that would emit its signal from inside it.
    emit bindingsChanged(widgetId);
    emit widgetConfigChanged(widgetId);
    return true;
}

QVariantMap DashboardManager::widgetConfig(int widgetId)
{
    const QString text = m_dataAccess->getWidgetConfig(widgetId);
    // A widget without settings is normal and gives an empty map without a warning.
    if (text.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Valid JSON that is not an object, such as an array, is refused as well. Callers get an empty
    // map and so fall back to their defaults, for example one pane.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning() << "DashboardManager::widgetConfig - unreadable config for widget" << widgetId
                   << error.errorString();
        return {};
    }
    return document.object().toVariantMap();
}

void DashboardManager::setWidgetConfig(int widgetId, const QVariantMap &config)
{
    WriteQueue::instance()->write(this, tr("A widget's settings"), [=] {
        // Merges by top-level key at the time of the write: passing only "panes" keeps the stored
        // "paneCount". A nested value is replaced whole, and leaving a key out does not remove it.
        QVariantMap merged = widgetConfig(widgetId);
        for (auto it = config.constBegin(); it != config.constEnd(); ++it)
            merged.insert(it.key(), it.value());
        return storeWidgetConfig(widgetId, merged);
    });
}

void DashboardManager::unbindSignal(int widgetId, const QString &interfaceName, const QString &signalName)
{
    WriteQueue::instance()->write(this, tr("A signal removed from a widget"), [=] {
        if (!m_dataAccess->unbindSignal(widgetId, interfaceName, signalName))
            return false;
        // Sent from inside the write, so after a wait it comes when the binding is really gone,
        // not when the user asked.
        emit bindingsChanged(widgetId);
        return true;
    });
}

void DashboardManager::clearBindings(int widgetId)
{
    WriteQueue::instance()->write(this, tr("Signals removed from a widget"), [this, widgetId] {
        if (!m_dataAccess->clearBindings(widgetId))
            return false;
        emit bindingsChanged(widgetId);
        return true;
    });
}

QVariantList DashboardManager::getBindings(int widgetId)
{
    QVariantList bindings;
    for (const WidgetSignalBindingDto &binding : m_dataAccess->getBindings(widgetId))
        bindings.append(bindingToMap(binding));
    return bindings;
}

QVariantMap DashboardManager::readBindings(int widgetId)
{
    // The argument is evaluated before readAnswer starts, so the bindings have been read by the
    // time the answer is put together.
    return DatabaseLockWatch::readAnswer(QStringLiteral("bindings"), getBindings(widgetId));
}

QVariantMap DashboardManager::readWidgetConfig(int widgetId)
{
    return DatabaseLockWatch::readAnswer(QStringLiteral("config"), widgetConfig(widgetId));
}

int DashboardManager::createDashboard(int sessionId, const QString &name)
{
    int id = -1;
    if (!WriteQueue::instance()->writeNow(tr("The new dashboard"), [&] {
            id = m_dataAccess->createDashboard(sessionId, name);
            return id > 0;
        }))
        return -1;
    // Only the list changes here. The new dashboard does not become the session's active one, as
    // it does in storeFirstDashboard.
    emit dashboardListChanged();
    return id;
}

QVariantMap DashboardManager::createFirstDashboard(int sessionId)
{
    int id = -1;
    const bool stored = WriteQueue::instance()->writeNow(
            tr("The session's first dashboard"),
            [&] {
                // Whether the session really has no dashboard is for the caller to know; it is not
                // checked here.
                id = storeFirstDashboard(sessionId);
                return id > 0;
            },
            WriteQueue::Maker::Program);
    if (stored)
        emit dashboardListChanged();
    // "held" separates the two failures: true means that the database is blocked and trying again
    // later makes sense, false with id -1 means that the store failed for another reason.
    return {{QStringLiteral("id"), stored ? id : -1},
            {QStringLiteral("held"), !stored && DatabaseLockWatch::instance()->isBlocked()}};
}

void DashboardManager::deleteDashboard(int id)
{
    WriteQueue::instance()->write(this, tr("Deleting a dashboard"), [this, id] {
        if (!m_dataAccess->deleteDashboard(id))
            return false;
        emit dashboardListChanged();
        return true;
    });
}

void DashboardManager::renameDashboard(int id, const QString &name)
{
    WriteQueue::instance()->write(this, tr("A dashboard's name"), [=] {
        if (!m_dataAccess->renameDashboard(id, name))
            return false;
        emit dashboardListChanged();
        return true;
    });
}

QVariantList DashboardManager::loadDashboardsForSession(int sessionId)
{
    QVariantList dashboards;
    for (const DashboardDto &dashboard : m_dataAccess->getDashboardsForSession(sessionId))
        dashboards.append(QVariantMap{{QStringLiteral("id"), dashboard.id}, {QStringLiteral("name"), dashboard.name}});
    return dashboards;
}

QVariantMap DashboardManager::readDashboardsForSession(int sessionId)
{
    const QVariantList dashboards = loadDashboardsForSession(sessionId);
    const int activeId = getActiveDashboardId(sessionId);
    // Asked after both reads, so the one flag speaks for the list and for the active id.
    return {{QStringLiteral("read"), !DatabaseLockWatch::instance()->isBlocked()},
            {QStringLiteral("dashboards"), dashboards},
            {QStringLiteral("activeId"), activeId}};
}

int DashboardManager::getActiveDashboardId(int sessionId)
{
    return m_dataAccess->getActiveDashboardId(sessionId);
}

void DashboardManager::setActiveDashboard(int sessionId, int dashboardId)
{
    // Emits nothing: dashboardListChanged covers creating, deleting and renaming, not the choice
    // of the active dashboard.
    WriteQueue::instance()->write(this, tr("The dashboard a session opens with"), [=] {
        return m_dataAccess->setActiveDashboard(sessionId, dashboardId);
    });
}

void DashboardManager::storeOpenedDashboard(int sessionId, int dashboardId)
{
    WriteQueue::instance()->writeNow(
            tr("The dashboard a session opens with"),
            [=] { return m_dataAccess->setActiveDashboard(sessionId, dashboardId); }, WriteQueue::Maker::Program);
}

// Replaces the whole stored text, so callers pass the complete settings, as addPane and
// setWidgetConfig do by changing a fresh copy from widgetConfig.
bool DashboardManager::storeWidgetConfig(int widgetId, const QVariantMap &config)
{
    if (!m_dataAccess->setWidgetConfig(widgetId, configJson(config)))
        return false;
    emit widgetConfigChanged(widgetId);
    return true;
}

GridSnapHelper::GridSnapHelper(QObject *parent)
    : QObject(parent)
{
}

QPoint GridSnapHelper::snapToGrid(double canvasX, double canvasY, double hotspotX, double hotspotY, int colSpan,
                                  int rowSpan, double cellWidth, double cellHeight, int columns, int rows) const
{
    // Written as negated comparisons so that NaN is caught along with zero and negative sizes,
    // before the divisions below.
    if (!(cellWidth > 0) || !(cellHeight > 0))
        return {0, 0};
    // Subtracting the hotspot gives the widget's left edge, which goes to the nearest column:
    // canvasX 250, hotspotX 30 and cellWidth 100 give 2.2 and so column 2.
    const double colValue = std::round((canvasX - hotspotX) / cellWidth);
    const double rowValue = std::round((canvasY - hotspotY) / cellHeight);
    // Saturate before converting: a drop far outside must not overflow the int.
    const auto toCell = [](double value) {
        // std::clamp would pass NaN through, and converting NaN to int is undefined.
        if (std::isnan(value))
            return 0;
        return int(std::clamp(value, double(std::numeric_limits<int>::min() / 2),
                              double(std::numeric_limits<int>::max() / 2)));
    };
    // Negative cells become 0 and cells too far out become the last that fits: with 12 columns and
    // span 3, a saturated 1073741823 ends at column 9.
    return {clampToGrid(toCell(colValue), colSpan, columns), clampToGrid(toCell(rowValue), rowSpan, rows)};
}
