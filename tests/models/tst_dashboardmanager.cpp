/*
 * Checks the dashboard manager against a real SQLite database, and the grid snapping helper by
 * plain calculation. Each test gets a fresh database with one session and its dashboard, changes
 * it through the manager, then compares what is read back with the signals sent. Failures are
 * provoked inside the database: a temporary trigger refuses one kind of statement, and a separate
 * holder keeps the file locked. In those tests the shared write queue shows whether a change was
 * refused and reported, or is waiting to be stored later.
 */
#include "models/dashboardmanager.h"
#include "storage/sqlitedataaccess.h"
#include "storage/writequeue.h"
#include "tests/support/databasefixture.h"
#include "tests/support/databaseholder.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTest>

class TestDashboardManager : public QObject
{
    Q_OBJECT

private:
    // Reads the bindings back through the manager and keeps the names of one pane in the order
    // getBindings() returns them, so callers can check both content and order.
    QStringList signalsInPane(int widgetId, int pane)
    {
        QStringList names;
        for (const QVariant &binding : m_manager->getBindings(widgetId)) {
            const QVariantMap map = binding.toMap();
            if (map.value(QStringLiteral("paneIndex")).toInt() == pane)
                names.append(map.value(QStringLiteral("signalName")).toString());
        }
        return names;
    }

    // Adds a 2 by 2 widget at the top left of the test's dashboard and returns its id. The default
    // type takes several signals in several panes; tests of a single signal pass another type.
    int newWidget(const QString &type = QStringLiteral("multiGraph"))
    {
        return m_manager->addWidget(m_dashboardId, type, 0, 0, 2, 2, QStringLiteral("W"));
    }

private slots:
    void initTestCase() { DatabaseFixture::setApplicationNames(); }

    // Runs before each test function and each data row. If a check in here fails, QtTest skips the
    // test function, so tests can rely on valid session and dashboard ids.
    void init()
    {
        QVERIFY(DatabaseFixture::openFreshDatabase(*SqliteDataAccess::instance()));
        m_manager = std::make_unique<DashboardManager>();
        m_sessionId = SqliteDataAccess::instance()->createSession(QStringLiteral("S"));
        QVERIFY(m_sessionId > 0);
        m_dashboardId = m_manager->getOrCreateSingleDashboard(m_sessionId);
        QVERIFY(m_dashboardId > 0);
    }

    // Destroying the manager also ends its connections, including those to lambdas that refer to
    // local variables of a finished test.
    void cleanup() { m_manager.reset(); }

