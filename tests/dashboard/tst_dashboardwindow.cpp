// The dashboard page in the real window, with the real core, on an X display: the first dashboard
// of "Default", tabs added, renamed, deleted and switched, and what a restart brings back.
#include "app/backend.h"
#include "app/sessiondetailsmanager.h"
#include "models/dashboardmanager.h"
#include "core/metatypes.h"
#include "models/eventlogmodel.h"
#include "models/realtimedatamodel.h"

#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QProcess>
#include <QtTest>

// Every QML module of the program, as the program imports them.
#include "qmlmoduleimports.h"

namespace {

QString artefactPath(const QString &fileName)
{
    QDir dir(QStringLiteral(TANDEMIX_ARTEFACT_DIR));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(fileName);
}

// Searches the visual tree: the tabs of a tab bar are reached only through it.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Waits until the layouts have placed the item: its scene position no longer changes.
bool waitUntilSettled(QQuickItem *item)
{
    QPointF last(-1e9, -1e9);
    return QTest::qWaitFor(
            [&] {
                const QPointF now = item->mapToScene(QPointF(0, 0));
                const bool settled = now == last && item->width() > 0;
                last = now;
                QTest::qWait(100);
                return settled;
            },
            10000);
}

QPoint sceneCentre(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

class TestDashboardWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstDashboardOfDefault();
    void tabsAreAddedRenamedDeletedAndSwitched();
    void restartBringsTabsActiveDashboardAndBackgroundBack();
    void widgetsDroppedFromTheLibraryShowLiveSignals();
    void multiGraphAndTapeShowLiveHistories();
    void restartBringsWidgetsAndBindingsBack();
    void videoWidgetPlaysTheSourceChosenInItsDialog();
    void cleanupTestCase();

private:
    void openWindow();
    void closeWindow();
    QQuickItem *find(const QString &name) const;
    QStringList tabTexts() const;
    void clickTab(int index);
    bool focusByClick(QQuickItem *field);
    void typeIntoFocusedField(const QString &text);
    QObject *singleton(const char *uri, const char *name) const;
    void dragInScene(QPoint from, QPoint to);
    QQuickItem *frameOfType(const QString &type) const;
    QQuickItem *dropFromLibrary(const QString &type, QPoint target);
    void dragSignalOnto(const QString &signalName, QQuickItem *target, bool expectAccepted);
    static QQuickItem *contentOf(QQuickItem *frame);

    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
};

void TestDashboardWindow::initTestCase()
{
    openWindow();
}

void TestDashboardWindow::openWindow()
{
    // A returning user: no first-run welcome card over the page.
    QSettings().setValue(QStringLiteral("Onboarding/lastRunVersion"), QStringLiteral("1.1.4"));
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral(":/tandemix/imports"));
    RealtimeDataModel::create(m_engine.get(), m_engine.get());
    EventLogModel::create(m_engine.get(), m_engine.get());
    QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/tandemix/imports/Tandemix/Main.qml")));
    QObject *root = component.create();
    QVERIFY2(root, qPrintable(component.errorString()));
    m_window = qobject_cast<QQuickWindow *>(root);
    QVERIFY(m_window);
    m_window->resize(1400, 900);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("navDashboard")), 15000);
    QTest::qWait(300);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(find(QStringLiteral("navDashboard"))));
    QQuickItem *page = find(QStringLiteral("dashboardPage"));
    QVERIFY(page);
    QTRY_VERIFY(page->isVisible() && qFuzzyCompare(page->opacity(), 1.0));
}

void TestDashboardWindow::closeWindow()
{
    delete m_window.data();
    m_engine.reset();
}

void TestDashboardWindow::cleanupTestCase()
{
    closeWindow();
}

QQuickItem *TestDashboardWindow::find(const QString &name) const
{
    if (!m_window)
        return nullptr;
    if (QQuickItem *item = findItem(m_window->contentItem(), name))
        return item;
    return m_window->findChild<QQuickItem *>(name);
}

