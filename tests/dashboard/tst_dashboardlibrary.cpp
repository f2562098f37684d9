// Widgets dragged from the library to the canvas of the real window and the signals dropped on them.
#include "dashboardwindowtest.h"

class TestDashboardLibrary : public DashboardWindowTest
{
    Q_OBJECT

private slots:
    void everyLibraryEntryReachesTheCanvasAndReads();
    void widgetsDroppedFromTheLibraryShowLiveSignals();
    void aDropNeverLandsOnAnotherWidget();
};

// Every entry of the library, scrolled to as a user would, dropped at its default size; bound to a
// live signal where it takes one, each shows its value or plot with all its texts in its frame.
void TestDashboardLibrary::everyLibraryEntryReachesTheCanvasAndReads()
{
    CHECKED(openWindow());
    CHECKED(connectInterface(demo));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("signalRow_MotorTemp")), 10000);
    struct Placement
    {
        QString type;
        int col;
        int row;
        QString signalName;
    };
    // Top-left cells chosen so that no two widgets overlap on the 24 x 24 grid.
    const QList<Placement> placements {
        {"gauge", 0, 0, "MotorTemp"},       {"metric", 2, 0, "MotorTemp"},   {"singleGraph", 4, 0, "Joint1Angle"},
        {"textDisplay", 7, 0, "GripperForce"}, {"boolean", 9, 0, "IsEnabled"}, {"boolGrid", 10, 0, "IsEnabled"},
        {"multiGraph", 0, 4, "Joint2Angle"}, {"vertTape", 13, 0, "Joint2Angle"}, {"video", 12, 12, QString()},
    };
    for (const Placement &placement : placements) {
        QQuickItem *frame = nullptr;
        CHECKED(dropFromLibrary(placement.type, placement.col, placement.row, &frame));
        if (!placement.signalName.isEmpty()) {
            QQuickItem *target = placement.type == QLatin1String("multiGraph")
                ? ItemSearch::named(contentOf(frame), QStringLiteral("pane_0")) : frame;
            CHECKED(dragSignalOnto(placement.signalName, target, true));
        }
        // Still in edit mode, as right after the drop: the value or plot shows below the title bar.
        TM_WAIT_AT_REST(contentOf(frame));
        QTRY_VERIFY2(editModeContentFaults(frame).isEmpty(), qPrintable(editModeContentFaults(frame)));
    }
    // No drop landed on a widget dropped before it.
    QList<QRect> cells;
    for (const Placement &placement : placements) {
        QQuickItem *frame = frameOfType(placement.type);
        const QRect cell(frame->property("col").toInt(), frame->property("row").toInt(), frame->property("colSpan").toInt(),
                         frame->property("rowSpan").toInt());
        for (const QRect &other : std::as_const(cells))
            QVERIFY2(!cell.intersects(other), qPrintable(placement.type + QLatin1String(" overlaps another widget")));
        cells << cell;
    }
    // Out of edit mode, as the user leaves it to watch.
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(find(QStringLiteral("editModeButton"))));
    QTRY_VERIFY(!find(QStringLiteral("titleBar"))->isVisible());
    for (const Placement &placement : placements) {
        QQuickItem *content = contentOf(frameOfType(placement.type));
        TM_WAIT_AT_REST(content);
        QTRY_VERIFY2(textLayoutFaults(content).isEmpty(), qPrintable(placement.type + ": " + textLayoutFaults(content)));
    }
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-library.png"))));
}

