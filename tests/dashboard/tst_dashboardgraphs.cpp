// The Multi Graph and the tape in the real window: live histories, the typed Y range, the legend and
// a session switch during a queued refresh.
#include "dashboardwindowtest.h"

class TestDashboardGraphs : public DashboardWindowTest
{
    Q_OBJECT

private slots:
    void multiGraphAndTapeShowLiveHistories();
    void multiGraphYRangeTakesWhatIsTyped();
    void multiGraphLegendCrossUnbindsItsSignal();
    void sessionSwitchDuringAGraphsQueuedRefresh_data();
    void sessionSwitchDuringAGraphsQueuedRefresh();
};

void TestDashboardGraphs::multiGraphAndTapeShowLiveHistories()
{
    CHECKED(openWindow());
    CHECKED(connectInterface(demo));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("signalRow_MotorTemp")), 10000);
    QQuickItem *graphFrame = nullptr;
    CHECKED(dropFromLibrary(QStringLiteral("multiGraph"), 2, 10, &graphFrame));
    QQuickItem *graph = contentOf(graphFrame);
    QVERIFY(graph);
    DashboardManager::instance().addPane(graphFrame->property("widgetId").toInt());
    QTRY_COMPARE(graph->property("paneCount").toInt(), 2);
    QQuickItem *pane0 = ItemSearch::named(graph, QStringLiteral("pane_0"));
    QQuickItem *pane1 = ItemSearch::named(graph, QStringLiteral("pane_1"));
    QVERIFY(pane0 && pane1);
    CHECKED(dragSignalOnto(QStringLiteral("Joint1Angle"), pane0, true));
    CHECKED(dragSignalOnto(QStringLiteral("MotorTemp"), pane0, true));
    CHECKED(dragSignalOnto(QStringLiteral("GripperForce"), pane1, true));
    // A pane refuses the signal it shows already.
    CHECKED(dragSignalOnto(QStringLiteral("MotorTemp"), pane0, false));
    QObject *manager = graph->findChild<QObject *>(QStringLiteral("signalManager"));
    QVERIFY(manager);
    QTRY_COMPARE(manager->property("activeSignalCount").toInt(), 3);
    QObject *curve = pane0->findChild<QObject *>(QStringLiteral("lineSeries_0"));
    QTRY_VERIFY_WITH_TIMEOUT(curve && curve->property("count").toInt() > 2, 10000);
    QTRY_VERIFY(ItemSearch::named(graph, QStringLiteral("statusText"))->property("text").toString().startsWith("Running"));

    QQuickItem *tapeFrame = nullptr;
    CHECKED(dropFromLibrary(QStringLiteral("vertTape"), 18, 4, &tapeFrame));
    CHECKED(dragSignalOnto(QStringLiteral("Joint2Angle"), tapeFrame, true));
    QQuickItem *readout = ItemSearch::named(tapeFrame, QStringLiteral("tapeReadout"));
    QTRY_VERIFY(readout->property("readoutText").toString() != QStringLiteral("\u2014"));
    const QString firstReading = readout->property("readoutText").toString();
    QTRY_VERIFY_WITH_TIMEOUT(readout->property("readoutText").toString() != firstReading, 10000);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-graphs.png"))));
}