QStringList TestDashboardWindow::tabTexts() const
{
    QStringList texts;
    for (int i = 0;; ++i) {
        QQuickItem *tab = find(QStringLiteral("dashboardTab_%1").arg(i));
        if (!tab)
            return texts;
        texts << tab->property("text").toString();
    }
}

void TestDashboardWindow::clickTab(int index)
{
    QQuickItem *tab = find(QStringLiteral("dashboardTab_%1").arg(index));
    QVERIFY(tab);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, tab->mapToScene(QPointF(30, tab->height() / 2)).toPoint());
}

// Clicks a text field once it has settled and waits for its focus.
bool TestDashboardWindow::focusByClick(QQuickItem *field)
{
    if (!QTest::qWaitFor([field] { return field->isVisible() && field->width() > 100; }) || !waitUntilSettled(field))
        return false;
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(field));
    // On a loaded machine the click may land before the window is active again.
    if (!QTest::qWaitFor([field] { return field->hasActiveFocus(); }, 2000)) {
        m_window->requestActivate();
        QMetaObject::invokeMethod(field, "forceActiveFocus");
    }
    return QTest::qWaitFor([field] { return field->hasActiveFocus(); });
}

void TestDashboardWindow::typeIntoFocusedField(const QString &text)
{
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : text)
        QTest::keyClick(m_window, c.toLatin1());
    QTest::keyClick(m_window, Qt::Key_Return);
}

void TestDashboardWindow::firstDashboardOfDefault()
{
    QQuickItem *label = find(QStringLiteral("sessionNameLabel"));
    QVERIFY(label);
    QTRY_COMPARE(label->property("text").toString(), QStringLiteral("Default"));
    QCOMPARE(tabTexts(), QStringList { QStringLiteral("Dashboard 1") });
    QQuickItem *empty = find(QStringLiteral("emptyDashboardMessage"));
    QVERIFY(empty && empty->isVisible());
    QVERIFY(empty->findChild<QQuickItem *>() != nullptr);
    bool foundText = false;
    for (QQuickItem *child : empty->childItems())
        foundText |= child->property("text").toString() == QLatin1String("Add your first widget");
    QVERIFY(foundText);
    QCOMPARE(find(QStringLiteral("verticalGridLines"))->property("count").toInt(), 25);
    QCOMPARE(find(QStringLiteral("horizontalGridLines"))->property("count").toInt(), 25);
    QTest::qWait(300);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-first.png"))));
}

void TestDashboardWindow::tabsAreAddedRenamedDeletedAndSwitched()
{
    for (const QString &name : { QStringLiteral("Pumps"), QStringLiteral("Valves") }) {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(find(QStringLiteral("addBtn"))));
        QQuickItem *field = find(QStringLiteral("addNameField"));
        QVERIFY(focusByClick(field));
        typeIntoFocusedField(name);
        QTRY_VERIFY(!field->isVisible());
    }
    QTRY_COMPARE(tabTexts(), (QStringList { QStringLiteral("Dashboard 1"), QStringLiteral("Pumps"),
                                            QStringLiteral("Valves") }));
    QCOMPARE(find(QStringLiteral("tabBar"))->property("currentIndex").toInt(), 2);

    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(find(QStringLiteral("renameBtn"))));
    QTRY_VERIFY(find(QStringLiteral("renameField"))->hasActiveFocus());
    typeIntoFocusedField(QStringLiteral("Drives"));
    QTRY_COMPARE(tabTexts().value(2), QStringLiteral("Drives"));

    // The cross of the current tab deletes it; the lowest dashboard becomes current.
    QQuickItem *current = find(QStringLiteral("dashboardTab_2"));
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      current->mapToScene(QPointF(current->width() - 16, current->height() / 2)).toPoint());
    QTRY_COMPARE(tabTexts(), (QStringList { QStringLiteral("Dashboard 1"), QStringLiteral("Pumps") }));
    QCOMPARE(find(QStringLiteral("tabBar"))->property("currentIndex").toInt(), 0);

    clickTab(1);
    QTRY_COMPARE(find(QStringLiteral("tabBar"))->property("currentIndex").toInt(), 1);

    QObject *store = find(QStringLiteral("dashboardMain"))->property("store").value<QObject *>();
    QObject *background = store->property("backgroundStore").value<QObject *>();
    QVERIFY(QMetaObject::invokeMethod(background, "setColor", Q_ARG(QVariant, QVariant(QColor(0x33, 0x66, 0x99)))));
    QTest::qWait(300);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-tabs.png"))));
}

