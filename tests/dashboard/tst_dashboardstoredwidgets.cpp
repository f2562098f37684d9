// Widgets stored before the real window opens: their bindings after a restart, stale values, and
// every widget at any stored size.
#include "dashboardwindowtest.h"

// Stores dashboard widgets, their signal bindings and settings through DashboardManager, then
// opens the real window and reads back from its items what became of them. In each test the
// widgets go into the store before openWindow(), so the page has to build itself from stored data
// and not from user actions. The tests find a widget by its type through frameOfType() and
// contentOf(), then look for named items inside it. Since the window fills in over time, the first
// check after a change usually polls, and the checks that follow it read once.
class TestDashboardStoredWidgets : public DashboardWindowTest
{
    Q_OBJECT

private slots:
    void valuesGoStaleWhenTheirInterfaceStopsOrGoes();
    void restartBringsWidgetsAndBindingsBack();
    void everyWidgetStartsAtAnyStoredSize_data();
    void everyWidgetStartsAtAnyStoredSize();
};

// Each widget type bound to a live signal: stale (dimmed) once the interface disconnects, an em
// dash after a restart with nothing connected, and "Signal unavailable" once the interface is gone.
void TestDashboardStoredWidgets::valuesGoStaleWhenTheirInterfaceStopsOrGoes()
{
    const QString rig = QStringLiteral("Rig");
    Backend *backend = Backend::instance();
    QVERIFY(backend->createComInterface(1, rig, QStringLiteral("Simulated")).success());
    QVERIFY(SessionDetailsManager::instance()->loadSession(1));
    CHECKED(connectInterface(rig));

    DashboardManager &store = DashboardManager::instance();
    const int dashboard = storeFirstDashboard();
    // One widget of the test: its type, the signal it is bound to, and the id the store gives it.
    // The id stays -1 until addWidget() has returned, and the binding needs the real one.
    struct Bound
    {
        QString type;
        QString signalName;
        int id = -1;
    };
    // The two boolean types take IsEnabled and the others a numeric signal. The multi-graph stands
    // last because its place is fixed and does not depend on the running column.
    QList<Bound> widgets {{"gauge", "MotorTemp"},     {"metric", "MotorTemp"},   {"textDisplay", "GripperForce"},
                          {"singleGraph", "Joint1Angle"}, {"boolean", "IsEnabled"}, {"boolGrid", "IsEnabled"},
                          {"vertTape", "Joint2Angle"},  {"multiGraph", "Joint1Angle"}};
    // The seven narrow widgets stand side by side on row 0, 3 columns wide and 6 rows high, at
    // columns 0, 3, 6 and so on up to 18. The multi-graph goes below them at column 0, row 8, 10
    // columns wide, so no two widgets overlap.
    int col = 0;
    for (Bound &widget : widgets) {
        const bool wide = widget.type == QLatin1String("multiGraph");
        widget.id = store.addWidget(dashboard, widget.type, wide ? 0 : col, wide ? 8 : 0, wide ? 10 : 3, wide ? 6 : 6, widget.type);
        QVERIFY(widget.id > 0);
        // The last argument is the pane the signal goes to. The flag before it is false for the
        // multi-graph and the boolGrid, and true for the types that show a single signal here.
        store.bindSignal(widget.id, rig, widget.signalName, !wide && widget.type != QLatin1String("boolGrid"), 0);
        col += 3;
    }
    CHECKED(openWindow());
    CHECKED(connectInterface(rig));
    // Finds the item whose opacity tells live from stale. The widget types name that item
    // differently, so the names are tried in order and the first visible match wins; a widget with
    // none of them is judged by its whole content. Null means the content is not there yet, which
    // the polling check for live values takes as "not yet".
    const auto valueOf = [&](const Bound &widget) -> QQuickItem * {
        QQuickItem *content = contentOf(frameOfType(widget.type));
        if (!content)
            return nullptr;
        for (const char *name : {"renderer", "valueText", "primaryAsAbsolute", "primaryAsPercentage", "indicator", "led", "readout"}) {
            if (QQuickItem *item = ItemSearch::named(content, QLatin1String(name)); item && item->isVisible())
                return item;
        }
        return content;
    };
    // Looks the status line up afresh on each call, so a polling check sees the current text.
    const auto status = [&] {
        return ItemSearch::named(contentOf(frameOfType(QStringLiteral("multiGraph"))), QStringLiteral("statusText"))->property("text").toString();
    };
    // Live: full strength. (The multi-graph tells by its status line.)
    for (const Bound &widget : widgets) {
        if (widget.type == QLatin1String("multiGraph"))
            continue;
        // The item is looked up again at each poll, so a widget still being made is simply tried
        // again until it shows at full opacity.
        QTRY_VERIFY2(valueOf(widget) && qFuzzyCompare(effectiveOpacity(valueOf(widget)), 1.0), qPrintable(widget.type));
    }
    QTRY_VERIFY(status().startsWith(QLatin1String("Running")));

    CHECKED(disconnectInterface(rig));
    for (const Bound &widget : widgets) {
        if (widget.type == QLatin1String("multiGraph"))
            continue;
        // Live widgets were at 1.0 above, so anything under 0.6 is a clear dimming and not a
        // rounding difference.
        QTRY_VERIFY2(effectiveOpacity(valueOf(widget)) < 0.6, qPrintable(widget.type + " still looks live"));
    }
    QTRY_VERIFY2(status().startsWith(QLatin1String("Stopped")), qPrintable(status()));

    // After a restart nothing has arrived: no number at all, let alone a 0.
    CHECKED(restart());
    const auto textOf = [&](const QString &type, const char *name) {
        QQuickItem *item = ItemSearch::named(contentOf(frameOfType(type)), QLatin1String(name));
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    };
    // Only the gauge is waited for, as the page comes up again after the restart; the widgets
    // after it are read once.
    QTRY_COMPARE(textOf(QStringLiteral("gauge"), "valueText"), QStringLiteral("\u2014"));
    QCOMPARE(textOf(QStringLiteral("textDisplay"), "valueText"), QStringLiteral("\u2014"));
    QCOMPARE(textOf(QStringLiteral("singleGraph"), "valueText"), QStringLiteral("\u2014"));
    // The tape has its number in the readoutText property of its readout, not in a text property
    // like the others.
    QCOMPARE(ItemSearch::named(contentOf(frameOfType(QStringLiteral("vertTape"))), QStringLiteral("tapeReadout"))->property("readoutText").toString(),
             QStringLiteral("\u2014"));
    // A lamp has no text to turn into a dash: without a value it has to read as off.
    QVERIFY(!contentOf(frameOfType(QStringLiteral("boolean")))->property("boolValue").toBool());

    // The interface is deleted: its signals are unavailable, and no widget shows a number.
    QVERIFY(backend->removeComInterface(1, rig).success());
    QTRY_COMPARE(textOf(QStringLiteral("gauge"), "valueText"), QStringLiteral("Signal unavailable"));
    QCOMPARE(textOf(QStringLiteral("textDisplay"), "valueText"), QStringLiteral("Signal unavailable"));
    QCOMPARE(textOf(QStringLiteral("metric"), "primaryAsAbsolute"), QStringLiteral("Signal unavailable"));
    QVERIFY(!contentOf(frameOfType(QStringLiteral("boolean")))->property("boolValue").toBool());
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-unavailable.png"))));
}