void TestDashboardLibrary::widgetsDroppedFromTheLibraryShowLiveSignals()
{
    CHECKED(openWindow());
    CHECKED(connectInterface(demo));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("signalRow_MotorTemp")), 10000);

    QQuickItem *gauge = nullptr;
    CHECKED(dropFromLibrary(QStringLiteral("gauge"), 4, 6, &gauge));
    CHECKED(dragSignalOnto(QStringLiteral("MotorTemp"), gauge, true));
    QQuickItem *unit = ItemSearch::named(gauge, QStringLiteral("unitText"));
    QQuickItem *value = ItemSearch::named(gauge, QStringLiteral("valueText"));
    QTRY_COMPARE(unit->property("text").toString(), QStringLiteral("\u00B0C"));
    QTRY_VERIFY(value->property("text").toString() != QLatin1String("--"));
    const QString first = value->property("text").toString();
    QTRY_VERIFY_WITH_TIMEOUT(value->property("text").toString() != first, 10000);

    QQuickItem *lamp = nullptr;
    CHECKED(dropFromLibrary(QStringLiteral("boolean"), 14, 6, &lamp));
    CHECKED(dragSignalOnto(QStringLiteral("IsEnabled"), lamp, true));
    CHECKED(dragSignalOnto(QStringLiteral("MotorTemp"), lamp, false));
    const QVariantList bindings = DashboardManager::instance().getBindings(lamp->property("widgetId").toInt());
    QCOMPARE(bindings.size(), 1);
    QCOMPARE(bindings.first().toMap().value(QStringLiteral("signalName")).toString(), QStringLiteral("IsEnabled"));
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-widgets.png"))));
}

// A Multi Graph aimed so that it would cover a gauge dropped before lands beside it, as near as
// there is room; so does a second gauge aimed at the first one's own cell.
void TestDashboardLibrary::aDropNeverLandsOnAnotherWidget()
{
    CHECKED(openWindow());
    QQuickItem *gauge = nullptr;
    CHECKED(dropFromLibrary(QStringLiteral("gauge"), 8, 8, &gauge));
    const auto cellOf = [](QQuickItem *frame) {
        return QRect(frame->property("col").toInt(), frame->property("row").toInt(), frame->property("colSpan").toInt(),
                     frame->property("rowSpan").toInt());
    };
    const QRect gaugeCell = cellOf(gauge);
    QCOMPARE(gaugeCell.topLeft(), QPoint(8, 8));

    QQuickItem *graph = nullptr;
    CHECKED(dropFromLibrary(QStringLiteral("multiGraph"), 4, 7, &graph));
    const QRect graphCell = cellOf(graph);
    QVERIFY2(!graphCell.intersects(gaugeCell), qPrintable(QStringLiteral("the graph at %1,%2 %3 x %4 covers the gauge")
                                                              .arg(graphCell.x()).arg(graphCell.y())
                                                              .arg(graphCell.width()).arg(graphCell.height())));
    QVERIFY(QRect(0, 0, 24, 24).contains(graphCell));
    QVERIFY2(!sceneRect(graph).intersects(sceneRect(gauge)), "the frames overlap on the screen");

    // Aimed at the gauge itself: the new one stands next to it.
    const QRect before = cellOf(gauge);
    DashboardManager &store = DashboardManager::instance();
    const int widgets = store.loadDashboard(currentDashboardId()).size();
    CHECKED(openLibrary());
    QQuickItem *entry = find(QStringLiteral("libraryItem_gauge"));
    CHECKED(scrollLibraryTo(entry));
    const QPoint from = sceneCentre(entry);
    QTest::mousePress(m_window, Qt::LeftButton, {}, from);
    moveHeld(from, from - QPoint(24, 0));
    QTRY_COMPARE(find(QStringLiteral("collapsibleLibraryPanel"))->width(), 0.0);
    CHECKED(waitForStillCanvas());
    const QPoint target = sceneCentre(gauge);
    moveHeld(from - QPoint(24, 0), target);
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, target);
    QTRY_COMPARE(store.loadDashboard(currentDashboardId()).size(), widgets + 1);
    QList<QRect> cells;
    for (const QVariant &widget : store.loadDashboard(currentDashboardId())) {
        const QVariantMap w = widget.toMap();
        const QRect cell(w.value("col").toInt(), w.value("row").toInt(), w.value("colSpan").toInt(), w.value("rowSpan").toInt());
        for (const QRect &other : std::as_const(cells))
            QVERIFY2(!cell.intersects(other), qPrintable(w.value("widgetType").toString() + QLatin1String(" overlaps")));
        cells << cell;
    }
    QCOMPARE(cellOf(gauge), before);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-drop-beside.png"))));
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestDashboardLibrary>(argc, argv);
}

#include "tst_dashboardlibrary.moc"