void TestDashboardWindow::restartBringsTabsActiveDashboardAndBackgroundBack()
{
    closeWindow();
    openWindow();
    QTRY_COMPARE(tabTexts(), (QStringList { QStringLiteral("Dashboard 1"), QStringLiteral("Pumps") }));
    QCOMPARE(find(QStringLiteral("tabBar"))->property("currentIndex").toInt(), 1);
    QQuickItem *background = find(QStringLiteral("canvasBackground"));
    QVERIFY(background);
    QCOMPARE(background->property("color").value<QColor>(), QColor(0x33, 0x66, 0x99));
    QTest::qWait(300);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-restart.png"))));
}

QObject *TestDashboardWindow::singleton(const char *uri, const char *name) const
{
    QQmlComponent probe(m_engine.get());
    probe.setData(QStringLiteral("import QtQml\nimport %1\nQtObject { property QtObject target: %2 }\n")
                          .arg(QLatin1String(uri), QLatin1String(name))
                          .toUtf8(),
                  QUrl());
    std::unique_ptr<QObject> holder(probe.create());
    return holder ? holder->property("target").value<QObject *>() : nullptr;
}

// A press, a path of moves with the button held, and a release, as a hand would drag.
void TestDashboardWindow::dragInScene(QPoint from, QPoint to)
{
    QTest::mousePress(m_window, Qt::LeftButton, {}, from);
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(m_window, from + (to - from) * i / steps);
        QTest::qWait(20);
    }
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, to);
}

QQuickItem *TestDashboardWindow::frameOfType(const QString &type) const
{
    QQuickItem *canvasItem = find(QStringLiteral("canvasItem"));
    if (!canvasItem)
        return nullptr;
    for (QQuickItem *child : canvasItem->childItems()) {
        if (child->objectName().startsWith(QLatin1String("widgetFrame_")) && child->property("widgetType").toString() == type)
            return child;
    }
    return nullptr;
}

QQuickItem *TestDashboardWindow::dropFromLibrary(const QString &type, QPoint target)
{
    QQuickItem *library = find(QStringLiteral("collapsibleLibraryPanel"));
    QQuickItem *openButton = find(QStringLiteral("openLibraryPanelButton"));
    if (openButton && openButton->isVisible())
        QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(openButton));
    // The panel slides open; drag only once it stands fully open.
    if (!QTest::qWaitFor([library] { return library->width() >= library->property("expandedWidth").toReal(); }, 5000))
        return nullptr;
    QQuickItem *entry = find(QStringLiteral("libraryItem_") + type);
    if (!entry)
        return nullptr;
    if (!waitUntilSettled(entry))
        return nullptr;
    dragInScene(sceneCentre(entry), target);
    // The library slides shut after the drop and the canvas widens: wait until the frames stand.
    if (!QTest::qWaitFor([library] { return library->width() == 0; }, 5000))
        return nullptr;
    QTest::qWait(200);
    return frameOfType(type);
}

QQuickItem *TestDashboardWindow::contentOf(QQuickItem *frame)
{
    QQuickItem *loader = findItem(frame, QStringLiteral("contentLoader"));
    return loader ? qvariant_cast<QQuickItem *>(loader->property("item")) : nullptr;
}

