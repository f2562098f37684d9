// The dashboard tab bar in the real window: adding, renaming, deleting and switching dashboards,
// many tabs, and what a restart brings back.
#include "dashboardwindowtest.h"

// Drives the tab bar with real mouse and key events and reads the outcome back from named items
// and their properties. Each test opens the window itself through the inherited helpers, so a test
// can fill the store first and have the page load that state. Checks that depend on the event loop
// are retried. Plain comparisons follow once a retried one has shown that the change arrived.
// Clicks are aimed at scene coordinates, so a moving target is waited for before it is clicked.
class TestDashboardTabs : public DashboardWindowTest
{
    Q_OBJECT

private slots:
    void firstDashboardOfDefault();
    void tabsAreAddedRenamedDeletedAndSwitched();
    // Qt Test calls this slot first and then runs the test of the same name once for each row,
    // here four times.
    void aClosedNameFieldTakesNoKeys_data();
    void aClosedNameFieldTakesNoKeys();
    void manyTabsKeepTheCurrentOneInView();
    void restartBringsTabsActiveDashboardAndBackgroundBack();
};

void TestDashboardTabs::firstDashboardOfDefault()
{
    CHECKED(openWindow());
    QQuickItem *label = find(QStringLiteral("sessionNameLabel"));
    QVERIFY(label);
    QTRY_COMPARE(label->property("text").toString(), QStringLiteral("Default"));
    QCOMPARE(tabTexts(), QStringList { QStringLiteral("Dashboard 1") });
    QQuickItem *empty = find(QStringLiteral("emptyDashboardMessage"));
    QVERIFY(empty && empty->isVisible());
    bool foundText = false;
    // The loop keeps the result of every child, so one child with this text is enough, whatever
    // its position.
    for (QQuickItem *child : empty->childItems())
        foundText |= child->property("text").toString() == QLatin1String("Add your first widget");
    QVERIFY(foundText);
    // 25 lines bound 24 cells, because the closing edge is counted as well.
    QCOMPARE(find(QStringLiteral("verticalGridLines"))->property("count").toInt(), 25);
    QCOMPARE(find(QStringLiteral("horizontalGridLines"))->property("count").toInt(), 25);
    CHECKED(waitForFrames(2));
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-first.png"))));
}

void TestDashboardTabs::tabsAreAddedRenamedDeletedAndSwitched()
{
    CHECKED(openWindow());
    for (const QString &name : { QStringLiteral("Pumps"), QStringLiteral("Valves") }) {
        QQuickItem *add = find(QStringLiteral("addBtn"));
        // The click goes to a point, not to an item, so a button still sliding as the bar changes
        // would be missed.
        TM_WAIT_AT_REST(add);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(add));
        // The name field takes the keys at once: no click into it.
        QQuickItem *field = find(QStringLiteral("addNameField"));
        QTRY_VERIFY2(field->hasActiveFocus(), "the new dashboard's name field has no focus");
        typeIntoFocusedField(name);
        // The hidden field shows that this name is done with. Without the wait, the second round
        // could click while the first field is still open.
        QTRY_VERIFY(!field->isVisible());
    }
    QTRY_COMPARE(tabTexts(), (QStringList { QStringLiteral("Dashboard 1"), QStringLiteral("Pumps"),
                                            QStringLiteral("Valves") }));
    // A new dashboard becomes the current one: after two additions the tabs are 0, 1 and 2, and
    // Valves is 2.
    QCOMPARE(find(QStringLiteral("tabBar"))->property("currentIndex").toInt(), 2);

    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(find(QStringLiteral("renameBtn"))));
    QTRY_VERIFY(find(QStringLiteral("renameField"))->hasActiveFocus());
    typeIntoFocusedField(QStringLiteral("Drives"));
    // value(2) gives an empty string when there is no third tab, so a list still being rebuilt
    // only makes the check try again.
    QTRY_COMPARE(tabTexts().value(2), QStringLiteral("Drives"));

    // The cross of the current tab deletes it; the lowest dashboard becomes current.
    QQuickItem *cross = ItemSearch::named(find(QStringLiteral("dashboardTab_2")), QStringLiteral("removeButton"));
    // Each cross has the same object name, so it is looked up inside its own tab. A search of the
    // whole window could return that of another tab.
    QVERIFY(cross && cross->isVisible());
    TM_WAIT_AT_REST(cross);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(cross));
    QTRY_COMPARE(tabTexts(), (QStringList { QStringLiteral("Dashboard 1"), QStringLiteral("Pumps") }));
    // Index 0 and not 1: the neighbour Pumps does not take over from the deleted tab.
    QCOMPARE(find(QStringLiteral("tabBar"))->property("currentIndex").toInt(), 0);

    CHECKED(clickTab(1));
    QTRY_COMPARE(find(QStringLiteral("tabBar"))->property("currentIndex").toInt(), 1);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-tabs.png"))));
}

