// The dashboard's signal panel in the real window: which interfaces it lists, and which of their rows
// it makes.
#include "dashboardwindowtest.h"

#include <QQmlIncubationController>

class TestDashboardSignalPanel : public DashboardWindowTest
{
    Q_OBJECT

private slots:
    void signalPanelListsAnInterfaceConnectedBeforeThePageWasMade();
    void signalPanelMakesRowsOnlyWithinItsView();
};

// "Demo" connected before the page is made, as when the user connects on the Sessions page soon
// after the start (the main view makes its other pages after the one on show): the signal panel
// lists Demo's signals all the same, and one of them can be dragged onto a widget.
void TestDashboardSignalPanel::signalPanelListsAnInterfaceConnectedBeforeThePageWasMade()
{
    CHECKED(connectInterface(demo));
    const QList<DataSignal> demoSignals = Backend::instance()->signalLists().value(demo);
    QVERIFY(!demoSignals.isEmpty());
    CHECKED(openWindow());

    QTRY_VERIFY2_WITH_TIMEOUT(find(QStringLiteral("group_") + demo), "the signal panel does not list Demo", 10000);
    QVERIFY(!find(QStringLiteral("emptyNotice"))->isVisible());
    for (const DataSignal &signal : demoSignals)
        QVERIFY2(find(QStringLiteral("signalRow_") + signal.name()), qPrintable(signal.name()));
    QQuickItem *gauge = nullptr;
    CHECKED(dropFromLibrary(QStringLiteral("gauge"), 4, 6, &gauge));
    CHECKED(dragSignalOnto(QStringLiteral("MotorTemp"), gauge, true));
    QTRY_COMPARE(ItemSearch::named(gauge, QStringLiteral("unitText"))->property("text").toString(), QStringLiteral("\u00B0C"));
}

// In a short window the groups of the later interfaces lie below the signal panel's view: no row
// of theirs is made before it comes into view (a row made ahead of the view is still being made
// when the active session changes and its group goes, and the list warns as it gives it up).
void TestDashboardSignalPanel::signalPanelMakesRowsOnlyWithinItsView()
{
    CHECKED(openWindow());
    const QSize sizeBefore = m_window->size();
    const auto restore = qScopeGuard([&] { m_window->resize(sizeBefore); });
    m_window->resize(1200, 560);
    QTRY_COMPARE(m_window->size(), QSize(1200, 560));
    const QString simulated = SessionDetailsManager::instance()->getInterfaceType(demo);
    const QStringList names = {demo, QStringLiteral("Rig2"), QStringLiteral("Rig3")};
    for (const QString &name : names) {
        if (name != demo)
            QVERIFY(Backend::instance()->createComInterface(1, name, simulated).success());
        CHECKED(connectInterface(name));
    }
    for (const QString &name : names)
        QTRY_VERIFY2_WITH_TIMEOUT(find(QStringLiteral("group_") + name), qPrintable(name), 10000);
    QQuickItem *panel = find(QStringLiteral("groupFlick"));
    QVERIFY(panel);
    QTRY_VERIFY(m_window->incubationController()->incubatingObjectCount() == 0);
    QVERIFY(QuickWaits::framesShown(m_window, 3));
    QVERIFY2(panel->property("contentHeight").toReal() > panel->height(), "the groups fit the panel: nothing lies below it");
    const QRectF view = sceneRect(panel);
    QList<QQuickItem *> below = panel->childItems();
    while (!below.isEmpty()) {
        QQuickItem *item = below.takeFirst();
        below << item->childItems();
        // A list keeps the row at its start, where it lies, to place the others from.
        if (item->objectName().startsWith(QLatin1String("signalRow_")) && item->y() > 0)
            QVERIFY2(sceneRect(item).intersects(view), qPrintable(QStringLiteral("%1 was made below the panel's view")
                                                                      .arg(item->objectName())));
    }
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestDashboardSignalPanel>(argc, argv);
}

#include "tst_dashboardsignalpanel.moc"