// A click into a Y range field focuses it, and what is typed there is what is stored.
void TestDashboardGraphs::multiGraphYRangeTakesWhatIsTyped()
{
    DashboardManager &store = DashboardManager::instance();
    const int id = store.addWidget(storeFirstDashboard(), QStringLiteral("multiGraph"), 0, 0, 10, 6, QStringLiteral("multiGraph"));
    QVERIFY(id > 0);
    store.setWidgetConfig(id, {{QStringLiteral("panes"), QVariantList {QVariantMap {{"autoY", false}, {"yMin", -15}, {"yMax", 20}}}}});
    CHECKED(openWindow());
    QQuickItem *frame = nullptr;
    QTRY_VERIFY((frame = frameOfType(QStringLiteral("multiGraph"))) != nullptr);
    QQuickItem *graph = contentOf(frame);
    const struct
    {
        const char *spinBox;
        const char *key;
        QString typed;
        int stored;
    } fields[] = {{"yMinSpinBox", "yMin", QStringLiteral("-50"), -50}, {"yMaxSpinBox", "yMax", QStringLiteral("150"), 150}};
    for (const auto &field : fields) {
        QQuickItem *spinBox = ItemSearch::named(graph, QLatin1String(field.spinBox));
        QVERIFY(spinBox);
        QQuickItem *input = qvariant_cast<QQuickItem *>(spinBox->property("contentItem"));
        QVERIFY(input);
        TM_WAIT_AT_REST(input);
        // The field's middle is the field, not a step button.
        QVERIFY2(QRectF(QPointF(0, 0), m_window->size()).contains(sceneRect(input)), field.spinBox);
        QVERIFY2(focusByClick(input), field.spinBox);
        typeIntoFocusedField(field.typed);
        QTRY_COMPARE_WITH_TIMEOUT(store.widgetConfig(id).value("panes").toList().value(0).toMap().value(field.key).toInt(),
                                  field.stored, 3000);
    }
    QVERIFY2(textLayoutFaults(graph).isEmpty(), qPrintable(textLayoutFaults(graph)));
}

// The cross of a legend entry sits in the entry it removes: a click unbinds that signal for good,
// and the graph keeps its other signal, also after a restart.
void TestDashboardGraphs::multiGraphLegendCrossUnbindsItsSignal()
{
    DashboardManager &store = DashboardManager::instance();
    const int id = store.addWidget(storeFirstDashboard(), QStringLiteral("multiGraph"), 0, 0, 10, 6, QStringLiteral("multiGraph"));
    QVERIFY(id > 0);
    store.bindSignal(id, demo, QStringLiteral("Joint1Angle"), false, 0);
    store.bindSignal(id, demo, QStringLiteral("MotorTemp"), false, 0);
    const auto storedKeys = [&store, id] {
        QStringList keys;
        for (const QVariant &binding : store.getBindings(id)) {
            const QVariantMap map = binding.toMap();
            keys << map.value(QStringLiteral("interfaceName")).toString() + QLatin1Char('.')
                            + map.value(QStringLiteral("signalName")).toString();
        }
        return keys;
    };
    const auto shownKeys = [this] {
        QQuickItem *graph = contentOf(frameOfType(QStringLiteral("multiGraph")));
        QObject *manager = graph ? graph->findChild<QObject *>(QStringLiteral("signalManager")) : nullptr;
        return manager ? manager->property("activeLegendItems").toStringList() : QStringList {QStringLiteral("<no graph>")};
    };
    const QStringList kept {QStringLiteral("Demo.Joint1Angle")};

    CHECKED(openWindow());
    QTRY_COMPARE(shownKeys(), (QStringList {QStringLiteral("Demo.Joint1Angle"), QStringLiteral("Demo.MotorTemp")}));
    QQuickItem *graph = contentOf(frameOfType(QStringLiteral("multiGraph")));
    QQuickItem *entry = nullptr;
    QTRY_VERIFY((entry = ItemSearch::named(graph, QStringLiteral("legend_Demo.MotorTemp"))) != nullptr);
    QQuickItem *cross = ItemSearch::named(entry, QStringLiteral("legendRemove"));
    QVERIFY(cross);
    TM_WAIT_AT_REST(cross);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(cross));
    QTRY_COMPARE(shownKeys(), kept);
    QTRY_VERIFY(!ItemSearch::named(graph, QStringLiteral("legend_Demo.MotorTemp")));
    QVERIFY(ItemSearch::named(graph, QStringLiteral("legend_Demo.Joint1Angle")));
    QCOMPARE(storedKeys(), kept);

    CHECKED(restart());
    QTRY_COMPARE(shownKeys(), kept);
    QCOMPARE(storedKeys(), kept);
}

