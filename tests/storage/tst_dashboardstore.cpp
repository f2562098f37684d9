/*
 * Drives the storage of dashboards, widgets and signal bindings through one SqliteDataAccess
 * object and reads the rows back through it. Qt Test calls init() before each test function, which
 * opens a fresh database and creates the session that the test hangs its dashboards on, so no test
 * depends on rows of another. Binding lists are flattened to strings by bindingKeys(), so one
 * comparison covers content and order. Raw SQL through DatabaseFixture sets or counts what a test
 * wants to reach directly in the tables.
 */
#include <QtTest>

#include "tests/support/databasefixture.h"

// Dashboards, their widgets and the widgets' signal bindings.
class DashboardStoreTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first init(), so the names are set by the time a database is opened.
    void initTestCase() { DatabaseFixture::setApplicationNames(); }
    void init();
    void cleanupTestCase() { DatabaseFixture::closeConnection(); }

    void dashboardsNeedTheirSession();
    void activeDashboardIsRemembered();
    void dashboardsAndWidgetsListInOrder();
    void widgetGeometryAndConfiguration();
    void bindingsListByPaneThenOrder();
    void removingAPaneKeepsPanesDense();
    void bindingTriplesAreNotUnique();
    void deletionsCascadeDownTheTree();

private:
    QStringList bindingKeys(int widgetId);

    SqliteDataAccess m_dataAccess;
    // Replaced by init() for each test; the tests use this value plus one as the id of a session
    // that does not exist.
    int m_sessionId = -1;
};

void DashboardStoreTest::init()
{
    QVERIFY(DatabaseFixture::openFreshDatabase(m_dataAccess));
    m_sessionId = m_dataAccess.createSession(QStringLiteral("S"));
}

// Keeps the order in which getBindings() returns the rows, so comparing the result also checks the
// sorting. Signal "c" of "Udp" in pane 0 with sort order 1 becomes "Udp.c p0 o1".
QStringList DashboardStoreTest::bindingKeys(int widgetId)
{
    QStringList keys;
    const QList<WidgetSignalBindingDto> bindings = m_dataAccess.getBindings(widgetId);
    for (const WidgetSignalBindingDto &binding : bindings) {
        keys.append(QStringLiteral("%1.%2 p%3 o%4")
                        .arg(binding.interfaceName, binding.signalName)
                        .arg(binding.paneIndex)
                        .arg(binding.sortOrder));
    }
    return keys;
}

void DashboardStoreTest::dashboardsNeedTheirSession()
{
    // The expectation has to be set before the call that logs. The test also fails if the warning
    // never comes, which proves that the foreign key, and not something else, turned the row down.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^SqliteDataAccessImpl::createDashboard failed: \"FOREIGN KEY")));
    QCOMPARE(m_dataAccess.createDashboard(m_sessionId + 1, QStringLiteral("Lost")), -1);
    QVERIFY(m_dataAccess.getDashboardsForSession(m_sessionId + 1).isEmpty());
}

void DashboardStoreTest::activeDashboardIsRemembered()
{
    QCOMPARE(m_dataAccess.getActiveDashboardId(m_sessionId), -1);
    const int dashboard = m_dataAccess.createDashboard(m_sessionId, QStringLiteral("Main"));
    m_dataAccess.setActiveDashboard(m_sessionId, dashboard);
    QCOMPARE(m_dataAccess.getActiveDashboardId(m_sessionId), dashboard);
    // The column has no reference: the id outlives its dashboard and the store must cope.
    m_dataAccess.deleteDashboard(dashboard);
    QCOMPARE(m_dataAccess.getActiveDashboardId(m_sessionId), dashboard);

    // A session that is not there has none, and that is no failed read.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QCOMPARE(m_dataAccess.getActiveDashboardId(m_sessionId + 1), -1);
}

void DashboardStoreTest::dashboardsAndWidgetsListInOrder()
{
    // The names run against the creation order, and "Renamed" still sorts after "A", so a list
    // sorted by name would put the second dashboard first.
    const int first = m_dataAccess.createDashboard(m_sessionId, QStringLiteral("B"));
    const int second = m_dataAccess.createDashboard(m_sessionId, QStringLiteral("A"));
    m_dataAccess.renameDashboard(first, QStringLiteral("Renamed"));
    const QList<DashboardDto> dashboards = m_dataAccess.getDashboardsForSession(m_sessionId);
    QCOMPARE(dashboards.size(), 2);
    QCOMPARE(dashboards.at(0).id, first);
    QCOMPARE(dashboards.at(0).name, QStringLiteral("Renamed"));
    QCOMPARE(dashboards.at(0).sessionId, m_sessionId);
    QVERIFY(dashboards.at(0).createdAt.isValid());
    QCOMPARE(dashboards.at(1).id, second);

    const int gauge = m_dataAccess.addWidget(first, QStringLiteral("gauge"), 0, 0, 2, 2, QStringLiteral("RPM"));
    const int graph = m_dataAccess.addWidget(first, QStringLiteral("graph"), 2, 0, 4, 2, QString());
    const int card = m_dataAccess.addWidget(first, QStringLiteral("metric"), 0, 2, 1, 1, QStringLiteral("T"));
    // New widgets start with sort order 0. Raising the gauge to 1 puts it last, while graph and
    // card tie at 0 and stay in the order they were added.
    QVERIFY(DatabaseFixture::exec(QStringLiteral("UPDATE dashboard_widgets SET sort_order = 1 WHERE id = ?"), {gauge}));

    QList<int> ids;
    const QList<DashboardWidgetDto> widgets = m_dataAccess.getWidgetsForDashboard(first);
    for (const DashboardWidgetDto &widget : widgets)
        ids.append(widget.id);
    // The parentheses around the braces keep the preprocessor from splitting the list into macro
    // arguments at its commas.
    QCOMPARE(ids, QList<int>({graph, card, gauge}));
    QVERIFY(m_dataAccess.getWidgetsForDashboard(second).isEmpty());
}