void TestDashboardTabs::aClosedNameFieldTakesNoKeys_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("field");
    // The key travels as a plain int and is turned back into a Qt::Key where it is pressed.
    QTest::addColumn<int>("closingKey");
    QTest::addColumn<QStringList>("names");

    // The last column holds the tab names expected after the closing key. Escape leaves the first
    // name alone, Return on a rename replaces it with Main, and Return on a new dashboard appends
    // Main.
    const QString first = QStringLiteral("Dashboard 1");
    QTest::addRow("rename accepted with Return") << "renameBtn" << "renameField" << int(Qt::Key_Return)
                                                 << QStringList { QStringLiteral("Main") };
    QTest::addRow("rename cancelled with Escape") << "renameBtn" << "renameField" << int(Qt::Key_Escape)
                                                  << QStringList { first };
    QTest::addRow("new dashboard accepted with Return") << "addBtn" << "addNameField" << int(Qt::Key_Return)
                                                        << QStringList { first, QStringLiteral("Main") };
    QTest::addRow("new dashboard cancelled with Escape") << "addBtn" << "addNameField" << int(Qt::Key_Escape)
                                                         << QStringList { first };
}

// A name field that its Return or Escape closed gives up the keyboard: what the user types later,
// after going to another page and back and clicking an empty spot, renames or makes nothing.
void TestDashboardTabs::aClosedNameFieldTakesNoKeys()
{
    CHECKED(openWindow());
    QFETCH(QString, opener);
    QFETCH(QString, field);
    QFETCH(int, closingKey);
    QFETCH(QStringList, names);

    QQuickItem *button = find(opener);
    TM_WAIT_AT_REST(button);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(button));
    QQuickItem *nameField = find(field);
    QTRY_VERIFY2(nameField->hasActiveFocus(), "the name field has no focus");
    typeIntoFocusedField(QStringLiteral("Main"), Qt::Key(closingKey));
    QTRY_VERIFY(!nameField->isVisible());
    QTRY_COMPARE(tabTexts(), names);
    QQuickItem *keyboard = m_window->activeFocusItem();
    // No focus item at all is fine. What must not happen is that an invisible item still receives
    // the keys.
    QVERIFY2(!keyboard || keyboard->isVisible(), qPrintable(QStringLiteral("the hidden %1 has the keyboard")
                                                            .arg(keyboard ? keyboard->objectName() : QString())));

    for (const char *page : { "navSessions", "navDashboard" }) {
        QQuickItem *nav = find(QLatin1String(page));
        TM_WAIT_AT_REST(nav);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(nav));
    }
    // The pointer is taken off the navigation rail, which would otherwise stay wide under it and
    // keep the canvas from settling.
    QTest::mouseMove(m_window, QPoint(m_window->width() / 2, 12));
    QQuickItem *dashboardPage = find(QStringLiteral("dashboardPage"));
    // Visible alone is not enough, as the page may still be fading in. The opacity must have
    // reached 1 too.
    QTRY_VERIFY2(dashboardPage->isVisible() && qFuzzyCompare(dashboardPage->opacity(), 1.0),
                 "the dashboard page did not come back");
    CHECKED(waitForStillCanvas());
    // Read only after the canvas has stopped moving, or the click below would be aimed at its old
    // place.
    const QRectF canvas = sceneRect(find(QStringLiteral("canvasItem")));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, canvas.topLeft().toPoint() + QPoint(40, 40));
    typeKeys(QStringLiteral("xyz"));
    // Return would accept the typed text if a name field still had the keyboard, turning a hidden
    // leftover focus into a visible change of names.
    QTest::keyClick(m_window, Qt::Key_Return);

    QCOMPARE(tabTexts(), names);
    // The store is read as well as the tabs, so a change written but not shown is also caught.
    QCOMPARE(storedDashboardNames(), names);
}