    // Asking again must return the active dashboard and not add a second one. The name "Dashboard
    // 1" is the one given to the first dashboard of a session.
    void singleDashboardIsCreatedOnce()
    {
        QCOMPARE(m_manager->getActiveDashboardId(m_sessionId), m_dashboardId);
        // The spy starts after the dashboard was made in init(), so the later count of 2 stands
        // for one creation and one deletion; the repeated request in between sends nothing.
        QSignalSpy listChanged(m_manager.get(), &DashboardManager::dashboardListChanged);
        QCOMPARE(m_manager->getOrCreateSingleDashboard(m_sessionId), m_dashboardId);
        const QVariantList dashboards = m_manager->loadDashboardsForSession(m_sessionId);
        QCOMPARE(dashboards.size(), 1);
        QCOMPARE(dashboards.first().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Dashboard 1"));

        // An active dashboard deleted meanwhile leads to a new one, even beside others.
        const int other = m_manager->createDashboard(m_sessionId, QStringLiteral("Other"));
        QVERIFY(other > 0);
        m_manager->deleteDashboard(m_dashboardId);
        QCOMPARE(listChanged.size(), 2);
        const int recreated = m_manager->getOrCreateSingleDashboard(m_sessionId);
        // The remaining dashboard is not adopted as a replacement: the new id differs from both
        // earlier ones, and it becomes the active one.
        QVERIFY(recreated > 0 && recreated != other && recreated != m_dashboardId);
        QCOMPARE(m_manager->getActiveDashboardId(m_sessionId), recreated);
    }

    // Follows one gauge through adding, moving, binding, configuring and removing, and reads it
    // back with loadDashboard().
    void widgetsLoadWithBindingsAndRawConfig()
    {
        QSignalSpy loaded(m_manager.get(), &DashboardManager::dashboardLoaded);
        // An empty dashboard still announces that it was loaded, so a listener is told even when
        // there is nothing to show.
        QCOMPARE(m_manager->loadDashboard(m_dashboardId), QVariantList());
        QCOMPARE(loaded.size(), 1);

        QSignalSpy added(m_manager.get(), &DashboardManager::widgetAdded);
        const int gauge = m_manager->addWidget(m_dashboardId, QStringLiteral("gauge"), 3, 1, 2, 2, QStringLiteral("G"));
        QCOMPARE(added.size(), 1);
        // Replaces the position 3,1 given at creation; the checks below expect column 4, row 5 and
        // a span of 3 columns.
        m_manager->updateWidgetGeometry(gauge, 4, 5, 3, 1);
        m_manager->bindSignal(gauge, QStringLiteral("sim"), QStringLiteral("a"), true);
        m_manager->setWidgetConfig(gauge, {{QStringLiteral("min"), 0}});

        const QVariantList widgets = m_manager->loadDashboard(m_dashboardId);
        QCOMPARE(widgets.size(), 1);
        const QVariantMap widget = widgets.first().toMap();
        QCOMPARE(widget.value(QStringLiteral("widgetType")).toString(), QStringLiteral("gauge"));
        QCOMPARE(widget.value(QStringLiteral("col")).toInt(), 4);
        QCOMPARE(widget.value(QStringLiteral("row")).toInt(), 5);
        QCOMPARE(widget.value(QStringLiteral("colSpan")).toInt(), 3);
        // loadDashboard() hands the configuration out as its stored JSON text, whereas
        // widgetConfig() returns it parsed as a map.
        QCOMPARE(widget.value(QStringLiteral("config")).toString(), QStringLiteral("{\"min\":0}"));
        const QVariantList bindings = widget.value(QStringLiteral("bindings")).toList();
        QCOMPARE(bindings.size(), 1);
        QCOMPARE(bindings.first().toMap().value(QStringLiteral("interfaceName")).toString(), QStringLiteral("sim"));

        QSignalSpy removed(m_manager.get(), &DashboardManager::widgetRemoved);
        m_manager->removeWidget(gauge);
        QCOMPARE(removed.size(), 1);
        QVERIFY(m_manager->loadDashboard(m_dashboardId).isEmpty());
        // The bindings must go with the widget, or they would remain for an id that no longer
        // exists.
        QVERIFY(m_manager->getBindings(gauge).isEmpty());
    }

    // The pane count must lie in 1 to 3 whatever is stored: 7 becomes 3, -2 becomes 1, and a text
    // that is no number also gives 1.
    void configMergesAndPaneCountIsClamped_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("panes");
        // An invalid QVariant tells the test to store no pane count, which covers a widget that
        // has none.
        QTest::newRow("absent") << QVariant() << 1;
        QTest::newRow("zero") << QVariant(0) << 1;
        QTest::newRow("negative") << QVariant(-2) << 1;
        QTest::newRow("seven") << QVariant(7) << 3;
        QTest::newRow("text") << QVariant(QStringLiteral("many")) << 1;
        QTest::newRow("two") << QVariant(2) << 2;
    }