void DashboardStoreTest::widgetGeometryAndConfiguration()
{
    const int dashboard = m_dataAccess.createDashboard(m_sessionId, QStringLiteral("D"));
    const int widget = m_dataAccess.addWidget(dashboard, QStringLiteral("gauge"), 1, 2, 3, 4, QStringLiteral("L"));
    DashboardWidgetDto stored = m_dataAccess.getWidgetsForDashboard(dashboard).first();
    QCOMPARE(stored.widgetType, QStringLiteral("gauge"));
    QCOMPARE(QList<int>({stored.col, stored.row, stored.colSpan, stored.rowSpan, stored.sortOrder}),
             QList<int>({1, 2, 3, 4, 0}));
    QCOMPARE(stored.label, QStringLiteral("L"));
    QVERIFY(stored.config.isEmpty());
    // An empty result could also come from a failed read. From here to the end of the test any
    // warning is a failure, so both a widget without configuration and an id without a widget must
    // be answered silently.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QVERIFY(m_dataAccess.getWidgetConfig(widget).isEmpty());
    QVERIFY(m_dataAccess.getWidgetConfig(widget + 1).isEmpty());

    m_dataAccess.updateWidgetGeometry(widget, 5, 6, 1, 2);
    // Holds an apostrophe and escaped double quotes, which would come back changed or break the
    // statement if the text were not passed through exactly as it is.
    const QString config = QStringLiteral("{\"paneCount\":2,\"title\":\"it's \\\"quoted\\\"\"}");
    m_dataAccess.setWidgetConfig(widget, config);
    // The earlier copy does not follow the updates, so the row is read again. All four geometry
    // values differ from the old ones, so a column left unwritten would show.
    stored = m_dataAccess.getWidgetsForDashboard(dashboard).first();
    QCOMPARE(QList<int>({stored.col, stored.row, stored.colSpan, stored.rowSpan}), QList<int>({5, 6, 1, 2}));
    QCOMPARE(stored.config, config);
    QCOMPARE(m_dataAccess.getWidgetConfig(widget), config);
}

void DashboardStoreTest::bindingsListByPaneThenOrder()
{
    const int dashboard = m_dataAccess.createDashboard(m_sessionId, QStringLiteral("D"));
    const int widget = m_dataAccess.addWidget(dashboard, QStringLiteral("graph"), 0, 0, 1, 1, QString());
    // The last two arguments are sort order, then pane: this call stores "Sim.a p1 o0". The rows
    // go in as a, b, c but must list as c, b, a, since pane 0 comes before pane 1 and order 1
    // before order 2.
    m_dataAccess.bindSignal(widget, QStringLiteral("Sim"), QStringLiteral("a"), 0, 1);
    m_dataAccess.bindSignal(widget, QStringLiteral("Sim"), QStringLiteral("b"), 2, 0);
    m_dataAccess.bindSignal(widget, QStringLiteral("Udp"), QStringLiteral("c"), 1, 0);
    QCOMPARE(bindingKeys(widget), QStringList({"Udp.c p0 o1", "Sim.b p0 o2", "Sim.a p1 o0"}));

    // Moving to another pane keeps the sort order.
    m_dataAccess.setBindingPane(widget, QStringLiteral("Sim"), QStringLiteral("b"), 1);
    // In pane 1, b still has order 2 and so lands behind a with order 0.
    QCOMPARE(bindingKeys(widget), QStringList({"Udp.c p0 o1", "Sim.a p1 o0", "Sim.b p1 o2"}));

    // Changes that match no binding are silent and leave the rows alone. Signal "a" exists, but
    // under "Sim", so unbinding it from "Nope" must not remove it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_dataAccess.setBindingPane(widget, QStringLiteral("Sim"), QStringLiteral("zzz"), 3);
    m_dataAccess.unbindSignal(widget, QStringLiteral("Nope"), QStringLiteral("a"));
    QCOMPARE(bindingKeys(widget).size(), 3);

    m_dataAccess.clearBindings(widget);
    QVERIFY(m_dataAccess.getBindings(widget).isEmpty());
}