// Writes a gauge, a lamp, a two-pane graph and a tape to the store, opens the window, and checks
// that bindings, panes and settings arrive in the items.
void TestDashboardStoredWidgets::restartBringsWidgetsAndBindingsBack()
{
    DashboardManager &store = DashboardManager::instance();
    const int dashboard = storeFirstDashboard();
    const int gaugeId = store.addWidget(dashboard, QStringLiteral("gauge"), 0, 0, 2, 3, QStringLiteral("gauge"));
    const int lampId = store.addWidget(dashboard, QStringLiteral("boolean"), 3, 0, 1, 1, QStringLiteral("boolean"));
    const int graphId = store.addWidget(dashboard, QStringLiteral("multiGraph"), 0, 4, 10, 6, QStringLiteral("multiGraph"));
    const int tapeId = store.addWidget(dashboard, QStringLiteral("vertTape"), 12, 0, 2, 12, QStringLiteral("vertTape"));
    QVERIFY(gaugeId > 0 && lampId > 0 && graphId > 0 && tapeId > 0);
    store.bindSignal(gaugeId, demo, QStringLiteral("MotorTemp"), true, 0);
    store.bindSignal(lampId, demo, QStringLiteral("IsEnabled"), true, 0);
    // The graph starts with one pane, so this adds pane 1, which the GripperForce binding below
    // refers to. The window must then show a paneCount of 2.
    store.addPane(graphId);
    // Two signals go to pane 0 and one to pane 1: three active signals in all, with
    // Demo.GripperForce alone in the legend of pane 1.
    store.bindSignal(graphId, demo, QStringLiteral("Joint1Angle"), false, 0);
    store.bindSignal(graphId, demo, QStringLiteral("MotorTemp"), false, 0);
    store.bindSignal(graphId, demo, QStringLiteral("GripperForce"), false, 1);
    store.bindSignal(tapeId, demo, QStringLiteral("Joint2Angle"), true, 0);
    // Settings as the toolbar stores them: "Auto Y" off with bounds on pane 0, a 120 s window, no grid.
    store.setWidgetConfig(graphId, {{QStringLiteral("panes"), QVariantList {QVariantMap {{"autoY", false}, {"yMin", -200}, {"yMax", 20}}}},
                                    {QStringLiteral("timeRangeS"), 120}, {QStringLiteral("gridVisible"), false},
                                    {QStringLiteral("showAsLines"), true}});

    CHECKED(openWindow());
    QQuickItem *gauge = nullptr;
    // The assignment inside the check repeats the lookup until the frame exists and leaves the
    // pointer for the line after it.
    QTRY_VERIFY((gauge = frameOfType(QStringLiteral("gauge"))) != nullptr);
    QTRY_COMPARE(ItemSearch::named(gauge, QStringLiteral("unitText"))->property("text").toString(), QStringLiteral("\u00B0C"));
    QCOMPARE(contentOf(frameOfType(QStringLiteral("boolean")))->property("signalName").toString(), QStringLiteral("IsEnabled"));

    QQuickItem *graph = contentOf(frameOfType(QStringLiteral("multiGraph")));
    QVERIFY(graph);
    QTRY_COMPARE(graph->property("paneCount").toInt(), 2);
    // The signal manager is no visual item, so it is looked up among the object children and not
    // through ItemSearch.
    QObject *manager = graph->findChild<QObject *>(QStringLiteral("signalManager"));
    QTRY_COMPARE(manager->property("activeSignalCount").toInt(), 3);
    QCOMPARE(manager->property("paneLegends").toList().value(1).toStringList(), QStringList { QStringLiteral("Demo.GripperForce") });
    QVERIFY(!ItemSearch::named(graph, QStringLiteral("pane_0"))->property("autoY").toBool());
    QCOMPARE(ItemSearch::named(graph, QStringLiteral("pane_0"))->property("manualYMin").toDouble(), -200.0);
    QCOMPARE(graph->findChild<QObject *>(QStringLiteral("timeRangeSlider"))->property("value").toDouble(), 120.0);
    QVERIFY(!graph->property("gridVisible").toBool());
    QCOMPARE(contentOf(frameOfType(QStringLiteral("vertTape")))->property("signalName").toString(), QStringLiteral("Joint2Angle"));
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-widgets-restart.png"))));
}