void TestDashboardGraphs::sessionSwitchDuringAGraphsQueuedRefresh_data()
{
    QTest::addColumn<bool>("paneAdded");
    // The graph, whose interface is disconnected, asks for one refresh on the next pass.
    QTest::addRow("legend cross") << false;
    // The plots move: the graph asks for a refresh, and each pane to take the width of its plot's
    // labels, on the next pass.
    QTest::addRow("pane added") << true;
}

// A legend cross, or a pane added (the graph's menu asks the store for it), and a switch of the
// active session in the same pass of the event loop, as a hurried user on a busy machine gives them:
// the switch drops the graph before the work it put off for the next pass. That work must not run
// in the graph that went (a warning fails the test).
void TestDashboardGraphs::sessionSwitchDuringAGraphsQueuedRefresh()
{
    QFETCH(bool, paneAdded);
    Backend *backend = Backend::instance();
    QVERIFY(Com::ComManager::isIdle(backend->getComStateForInterface(demo)));
    DashboardManager &store = DashboardManager::instance();
    const int id = store.addWidget(storeFirstDashboard(), QStringLiteral("multiGraph"), 0, 0, 10, 6, QStringLiteral("multiGraph"));
    QVERIFY(id > 0);
    for (const char *name : {"Joint1Angle", "Joint2Angle", "MotorTemp"})
        store.bindSignal(id, demo, QLatin1String(name), false, 0);
    QSignalSpy created(backend, &Backend::sessionCreated);
    QVERIFY(backend->createSession(QStringLiteral("Other")).isSuccess());
    QCOMPARE(created.size(), 1);
    const int other = created.constFirst().constFirst().toInt();
    const auto dropOther = qScopeGuard([backend, other] { backend->deleteSession(other); });

    CHECKED(openWindow());
    auto *uiState = qobject_cast<UiStateManager *>(m_program.singleton("Tandemix", "UiStateManager"));
    QVERIFY(uiState);
    QCOMPARE(uiState->activeSessionId(), 1);
    const auto backToDefault = qScopeGuard([uiState] { uiState->setActiveSessionId(1); });
    QQuickItem *graph = contentOf(frameOfType(QStringLiteral("multiGraph")));
    QVERIFY(graph);
    QQuickItem *entry = nullptr;
    QTRY_VERIFY((entry = ItemSearch::named(graph, QStringLiteral("legend_Demo.MotorTemp"))) != nullptr);
    QQuickItem *cross = ItemSearch::named(entry, QStringLiteral("legendRemove"));
    QVERIFY(cross);
    TM_WAIT_AT_REST(cross);

    // Queued before the action, the switch comes first of what the action leaves for the next pass.
    QMetaObject::invokeMethod(uiState, [uiState, other] { uiState->setActiveSessionId(other); }, Qt::QueuedConnection);
    if (paneAdded) {
        store.addPane(id);
        // The panes are made anew, each with its plot laid out in this pass.
        QCOMPARE(graph->property("paneCount").toInt(), 2);
        QQuickItem *secondPane = ItemSearch::named(graph, QStringLiteral("pane_1"));
        QVERIFY(secondPane);
        QVERIFY(secondPane->property("plotArea").toRectF().height() > 0);
    } else {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(cross));
        QCOMPARE(store.getBindings(id).size(), 2);
    }
    QTRY_COMPARE(uiState->activeSessionId(), other);
    QTRY_VERIFY(!frameOfType(QStringLiteral("multiGraph")));
    // Whatever the graph had queued has had its turn.
    QVERIFY(TimerWaits::letPeriodsPass(0, 3));
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestDashboardGraphs>(argc, argv);
}

#include "tst_dashboardgraphs.moc"