// Drags a signal row onto a frame or a graph pane; the target's own ring shows whether it takes it.
void TestDashboardWindow::dragSignalOnto(const QString &signalName, QQuickItem *frame, bool expectAccepted)
{
    QQuickItem *row = find(QStringLiteral("signalRow_") + signalName);
    QVERIFY2(row, qPrintable(signalName));
    QVERIFY(waitUntilSettled(row));
    QVERIFY(waitUntilSettled(frame));
    const QPoint from = sceneCentre(row);
    const QPoint to = sceneCentre(frame);
    QTest::mousePress(m_window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 12; ++i) {
        QTest::mouseMove(m_window, from + (to - from) * i / 12);
        QTest::qWait(20);
    }
    QQuickItem *ring = findItem(frame, QStringLiteral("dropHighlight"));
    QTRY_COMPARE(ring->isVisible(), expectAccepted);
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, to);
    QTest::qWait(100);
}

void TestDashboardWindow::widgetsDroppedFromTheLibraryShowLiveSignals()
{
    // The seeded session "Default" with its simulated interface "Demo", connected as the session page would.
    SessionDetailsManager *details = SessionDetailsManager::instance();
    QVERIFY(details->loadSession(1));
    Backend *backend = Backend::instance();
    const QVariantList defaults = backend->getDefaultSignals(details->getInterfaceType(QStringLiteral("Demo")));
    QVERIFY(!defaults.isEmpty());
    backend->saveInterfaceSignals(1, QStringLiteral("Demo"), defaults);
    QObject *store = singleton("imports.commonstores", "ComInterfacesStore");
    QVERIFY(store);
    QVERIFY(QMetaObject::invokeMethod(store, "connectInterface", Q_ARG(QVariant, QStringLiteral("Demo"))));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("signalRow_MotorTemp")), 10000);

    QQuickItem *canvasItem = find(QStringLiteral("canvasItem"));
    QVERIFY(canvasItem);
    const QPoint gaugeTarget = canvasItem->mapToScene(QPointF(canvasItem->width() * 0.2, canvasItem->height() * 0.3)).toPoint();
    QQuickItem *gauge = dropFromLibrary(QStringLiteral("gauge"), gaugeTarget);
    QVERIFY(gauge);
    QCOMPARE(gauge->property("colSpan").toInt(), 2);
    QCOMPARE(gauge->property("rowSpan").toInt(), 3);

    dragSignalOnto(QStringLiteral("MotorTemp"), gauge, true);
    QQuickItem *unit = findItem(gauge, QStringLiteral("unitText"));
    QQuickItem *value = findItem(gauge, QStringLiteral("valueText"));
    QTRY_COMPARE(unit->property("text").toString(), QStringLiteral("\u00B0C"));
    QTRY_VERIFY(value->property("text").toString() != QLatin1String("--"));
    const QString first = value->property("text").toString();
    QTRY_VERIFY_WITH_TIMEOUT(value->property("text").toString() != first, 10000);

    const QPoint lampTarget = canvasItem->mapToScene(QPointF(canvasItem->width() * 0.6, canvasItem->height() * 0.3)).toPoint();
    QQuickItem *lamp = dropFromLibrary(QStringLiteral("boolean"), lampTarget);
    QVERIFY(lamp);
    dragSignalOnto(QStringLiteral("IsEnabled"), lamp, true);
    dragSignalOnto(QStringLiteral("MotorTemp"), lamp, false);
    const int lampId = lamp->property("widgetId").toInt();
    const QVariantList bindings = DashboardManager::instance().getBindings(lampId);
    QCOMPARE(bindings.size(), 1);
    QCOMPARE(bindings.first().toMap().value(QStringLiteral("signalName")).toString(), QStringLiteral("IsEnabled"));
    QTest::qWait(500);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-widgets.png"))));
}