void DashboardStoreTest::removingAPaneKeepsPanesDense()
{
    const int dashboard = m_dataAccess.createDashboard(m_sessionId, QStringLiteral("D"));
    const int widget = m_dataAccess.addWidget(dashboard, QStringLiteral("multigraph"), 0, 0, 1, 1, QString());
    const int other = m_dataAccess.addWidget(dashboard, QStringLiteral("multigraph"), 1, 0, 1, 1, QString());
    // Both widgets get the same three bindings, s0 to s2 in panes 0 to 2, so a statement that
    // forgot to filter by widget would alter the second one too.
    for (int pane = 0; pane < 3; ++pane) {
        m_dataAccess.bindSignal(widget, QStringLiteral("I"), QStringLiteral("s%1").arg(pane), 0, pane);
        m_dataAccess.bindSignal(other, QStringLiteral("I"), QStringLiteral("s%1").arg(pane), 0, pane);
    }

    // Clearing must come before shifting. Pane 1 loses s1, then s2 moves from pane 2 to 1; the
    // other way round, s2 would already be in pane 1 and be cleared with it.
    m_dataAccess.clearBindingsForPane(widget, 1);
    m_dataAccess.shiftBindingPanesDown(widget, 1);
    QCOMPARE(bindingKeys(widget), QStringList({"I.s0 p0 o0", "I.s2 p1 o0"}));
    QCOMPARE(bindingKeys(other), QStringList({"I.s0 p0 o0", "I.s1 p1 o0", "I.s2 p2 o0"}));
}

void DashboardStoreTest::bindingTriplesAreNotUnique()
{
    const int dashboard = m_dataAccess.createDashboard(m_sessionId, QStringLiteral("D"));
    const int widget = m_dataAccess.addWidget(dashboard, QStringLiteral("graph"), 0, 0, 1, 1, QString());
    m_dataAccess.bindSignal(widget, QStringLiteral("I"), QStringLiteral("s"), 0, 0);
    m_dataAccess.bindSignal(widget, QStringLiteral("I"), QStringLiteral("s"), 1, 0);
    m_dataAccess.bindSignal(widget, QStringLiteral("I"), QStringLiteral("t"), 2, 0);
    QCOMPARE(m_dataAccess.getBindings(widget).size(), 3);
    // Unbinding goes by interface and signal name, so it removes both rows of "s". The remaining
    // "t" keeps order 2: the gap in the sort orders is not closed.
    m_dataAccess.unbindSignal(widget, QStringLiteral("I"), QStringLiteral("s"));
    QCOMPARE(bindingKeys(widget), QStringList({"I.t p0 o2"}));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^SqliteDataAccessImpl::bindSignal failed: \"FOREIGN KEY")));
    // The expected warning is the only sign of the refusal that is checked here.
    m_dataAccess.bindSignal(widget + 100, QStringLiteral("I"), QStringLiteral("s"), 0, 0);
}

void DashboardStoreTest::deletionsCascadeDownTheTree()
{
    const int kept = m_dataAccess.createDashboard(m_sessionId, QStringLiteral("Kept"));
    const int doomed = m_dataAccess.createDashboard(m_sessionId, QStringLiteral("Doomed"));
    const int keptWidget = m_dataAccess.addWidget(kept, QStringLiteral("gauge"), 0, 0, 1, 1, QString());
    const int doomedWidget = m_dataAccess.addWidget(doomed, QStringLiteral("gauge"), 0, 0, 1, 1, QString());
    const int removedWidget = m_dataAccess.addWidget(kept, QStringLiteral("gauge"), 1, 0, 1, 1, QString());
    // One binding per widget, so each deletion below has a row at the lowest level to take along.
    for (int widget : {keptWidget, doomedWidget, removedWidget})
        m_dataAccess.bindSignal(widget, QStringLiteral("I"), QStringLiteral("s"), 0, 0);

    m_dataAccess.removeWidget(removedWidget);
    QVERIFY(m_dataAccess.getBindings(removedWidget).isEmpty());

    m_dataAccess.deleteDashboard(doomed);
    QVERIFY(m_dataAccess.getWidgetsForDashboard(doomed).isEmpty());
    QVERIFY(m_dataAccess.getBindings(doomedWidget).isEmpty());
    // Only the widget removed by hand is missing; deleting the other dashboard must not touch this
    // one.
    QCOMPARE(m_dataAccess.getWidgetsForDashboard(kept).size(), 1);
    QCOMPARE(m_dataAccess.getBindings(keptWidget).size(), 1);

    QVERIFY(m_dataAccess.deleteSession(m_sessionId));
    QVERIFY(m_dataAccess.getDashboardsForSession(m_sessionId).isEmpty());
    // Counts whole tables rather than asking by parent id, so a row left behind under any parent
    // would show.
    QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT COUNT(*) FROM dashboard_widgets")).toInt(), 0);
    QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT COUNT(*) FROM widget_signal_bindings")).toInt(), 0);
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DashboardStoreTest)
#include "tst_dashboardstore.moc"