// Eleven dashboards, some with long names: the bar scrolls to the current tab, its cross can be
// clicked, long names are cut short and no tab text runs under the bar's buttons.
void TestDashboardTabs::manyTabsKeepTheCurrentOneInView()
{
    DashboardManager &store = DashboardManager::instance();
    // The store is filled before the window opens, so the page meets all eleven dashboards at
    // once.
    QVERIFY(storeFirstDashboard() > 0);
    int last = -1;
    for (int i = 2; i <= 11; ++i) {
        // Numbers 3, 6 and 9 get the long name. The last one, 11, is a short "Board 11".
        const QString name = i % 3 == 0 ? QStringLiteral("Compressor station %1 with a long name").arg(i)
                                        : QStringLiteral("Board %1").arg(i);
        last = store.createDashboard(1, name);
        QVERIFY(last > 0);
    }
    // Makes the tab at the far end, index 10, the current one, so the bar has to scroll by itself
    // on opening.
    store.setActiveDashboard(1, last);
    CHECKED(openWindow());
    QTRY_COMPARE(tabTexts().size(), 11);

    QQuickItem *holder = find(QStringLiteral("tabBarHolder"));
    QQuickItem *rename = find(QStringLiteral("renameBtn"));
    QVERIFY(holder && rename);
    const auto tabInView = [&](int index) {
        QQuickItem *tab = find(QStringLiteral("dashboardTab_%1").arg(index));
        // A missing tab counts as out of view. The holder is widened by 1 px on each side, so that
        // rounding does not fail a tab that sits flush with its edge.
        return tab && sceneRect(holder).adjusted(-1, -1, 1, 1).contains(sceneRect(tab));
    };
    QTRY_VERIFY2(tabInView(10), "the current (last) tab is out of view");
    // The tabs' area ends before the rename button begins, so a tab inside the holder cannot lie
    // under that button.
    QVERIFY(sceneRect(holder).right() <= sceneRect(rename).left());
    QVERIFY2(textLayoutFaults(find(QStringLiteral("dashboardTabBar"))).isEmpty(),
             qPrintable(textLayoutFaults(find(QStringLiteral("dashboardTabBar")))));
    // No text of the bar runs under the buttons beside the tabs.
    for (const ShownText &text : shownTexts(find(QStringLiteral("dashboardTabBar")))) {
        QVERIFY2(!text.rect.intersects(sceneRect(rename)) && !text.rect.intersects(sceneRect(find(QStringLiteral("addBtn")))),
                 qPrintable(text.text));
    }
    // Long names are cut short inside their tab.
    for (int i = 0; i < 11; ++i) {
        QQuickItem *tab = find(QStringLiteral("dashboardTab_%1").arg(i));
        QVERIFY2(textLayoutFaults(tab).isEmpty(), qPrintable(textLayoutFaults(tab)));
    }

    // The wheel over the tabs brings the first one into view and leaves the current one as it is.
    const int current = currentDashboardId();
    const QPoint overTabs = sceneCentre(holder);
    // The count of 30 ends the loop if the bar does not move. The check after it then reports the
    // failure.
    for (int turn = 0; turn < 30 && !tabInView(0); ++turn) {
        // An angle of 120 is one notch of an ordinary wheel, and its positive sign scrolls towards
        // the start.
        QWheelEvent wheel(overTabs, m_window->mapToGlobal(overTabs), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(m_window, &wheel);
        // The next turn is decided on the tab's final place, not on one in mid-scroll.
        TM_WAIT_AT_REST(find(QStringLiteral("dashboardTab_0")));
    }
    QVERIFY2(tabInView(0), "the wheel did not bring the first tab into view");
    QCOMPARE(currentDashboardId(), current);

    // Switching to the first tab scrolls it into view; the last one's cross then deletes it.
    QQuickItem *tabBar = find(QStringLiteral("tabBar"));
    QMetaObject::invokeMethod(tabBar, "setCurrentIndex", Q_ARG(int, 0));
    QTRY_VERIFY2(tabInView(0), "the first tab did not come into view");
    CHECKED(clickTab(0));
    // Tab 0 stands for the first dashboard the store lists, so that entry's id is the one
    // expected.
    QTRY_COMPARE(currentDashboardId(), store.loadDashboardsForSession(1).first().toMap().value("id").toInt());
    QMetaObject::invokeMethod(tabBar, "setCurrentIndex", Q_ARG(int, 10));
    // The far tab must be in view before it is clicked, since its scene position could otherwise
    // lie outside the bar.
    QTRY_VERIFY(tabInView(10));
    CHECKED(clickTab(10));
    QTRY_COMPARE(currentDashboardId(), last);
    QQuickItem *cross = ItemSearch::named(find(QStringLiteral("dashboardTab_10")), QStringLiteral("removeButton"));
    QVERIFY(cross && cross->isVisible());
    TM_WAIT_AT_REST(cross);
    // No 1 px allowance here: the whole cross has to be within the holder for a user to reach it.
    QVERIFY(sceneRect(holder).contains(sceneRect(cross)));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(cross));
    QTRY_COMPARE(tabTexts().size(), 10);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-many-tabs.png"))));
}