void TestDashboardWindow::multiGraphAndTapeShowLiveHistories()
{
    QQuickItem *canvasItem = find(QStringLiteral("canvasItem"));
    const QPoint graphTarget = canvasItem->mapToScene(QPointF(canvasItem->width() * 0.3, canvasItem->height() * 0.75)).toPoint();
    QQuickItem *graphFrame = dropFromLibrary(QStringLiteral("multiGraph"), graphTarget);
    QVERIFY(graphFrame);
    QQuickItem *graph = contentOf(graphFrame);
    QVERIFY(graph);
    const int graphId = graphFrame->property("widgetId").toInt();
    DashboardManager::instance().addPane(graphId);
    QTRY_COMPARE(graph->property("paneCount").toInt(), 2);
    QQuickItem *pane0 = findItem(graph, QStringLiteral("pane_0"));
    QQuickItem *pane1 = findItem(graph, QStringLiteral("pane_1"));
    QVERIFY(pane0 && pane1);
    QTest::qWait(200);
    dragSignalOnto(QStringLiteral("Joint1Angle"), pane0, true);
    dragSignalOnto(QStringLiteral("MotorTemp"), pane0, true);
    dragSignalOnto(QStringLiteral("GripperForce"), pane1, true);
    QObject *manager = graph->findChild<QObject *>(QStringLiteral("signalManager"));
    QVERIFY(manager);
    QTRY_COMPARE(manager->property("activeSignalCount").toInt(), 3);

    // Settings kept with the widget: "Auto Y" off with bounds on pane 0, a 120 s window, no grid.
    QVERIFY(QMetaObject::invokeMethod(graph, "_setPaneSetting", Q_ARG(QVariant, 0), Q_ARG(QVariant, QStringLiteral("autoY")),
                                      Q_ARG(QVariant, false)));
    QVERIFY(QMetaObject::invokeMethod(graph, "_setPaneSetting", Q_ARG(QVariant, 0), Q_ARG(QVariant, QStringLiteral("yMin")),
                                      Q_ARG(QVariant, -200)));
    QObject *slider = graph->findChild<QObject *>(QStringLiteral("timeRangeSlider"));
    slider->setProperty("value", 120);
    QMetaObject::invokeMethod(slider, "moved");
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(findItem(graph, QStringLiteral("gridButton"))));
    QTRY_COMPARE_WITH_TIMEOUT(DashboardManager::instance().widgetConfig(graphId).value(QStringLiteral("timeRangeS")).toInt(), 120, 3000);

    QObject *curve = pane0->findChild<QObject *>(QStringLiteral("lineSeries_0"));
    QTRY_VERIFY_WITH_TIMEOUT(curve && curve->property("count").toInt() > 2, 10000);

    const QPoint tapeTarget = canvasItem->mapToScene(QPointF(canvasItem->width() * 0.9, canvasItem->height() * 0.55)).toPoint();
    QQuickItem *tapeFrame = dropFromLibrary(QStringLiteral("vertTape"), tapeTarget);
    QVERIFY(tapeFrame);
    dragSignalOnto(QStringLiteral("Joint2Angle"), tapeFrame, true);
    QQuickItem *readout = findItem(tapeFrame, QStringLiteral("tapeReadout"));
    QTRY_VERIFY(readout->property("readoutText").toString() != QLatin1String("0.0"));
    const QString firstReading = readout->property("readoutText").toString();
    QTRY_VERIFY_WITH_TIMEOUT(readout->property("readoutText").toString() != firstReading, 10000);
    QTest::qWait(500);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-graphs.png"))));
}