    void configMergesAndPaneCountIsClamped()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, panes);
        const int widget = newWidget();
        QVERIFY(m_manager->widgetConfig(widget).isEmpty());
        // The title is stored by a separate call before the pane count. Finding it afterwards
        // proves that setWidgetConfig() merges keys instead of replacing the whole configuration.
        m_manager->setWidgetConfig(widget, {{QStringLiteral("title"), QStringLiteral("T")}});
        if (stored.isValid())
            m_manager->setWidgetConfig(widget, {{QStringLiteral("paneCount"), stored}});
        QCOMPARE(m_manager->paneCount(widget), panes);
        QCOMPARE(m_manager->widgetConfig(widget).value(QStringLiteral("title")).toString(), QStringLiteral("T"));
    }

    void unreadableConfigReadsEmpty()
    {
        const int widget = newWidget();
        // Writes past the manager, which takes a map and so could not store this. The text is
        // valid JSON, but an array where an object is needed.
        SqliteDataAccess::instance()->setWidgetConfig(widget, QStringLiteral("[1,2]"));
        // QtTest also fails the test if the announced message does not appear, so the warning
        // itself is checked here.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(
                QStringLiteral("^DashboardManager::widgetConfig - unreadable config for widget %1 ").arg(widget)));
        QVERIFY(m_manager->widgetConfig(widget).isEmpty());
    }

    // Walks one widget through the binding rules: six signals to a pane, pane numbers 0 to 2, one
    // place for a signal, and a single binding that replaces the rest. A refused or pointless
    // request sends no bindingsChanged.
    void bindingIntoPanes()
    {
        const int widget = newWidget();
        QSignalSpy changed(m_manager.get(), &DashboardManager::bindingsChanged);
        for (int i = 0; i < 7; ++i)
            m_manager->bindSignal(widget, QStringLiteral("sim"), QStringLiteral("s%1").arg(i), false, 0);
        // Seven signals, s0 to s6, were offered. The seventh is dropped without a signal, hence
        // six bindings and six notifications.
        QCOMPARE(signalsInPane(widget, 0).size(), 6);
        QCOMPARE(changed.size(), 6);
        // The limit applies to a pane and not to the widget, so the refused s6 fits into pane 1.
        m_manager->bindSignal(widget, QStringLiteral("sim"), QStringLiteral("s6"), false, 1);
        QCOMPARE(signalsInPane(widget, 1), QStringList{QStringLiteral("s6")});

        m_manager->bindSignal(widget, QStringLiteral("sim"), QStringLiteral("x"), false, 3);
        m_manager->bindSignal(widget, QStringLiteral("sim"), QStringLiteral("x"), false, -1);
        changed.clear();
        // s0 is already bound in pane 0, so there is nothing to store or announce.
        m_manager->bindSignal(widget, QStringLiteral("sim"), QStringLiteral("s0"), false, 0);
        QCOMPARE(changed.size(), 0);

        // Binding again into another pane moves the signal and keeps its sort order.
        m_manager->bindSignal(widget, QStringLiteral("sim"), QStringLiteral("s2"), false, 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(signalsInPane(widget, 1), (QStringList{QStringLiteral("s6"), QStringLiteral("s2")}));
        // s2 was the third signal bound into pane 0, so its order counted from 0 is 2. The check
        // above has shown that s2 is bound, so the comparison in the loop is reached.
        for (const QVariant &binding : m_manager->getBindings(widget)) {
            const QVariantMap map = binding.toMap();
            if (map.value(QStringLiteral("signalName")) == QStringLiteral("s2"))
                QCOMPARE(map.value(QStringLiteral("sortOrder")).toInt(), 2);
        }
        // Pane 0 has room again, a full target pane refuses a move.
        for (int i = 0; i < 4; ++i)
            m_manager->bindSignal(widget, QStringLiteral("sim"), QStringLiteral("p1_%1").arg(i), false, 1);
        // Pane 1 held s6 and s2; the four new ones fill it to six, which sets up the refused move
        // of s0.
        QCOMPARE(signalsInPane(widget, 1).size(), 6);
        changed.clear();
        m_manager->moveSignalToPane(widget, QStringLiteral("sim"), QStringLiteral("s0"), 1);
        // A signal that was not bound before is not created by a move, even when the target pane
        // has room.
        m_manager->moveSignalToPane(widget, QStringLiteral("sim"), QStringLiteral("unbound"), 2);
        QCOMPARE(changed.size(), 0);

        // The last but one argument true asks for a single binding: it removes the bindings of all
        // panes and puts the new one into pane 0, although pane 2 is passed.
        m_manager->bindSignal(widget, QStringLiteral("sim"), QStringLiteral("only"), true, 2);
        QCOMPARE(signalsInPane(widget, 0), QStringList{QStringLiteral("only")});
        QCOMPARE(m_manager->getBindings(widget).size(), 1);

        m_manager->unbindSignal(widget, QStringLiteral("sim"), QStringLiteral("only"));
        QVERIFY(m_manager->getBindings(widget).isEmpty());
    }

    // A pane's bindings and its entry in the "panes" list have to move together, or a graph would
    // show its signals with the settings of a neighbour.
    void removingAPaneShiftsBindingsAndSettings()
    {
        const int widget = newWidget();
        m_manager->addPane(widget);
        m_manager->addPane(widget);
        QCOMPARE(m_manager->paneCount(widget), 3);
        QSignalSpy configChanged(m_manager.get(), &DashboardManager::widgetConfigChanged);
        // The widget starts with one pane and has three after two additions. A further one is
        // refused and leaves the configuration unannounced.
        m_manager->addPane(widget);
        QCOMPARE(configChanged.size(), 0);

        m_manager->setWidgetConfig(widget, {{QStringLiteral("panes"),
                                             QVariantList{QVariantMap{{QStringLiteral("y"), 0}},
                                                          QVariantMap{{QStringLiteral("y"), 1}},
                                                          QVariantMap{{QStringLiteral("y"), 2}}}}});
        // Signal pN and the setting y = N both carry the original pane number, so after a removal
        // one can see which pane moved where.
        for (int pane = 0; pane < 3; ++pane)
            m_manager->bindSignal(widget, QStringLiteral("sim"), QStringLiteral("p%1").arg(pane), false, pane);

        // Both lambdas append to one list because two separate spies could not show which signal
        // came first.
        QStringList order;
        connect(m_manager.get(), &DashboardManager::bindingsChanged, this, [&] { order << QStringLiteral("bindings"); });
        connect(m_manager.get(), &DashboardManager::widgetConfigChanged, this, [&] { order << QStringLiteral("config"); });
        // Valid panes are 0 to 2 here, so -1 and 3 lie just outside at either end and must change
        // nothing.
        m_manager->removePane(widget, -1);
        m_manager->removePane(widget, 3);
        QVERIFY(order.isEmpty());
        // Removing the middle pane drops p1 and shifts p2 from pane 2 to pane 1. The settings with
        // y = 2 follow it to list position 1.
        m_manager->removePane(widget, 1);
        QCOMPARE(order, (QStringList{QStringLiteral("bindings"), QStringLiteral("config")}));

        QCOMPARE(m_manager->paneCount(widget), 2);
        QCOMPARE(signalsInPane(widget, 0), QStringList{QStringLiteral("p0")});
        QCOMPARE(signalsInPane(widget, 1), QStringList{QStringLiteral("p2")});
        const QVariantList panes = m_manager->widgetConfig(widget).value(QStringLiteral("panes")).toList();
        QCOMPARE(panes.size(), 2);
        QCOMPARE(panes.at(1).toMap().value(QStringLiteral("y")).toInt(), 2);

        m_manager->removePane(widget, 0);
        order.clear();
        // The first removal left one pane. The last pane cannot be removed, so neither signal is
        // sent and the count stays at 1.
        m_manager->removePane(widget, 0);
        QVERIFY(order.isEmpty());
        QCOMPARE(m_manager->paneCount(widget), 1);
    }

    // Each row refuses a later step of a write that consists of several, so the steps before it
    // have to be undone as well.
    void failedWriteLeavesNothingHalfDone_data()
    {
        QTest::addColumn<QString>("refusal"); // a trigger that makes one statement of the write fail
        QTest::addColumn<QString>("write");
        QTest::addColumn<int>("reported"); // refusals the user is told of
        // Nothing is reported through the write queue for this one; the caller learns of the
        // failure from the returned -1.
        QTest::addRow("new dashboard, its activation refused")
                << QStringLiteral("BEFORE UPDATE OF active_dashboard_id ON sessions") << QStringLiteral("dashboard") << 0;
        QTest::addRow("single signal, the new binding refused")
                << QStringLiteral("BEFORE INSERT ON widget_signal_bindings") << QStringLiteral("single") << 1;
        QTest::addRow("pane removal, the settings refused")
                << QStringLiteral("BEFORE UPDATE OF config ON dashboard_widgets") << QStringLiteral("pane") << 1;
    }

    // Sets up all three situations in each row and then performs one of them, so the checks at the
    // end also show that the widgets not involved were left alone.
    void failedWriteLeavesNothingHalfDone()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, write);
        QFETCH(int, reported);
        const int single = newWidget(QStringLiteral("gauge"));
        m_manager->bindSignal(single, QStringLiteral("sim"), QStringLiteral("old"), true);
        const int multi = newWidget();
        m_manager->addPane(multi);
        m_manager->bindSignal(multi, QStringLiteral("sim"), QStringLiteral("p0"), false, 0);
        m_manager->bindSignal(multi, QStringLiteral("sim"), QStringLiteral("p1"), false, 1);
        // This session has no dashboard yet, so asking for its single dashboard has to insert one
        // and then activate it. It is made before the trigger exists.
        const int otherSession = SqliteDataAccess::instance()->createSession(QStringLiteral("T"));
        const QVariant dashboardsBefore = DatabaseFixture::scalar(QStringLiteral("SELECT count(*) FROM dashboards"));

        // In SQLite, RAISE(ABORT) undoes the current statement but leaves earlier statements of an
        // open transaction in place. The full return to the old state checked below therefore
        // needs a rollback of the transaction.
        QVERIFY(DatabaseFixture::exec(QStringLiteral("CREATE TEMP TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                              .arg(refusal)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("failed: .*refused")));
        QSignalSpy bindings(m_manager.get(), &DashboardManager::bindingsChanged);
        QSignalSpy config(m_manager.get(), &DashboardManager::widgetConfigChanged);
        QSignalSpy failed(WriteQueue::instance(), &WriteQueue::writeFailed);
        if (write == QLatin1String("dashboard"))
            QCOMPARE(m_manager->getOrCreateSingleDashboard(otherSession), -1);
        else if (write == QLatin1String("single"))
            m_manager->bindSignal(single, QStringLiteral("sim"), QStringLiteral("new"), true);
        else
            m_manager->removePane(multi, 0);
        // Dropped before the comparisons, because a failing QCOMPARE returns from the test at once
        // and would skip it.
        QVERIFY(DatabaseFixture::exec(QStringLiteral("DROP TRIGGER refuse")));

        // Everything is as it was, and no view was told otherwise.
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT count(*) FROM dashboards")), dashboardsBefore);
        QCOMPARE(signalsInPane(single, 0), QStringList{QStringLiteral("old")});
        QCOMPARE(signalsInPane(multi, 0), QStringList{QStringLiteral("p0")});
        QCOMPARE(signalsInPane(multi, 1), QStringList{QStringLiteral("p1")});
        QCOMPARE(m_manager->paneCount(multi), 2);
        QCOMPARE(bindings.size(), 0);
        QCOMPARE(config.size(), 0);
        // A refusal is no lock to wait out: nothing waits, and the user learns of it.
        QCOMPARE(failed.size(), reported);
        QCOMPARE(WriteQueue::instance()->waitingCount(), 0);
    }

    // A database that refuses a kind of change (here by a trigger, as a read-only file refuses all)
    // is reported at the first refusal, not at every move after it, until a change is stored.
    void repeatedRefusalsAreReportedOnce()
    {
        const int widget = newWidget();
        QVERIFY(DatabaseFixture::exec(QStringLiteral(
                "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF col ON dashboard_widgets BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        QSignalSpy failed(WriteQueue::instance(), &WriteQueue::writeFailed);
        // Each of the three moves logs its own warning, while the notification to the user comes
        // once. One ignoreMessage() call covers one message, so it is repeated in the loop.
        for (int col = 1; col <= 3; ++col) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("updateWidgetGeometry failed: .*refused")));
            m_manager->updateWidgetGeometry(widget, col, 0, 2, 2);
        }
        QCOMPARE(failed.size(), 1);
        // The trigger concerns the column of widgets, so renaming the dashboard is stored. That
        // success ends the silence, and the next refused move is reported again.
        m_manager->renameDashboard(m_dashboardId, QStringLiteral("Renamed"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("updateWidgetGeometry failed: .*refused")));
        m_manager->updateWidgetGeometry(widget, 4, 0, 2, 2);
        QCOMPARE(failed.size(), 2);
        QVERIFY(DatabaseFixture::exec(QStringLiteral("DROP TRIGGER refuse")));
    }

    // Another program holds the database while the user edits a board: the changes wait, in the
    // order they were made, and are stored once it answers; one refused then for another reason is
    // reported and does not hold up those after it. A new widget cannot wait for its id.
    void changesWaitForAHeldDatabaseInOrder()
    {
        const int graph = newWidget();
        const int gauge = newWidget(QStringLiteral("gauge"));
        // Both widgets have to exist before the lock is taken, since adding one needs its id from
        // the database at once.
        QVERIFY(DatabaseHolder::hold(QSqlDatabase::database().databaseName()));
        QSignalSpy waiting(WriteQueue::instance(), &WriteQueue::waitingForDatabase);
        QSignalSpy written(WriteQueue::instance(), &WriteQueue::waitingWritten);
        QSignalSpy failed(WriteQueue::instance(), &WriteQueue::writeFailed);
        QSignalSpy bindings(m_manager.get(), &DashboardManager::bindingsChanged);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("setWidgetConfig failed: .*locked")));
        // This change meets the lock and becomes the first in the queue. Those that follow must
        // line up behind it, or an older title could overwrite a newer one.
        m_manager->setWidgetConfig(graph, {{QStringLiteral("title"), QStringLiteral("first")}});
        m_manager->setWidgetConfig(graph, {{QStringLiteral("title"), QStringLiteral("second")},
                                           {QStringLiteral("unit"), QStringLiteral("bar")}});
        m_manager->addPane(graph);
        m_manager->bindSignal(graph, QStringLiteral("sim"), QStringLiteral("flow"), false, 1);
        m_manager->removeWidget(gauge);
        // The gauge's removal is already waiting ahead of this binding, so the binding will refer
        // to a widget that is gone by the time it is written.
        m_manager->bindSignal(gauge, QStringLiteral("sim"), QStringLiteral("lost"), true);
        m_manager->updateWidgetGeometry(graph, 3, 4, 2, 2);
        QCOMPARE(m_manager->addWidget(m_dashboardId, QStringLiteral("metric"), 0, 0, 1, 1, QStringLiteral("M")), -1);
        QCOMPARE(waiting.size(), 1);
        // The one failure so far is the new widget, which returned -1 instead of joining the
        // queue.
        QCOMPARE(failed.size(), 1);
        // Waiting are two configurations, the added pane, the binding of flow, the removal, the
        // binding of lost and the new geometry: seven in all.
        QCOMPARE(WriteQueue::instance()->waitingCount(), 7);
        // Views are told of a binding when it is stored, not when it is queued.
        QCOMPARE(bindings.size(), 0);

        QVERIFY(DatabaseHolder::release());
        // The bindings of the removed gauge are refused by the database.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("bindSignal failed: .*FOREIGN KEY")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("a waiting change was refused")));
        // The queue is written from the event loop, which this wait keeps running, with up to 30
        // seconds allowed.
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 30000);
        // The signal carries the number of changes stored: seven waited and one was refused, which
        // leaves six.
        QCOMPARE(written.first().first().toInt(), 6);
        QCOMPARE(failed.size(), 2);
        // Title and unit come from the second change, and the pane count from the addition after
        // it, so the waiting changes were merged in order.
        QCOMPARE(m_manager->widgetConfig(graph),
                 (QVariantMap{{QStringLiteral("title"), QStringLiteral("second")}, {QStringLiteral("unit"), QStringLiteral("bar")},
                              {QStringLiteral("paneCount"), 2}}));
        QCOMPARE(signalsInPane(graph, 1), QStringList{QStringLiteral("flow")});
        // Just the binding of flow is announced; the refused one for the gauge sends nothing.
        QCOMPARE(bindings.size(), 1);
        const QVariantList widgets = m_manager->loadDashboard(m_dashboardId);
        QCOMPARE(widgets.size(), 1);
        // The geometry was queued behind the refused binding. Its arrival shows that a refusal
        // does not stop the rest of the queue.
        QCOMPARE(widgets.first().toMap().value(QStringLiteral("col")).toInt(), 3);
        QCOMPARE(widgets.first().toMap().value(QStringLiteral("row")).toInt(), 4);
    }

    // Each expected cell is a column and a row. They are limited so that the whole span stays on
    // the grid, and to 0 where the span does not fit.
    void snapToGrid_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("colSpan");
        QTest::addColumn<int>("rowSpan");
        QTest::addColumn<double>("cellWidth");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QPoint>("cell");

        // With the offset 10 and the cell height 50 passed below, (130 - 10) / 50 = 2.4 gives
        // column 2 and (70 - 10) / 50 = 1.2 gives row 1.
        QTest::newRow("inside") << 130.0 << 70.0 << 2 << 1 << 50.0 << 12 << 8 << QPoint(2, 1);
        QTest::newRow("left of canvas") << -400.0 << 70.0 << 2 << 1 << 50.0 << 12 << 8 << QPoint(0, 1);
        QTest::newRow("above canvas") << 130.0 << -90.0 << 2 << 1 << 50.0 << 12 << 8 << QPoint(2, 0);
        // The last column that still holds a span of 3 on 12 columns is 12 - 3 = 9.
        QTest::newRow("far right") << 5000.0 << 70.0 << 3 << 1 << 50.0 << 12 << 8 << QPoint(9, 1);
        QTest::newRow("far down") << 130.0 << 9000.0 << 2 << 2 << 50.0 << 12 << 8 << QPoint(2, 6);
        // (35 - 10) / 50 is exactly 0.5 and goes up to column 1.
        QTest::newRow("half rounds away from zero") << 35.0 << 10.0 << 1 << 1 << 50.0 << 12 << 8 << QPoint(1, 0);
        // 12 - 14 is negative, so the upper limit itself has to be raised to 0.
        QTest::newRow("span wider than grid") << 300.0 << 70.0 << 14 << 1 << 50.0 << 12 << 8 << QPoint(0, 1);
        QTest::newRow("span taller than grid") << 130.0 << 300.0 << 2 << 9 << 50.0 << 12 << 8 << QPoint(2, 0);
        QTest::newRow("no columns") << 130.0 << 70.0 << 1 << 1 << 50.0 << 0 << 8 << QPoint(0, 1);
        // A cell width of zero gives cell 0,0 as a whole. The row is not worked out either,
        // although y = 70 would lead to row 1.
        QTest::newRow("zero cell width") << 130.0 << 70.0 << 2 << 1 << 0.0 << 12 << 8 << QPoint(0, 0);
        // The quotient is too large for a double and becomes infinite. It must be limited before
        // it is turned into an int, which gives column 12 - 2 = 10.
        QTest::newRow("huge drop") << 1e300 << 70.0 << 2 << 1 << 1e-300 << 12 << 8 << QPoint(10, 1);
        // Comparisons with NaN are false, so plain limiting would let it through. The column
        // becomes 0 while the row is still worked out from y.
        QTest::newRow("not a number") << qQNaN() << 70.0 << 2 << 1 << 50.0 << 12 << 8 << QPoint(0, 1);
    }

    void snapToGrid()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(int, colSpan);
        QFETCH(int, rowSpan);
        QFETCH(double, cellWidth);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(QPoint, cell);
        GridSnapHelper helper;
        QCOMPARE(helper.snapToGrid(x, y, 10, 10, colSpan, rowSpan, cellWidth, 50, columns, rows), cell);
    }

private:
    std::unique_ptr<DashboardManager> m_manager;
    int m_sessionId = -1;
    // Like the session id, -1 until init() has run; valid ids are greater than 0.
    int m_dashboardId = -1;
};

QTEST_GUILESS_MAIN(TestDashboardManager)
#include "tst_dashboardmanager.moc"