void TestDashboardTabs::restartBringsTabsActiveDashboardAndBackgroundBack()
{
    CHECKED(openWindow());
    DashboardManager &store = DashboardManager::instance();
    // Written straight to the store while the window is open. The click below relies on the bar
    // having made a tab for it.
    const int pumps = store.createDashboard(1, QStringLiteral("Pumps"));
    QVERIFY(pumps > 0);
    CHECKED(clickTab(1));
    QTRY_COMPARE(currentDashboardId(), pumps);
    QObject *root = find(QStringLiteral("dashboardMain"))->property("store").value<QObject *>();
    QObject *background = root->property("backgroundStore").value<QObject *>();
    // A function written in QML takes its arguments as QVariant, so the colour is wrapped twice.
    // The call returns false if no such function is found.
    QVERIFY(QMetaObject::invokeMethod(background, "setColor", Q_ARG(QVariant, QVariant(QColor(0x33, 0x66, 0x99)))));

    // The items and stores fetched above belong to the old window. Everything compared from here
    // on is looked up afresh.
    CHECKED(restart());
    QTRY_COMPARE(tabTexts(), (QStringList { QStringLiteral("Dashboard 1"), QStringLiteral("Pumps") }));
    // Index 1 is Pumps, the dashboard clicked before the restart. A bar that merely started at its
    // first tab would give 0.
    QCOMPARE(find(QStringLiteral("tabBar"))->property("currentIndex").toInt(), 1);
    QQuickItem *canvasBackground = find(QStringLiteral("canvasBackground"));
    QVERIFY(canvasBackground);
    QCOMPARE(canvasBackground->property("color").value<QColor>(), QColor(0x33, 0x66, 0x99));
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-restart.png"))));
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestDashboardTabs>(argc, argv);
}

#include "tst_dashboardtabs.moc"