void TestDashboardWindow::restartBringsWidgetsAndBindingsBack()
{
    closeWindow();
    openWindow();
    QQuickItem *gauge = nullptr;
    QTRY_VERIFY((gauge = frameOfType(QStringLiteral("gauge"))) != nullptr);
    QQuickItem *lamp = frameOfType(QStringLiteral("boolean"));
    QVERIFY(lamp);
    QTRY_COMPARE(findItem(gauge, QStringLiteral("unitText"))->property("text").toString(), QStringLiteral("\u00B0C"));
    QQuickItem *content = qvariant_cast<QQuickItem *>(findItem(lamp, QStringLiteral("contentLoader"))->property("item"));
    QVERIFY(content);
    QCOMPARE(content->property("signalName").toString(), QStringLiteral("IsEnabled"));

    QQuickItem *graphFrame = frameOfType(QStringLiteral("multiGraph"));
    QVERIFY(graphFrame);
    QQuickItem *graph = contentOf(graphFrame);
    QTRY_COMPARE(graph->property("paneCount").toInt(), 2);
    QObject *manager = graph->findChild<QObject *>(QStringLiteral("signalManager"));
    QTRY_COMPARE(manager->property("activeSignalCount").toInt(), 3);
    const QVariantList legends = manager->property("paneLegends").toList();
    QCOMPARE(legends.value(1).toStringList(), QStringList { QStringLiteral("Demo.GripperForce") });
    QVERIFY(!findItem(graph, QStringLiteral("pane_0"))->property("autoY").toBool());
    QCOMPARE(findItem(graph, QStringLiteral("pane_0"))->property("manualYMin").toDouble(), -200.0);
    QCOMPARE(graph->findChild<QObject *>(QStringLiteral("timeRangeSlider"))->property("value").toDouble(), 120.0);
    QVERIFY(!graph->property("gridVisible").toBool());
    QQuickItem *tape = contentOf(frameOfType(QStringLiteral("vertTape")));
    QVERIFY(tape);
    QCOMPARE(tape->property("signalName").toString(), QStringLiteral("Joint2Angle"));
    QTest::qWait(500);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-widgets-restart.png"))));
}

void TestDashboardWindow::videoWidgetPlaysTheSourceChosenInItsDialog()
{
    // A short Theora clip of the test pattern, made now.
    const QString clip = QDir::temp().filePath(QStringLiteral("window-clip.mkv"));
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"),
              {"-q", "videotestsrc", "num-buffers=45", "!", "video/x-raw,width=160,height=120,framerate=15/1", "!",
               "theoraenc", "!", "matroskamux", "!", "filesink", "location=" + clip});
    QVERIFY(gst.waitForFinished(60000) && gst.exitCode() == 0);

    // The first dashboard is still empty: the video widget goes there.
    clickTab(0);
    QTRY_COMPARE(find(QStringLiteral("tabBar"))->property("currentIndex").toInt(), 0);
    QQuickItem *canvasItem = find(QStringLiteral("canvasItem"));
    QVERIFY(canvasItem);
    const QPoint target = canvasItem->mapToScene(QPointF(canvasItem->width() * 0.15, canvasItem->height() * 0.15)).toPoint();
    QQuickItem *frame = dropFromLibrary(QStringLiteral("video"), target);
    QVERIFY(frame);
    QQuickItem *video = contentOf(frame);
    QVERIFY(video);
    QQuickItem *status = findItem(video, QStringLiteral("statusText"));
    QCOMPARE(status->property("text").toString(), QStringLiteral("No video source"));

    QQuickItem *button = findItem(video, QStringLiteral("setSourceButton"));
    QVERIFY(waitUntilSettled(button));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(button));
    QQuickItem *field = find(QStringLiteral("urlField"));
    QVERIFY(field);
    QVERIFY(focusByClick(field));
    typeIntoFocusedField(clip);
    QTRY_VERIFY(!field->isVisible());

    const int widgetId = frame->property("widgetId").toInt();
    const QVariantMap stored = DashboardManager::instance().widgetConfig(widgetId);
    QCOMPARE(stored.value(QStringLiteral("url")).toString(), QUrl::fromLocalFile(clip).toString());
    QCOMPARE(stored.value(QStringLiteral("sourceType")).toString(), QStringLiteral("url"));
    QObject *controller = video->findChild<QObject *>(QStringLiteral("streamController"));
    QVERIFY(controller);
    // Playing (3) hides the overlay; the end of the clip brings it back.
    QTRY_VERIFY_WITH_TIMEOUT(!findItem(video, QStringLiteral("statusOverlay"))->isVisible(), 20000);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-video.png"))));
    QTRY_COMPARE_WITH_TIMEOUT(status->property("text").toString(), QStringLiteral("Playback finished"), 20000);
}

int main(int argc, char *argv[])
{
    registerSharedMetaTypes();
    qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QGuiApplication::setApplicationName(QStringLiteral("Tandemix"));
    TestDashboardWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dashboardwindow.moc"