// Spans are columns by rows: the smallest size, a small square, and one narrow and one flat
// extreme.
void TestDashboardStoredWidgets::everyWidgetStartsAtAnyStoredSize_data()
{
    QTest::addColumn<QSize>("spans");
    QTest::addRow("1 x 1") << QSize(1, 1);
    QTest::addRow("2 x 2") << QSize(2, 2);
    QTest::addRow("2 x 12") << QSize(2, 12);
    QTest::addRow("12 x 2") << QSize(12, 2);
}

// Widgets of every type stored at one size, bound where they take a signal, the window closed and
// opened again: the program draws on, in and out of edit mode, with the signals live.
void TestDashboardStoredWidgets::everyWidgetStartsAtAnyStoredSize()
{
    QFETCH(QSize, spans);
    DashboardManager &store = DashboardManager::instance();
    const int dashboard = storeFirstDashboard();
    const QStringList types {"vertTape", "gauge", "metric", "singleGraph", "multiGraph", "textDisplay", "boolean",
                             "boolGrid", "video"};
    // Fills rows from the left and wraps when the next widget would pass column 24. At 12 x 2 the
    // columns run 0, 12, then 12 + 12 + 12 = 36 is too far, so the next widget starts at column 0,
    // row 2. The ninth type lands at column 0, row 8, which leaves column 12 of that row for the
    // extra tape.
    int col = 0;
    int row = 0;
    for (const QString &type : types) {
        const int id = store.addWidget(dashboard, type, col, row, spans.width(), spans.height(), type);
        QVERIFY(id > 0);
        // The boolean types get a boolean signal and the rest a numeric one; the video widget is
        // stored without a binding.
        const bool boolOnly = type == QLatin1String("boolean") || type == QLatin1String("boolGrid");
        if (type != QLatin1String("video"))
            store.bindSignal(id, demo, boolOnly ? QStringLiteral("IsEnabled") : QStringLiteral("Joint2Angle"),
                             type != QLatin1String("multiGraph") && type != QLatin1String("boolGrid"), 0);
        col += spans.width();
        if (col + spans.width() > 24) {
            col = 0;
            row += spans.height();
        }
    }
    // A second tape at the same size: its ticks are rebuilt as the page comes up.
    QVERIFY(store.addWidget(dashboard, QStringLiteral("vertTape"), col, row, spans.width(), spans.height(), QString()) > 0);
    CHECKED(openWindow());
    QTRY_VERIFY(frameOfType(QStringLiteral("vertTape")));
    CHECKED(connectInterface(demo));
    CHECKED(waitForFrames(10));
    // Two clicks switch the edit mode and switch it back, so both modes are drawn whichever one
    // the page starts in. Each click is checked against the state just before it.
    for (int toggle = 0; toggle < 2; ++toggle) {
        QQuickItem *titleBar = find(QStringLiteral("titleBar"));
        QVERIFY(titleBar);
        const bool wasEditing = titleBar->isVisible();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(find(QStringLiteral("editModeButton"))));
        QTRY_VERIFY2(titleBar->isVisible() != wasEditing, "the edit mode did not change");
        CHECKED(waitForFrames(10));
    }

    // Every frame holds its widget, and each tape's scale has one tick per step of its height.
    QQuickItem *canvasItem = find(QStringLiteral("canvasItem"));
    int frames = 0;
    int tapes = 0;
    // The canvas may have other children than widgets, so frames are told by their name prefix.
    for (QQuickItem *frame : canvasItem->childItems()) {
        if (!frame->objectName().startsWith(QLatin1String("widgetFrame_")))
            continue;
        ++frames;
        const QString type = frame->property("widgetType").toString();
        QQuickItem *content = contentOf(frame);
        QVERIFY2(content, qPrintable(type + QLatin1String(" has no content")));
        if (type != QLatin1String("vertTape"))
            continue;
        ++tapes;
        QQuickItem *body = ItemSearch::named(content, QStringLiteral("tapeBody"));
        QQuickItem *ticks = ItemSearch::named(content, QStringLiteral("ticks"));
        QVERIFY(body && ticks);
        // Polled, because the ticks may still be being rebuilt when the loop gets here.
        QTRY_COMPARE(ticks->property("count").toInt(), body->property("_tickCount").toInt());
        // A NaN or infinite position would leave the number of ticks right while the scale could
        // not be drawn, so each position is checked as well.
        for (QQuickItem *tick : ItemSearch::named(content, QStringLiteral("tickField"))->childItems())
            QVERIFY2(std::isfinite(tick->y()), qPrintable(QStringLiteral("a tick at %1").arg(tick->y())));
    }
    // Nine types and the extra tape make 10 frames, two of them tapes. Without these counts the
    // loop above would also pass on an empty canvas.
    QCOMPARE(frames, types.size() + 1);
    QCOMPARE(tapes, 2);
    // The row's tag goes into the file name with its spaces replaced, so "2 x 12" is saved as
    // dashboard-sizes-2-x-12.png and no size overwrites another.
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-sizes-%1.png").arg(QTest::currentDataTag()).replace(' ', '-'))));
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestDashboardStoredWidgets>(argc, argv);
}

#include "tst_dashboardstoredwidgets.moc"
