#include "dashboardwindowtest.h"

void DashboardWindowTest::initTestCase()
{
    // A returning user: no first-run welcome card over the page.
    ProgramWindow::markReturningUser();
    // The first start seeds "Default" with "Demo" and makes it the active session.
    openWindow();
    closeWindow();
}

void DashboardWindowTest::init()
{
    // A layout or binding that never settles is a fault of the page, wherever the user meets it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Polish loop detected|Binding loop detected")));
    resetState();
}

void DashboardWindowTest::cleanup()
{
    if (QTest::currentTestFailed() && m_window)
        m_window->grabWindow().save(artefactPath(QStringLiteral("failed-%1.png").arg(QTest::currentTestFunction())));
    closeWindow();
    Backend::instance()->disconnectAll();
    QTRY_VERIFY_WITH_TIMEOUT(!Backend::instance()->anyComInterfaceIsBusy(), 10000);
}

void DashboardWindowTest::cleanupTestCase()
{
    closeWindow();
}

// With the window closed: session "Default" gets one empty dashboard again (created as on a first
// start when the window opens), the default background and "Demo" as its only interface, even
// after a test that failed half-way.
void DashboardWindowTest::resetState()
{
    Backend *backend = Backend::instance();
    for (const QString &name : backend->sessionInterfaceNames(1)) {
        if (name != demo)
            QVERIFY2(backend->removeComInterface(1, name).success(), qPrintable(name));
    }
    QVERIFY(backend->sessionInterfaceNames(1).contains(demo));
    DashboardManager &store = DashboardManager::instance();
    for (const QVariant &dashboard : store.loadDashboardsForSession(1))
        store.deleteDashboard(dashboard.toMap().value(QStringLiteral("id")).toInt());
    QSettings().remove(QStringLiteral("dashboard/background"));
}

// Made as the page makes it on a first start: for a test that stores widgets on it before the window
// opens.
int DashboardWindowTest::storeFirstDashboard()
{
    const int id = DashboardManager::instance().createFirstDashboard(1).value(QStringLiteral("id")).toInt();
    if (id <= 0)
        QTest::qFail("the first dashboard could not be made", __FILE__, __LINE__);
    return id;
}

void DashboardWindowTest::openWindow()
{
    const QString failure = m_program.load();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    m_window = m_program.window();
    QCOMPARE(m_window->size(), QSize(1600, 800));
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("navDashboard")), 15000);
    QQuickItem *nav = find(QStringLiteral("navDashboard"));
    TM_WAIT_AT_REST(nav);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(nav));
    // The pointer leaves the navigation rail at once, to the window's title: the rail widens a while
    // after the pointer comes and narrows a while after it goes, which moves the page under a drag
    // aimed meanwhile.
    QTest::mouseMove(m_window, QPoint(m_window->width() / 2, 12));
    // The main view makes its pages between the window's frames: the page comes up once it is made.
    const QString pages = m_program.waitForPages();
    QVERIFY2(pages.isEmpty(), qPrintable(pages));
    QQuickItem *page = find(QStringLiteral("dashboardPage"));
    QVERIFY(page);
    QTRY_VERIFY2(page->isVisible() && qFuzzyCompare(page->opacity(), 1.0), "the dashboard page did not come up");
    QTRY_VERIFY2(find(QStringLiteral("canvasItem")) && find(QStringLiteral("canvasItem"))->width() > 0,
                 "the canvas was not laid out");
    CHECKED(waitForStillCanvas());
}

// Waits until the canvas keeps its place: the navigation rail is narrow (it widens under the
// pointer and narrows a while after the pointer left) and nothing moves the canvas any more. A drop
// aimed at a cell before then lands where the cell is by the time of the release.
void DashboardWindowTest::waitForStillCanvas()
{
    QQuickItem *rail = find(QStringLiteral("mainNav"));
    QVERIFY(rail);
    QTRY_VERIFY2_WITH_TIMEOUT(!rail->property("expanded").toBool(), "the navigation rail stays wide", 10000);
    TM_WAIT_AT_REST(find(QStringLiteral("canvasItem")));
}

void DashboardWindowTest::closeWindow()
{
    m_program.close();
}

void DashboardWindowTest::restart()
{
    closeWindow();
    CHECKED(openWindow());
}

void DashboardWindowTest::connectInterface(const QString &name)
{
    SessionDetailsManager *details = SessionDetailsManager::instance();
    QVERIFY(details->loadSession(1));
    Backend *backend = Backend::instance();
    const QString type = details->getInterfaceType(name);
    QVERIFY2(!type.isEmpty(), qPrintable(name));
    if (backend->loadInterfaceSignals(1, name).isEmpty())
        QVERIFY(backend->saveInterfaceSignals(1, name, backend->getDefaultSignals(type)).success());
    // A connect reaches the interface only after its secrets are looked up, a few turns later: one
    // that is connected already (it stays so across a restart of the window) is left alone, so that
    // no late connect follows a disconnect that comes before those turns.
    if (backend->getComStateForInterface(name) != Enums::ComState::Connected)
        backend->connect({{QStringLiteral("mode"), QStringLiteral("Realistic")}}, name, type, 1);
    QTRY_COMPARE_WITH_TIMEOUT(backend->getComStateForInterface(name), Enums::ComState::Connected, 10000);
}

void DashboardWindowTest::disconnectInterface(const QString &name)
{
    Backend::instance()->disConnect(name);
    QTRY_VERIFY_WITH_TIMEOUT(Com::ComManager::isIdle(Backend::instance()->getComStateForInterface(name)), 10000);
}

int DashboardWindowTest::currentDashboardId() const
{
    QQuickItem *main = find(QStringLiteral("dashboardMain"));
    QObject *store = main ? main->property("store").value<QObject *>() : nullptr;
    QObject *layout = store ? store->property("layoutStore").value<QObject *>() : nullptr;
    return layout ? layout->property("currentDashboardId").toInt() : -1;
}

QQuickItem *DashboardWindowTest::find(const QString &name) const
{
    if (!m_window)
        return nullptr;
    if (QQuickItem *item = ItemSearch::named(m_window->contentItem(), name))
        return item;
    return m_window->findChild<QQuickItem *>(name);
}

QStringList DashboardWindowTest::tabTexts() const
{
    QStringList texts;
    for (int i = 0;; ++i) {
        QQuickItem *tab = find(QStringLiteral("dashboardTab_%1").arg(i));
        if (!tab)
            return texts;
        texts << tab->property("text").toString();
    }
}

void DashboardWindowTest::clickTab(int index)
{
    QQuickItem *tab = find(QStringLiteral("dashboardTab_%1").arg(index));
    QVERIFY(tab);
    TM_WAIT_AT_REST(tab);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, tab->mapToScene(QPointF(30, tab->height() / 2)).toPoint());
}

// Clicks a text field once it has settled and waits for its focus.
bool DashboardWindowTest::focusByClick(QQuickItem *field)
{
    if (!QuickWaits::waitUntilAtRest(field).isEmpty())
        return false;
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(field));
    return QTest::qWaitFor([field] { return field->hasActiveFocus(); });
}

void DashboardWindowTest::typeIntoFocusedField(const QString &text, Qt::Key closingKey)
{
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    typeKeys(text);
    QTest::keyClick(m_window, closingKey);
}

void DashboardWindowTest::typeKeys(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(m_window, c.toLatin1());
}

void DashboardWindowTest::waitForFrames(int count)
{
    QSignalSpy swapped(m_window.data(), &QQuickWindow::frameSwapped);
    for (int i = 0; i < 100 && swapped.count() < count; ++i) {
        m_window->update();
        swapped.wait(200);
    }
    QVERIFY2(swapped.count() >= count, "the window stopped drawing");
}

QStringList DashboardWindowTest::storedDashboardNames()
{
    QStringList names;
    for (const QVariant &dashboard : DashboardManager::instance().loadDashboardsForSession(1))
        names << dashboard.toMap().value(QStringLiteral("name")).toString();
    return names;
}

// Moves the pointer in steps from one scene point to another with the button held, as a hand drags.
void DashboardWindowTest::moveHeld(QPoint from, QPoint to)
{
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(m_window, from + (to - from) * i / steps);
        QTest::qWait(20);
    }
}

QQuickItem *DashboardWindowTest::frameOfType(const QString &type) const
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

// The point a widget of these spans is dragged to so that it lands with its top-left cell at (col, row).
QPoint DashboardWindowTest::cellCentre(int col, int row, int colSpan, int rowSpan) const
{
    QQuickItem *canvas = find(QStringLiteral("canvas"));
    QQuickItem *canvasItem = find(QStringLiteral("canvasItem"));
    const qreal cellWidth = canvas->property("cellWidth").toReal();
    const qreal cellHeight = canvas->property("cellHeight").toReal();
    return canvasItem->mapToScene(QPointF((col + colSpan / 2.0) * cellWidth, (row + rowSpan / 2.0) * cellHeight)).toPoint();
}

void DashboardWindowTest::openLibrary()
{
    QQuickItem *library = find(QStringLiteral("collapsibleLibraryPanel"));
    QQuickItem *openButton = find(QStringLiteral("openLibraryPanelButton"));
    QVERIFY(library && openButton);
    if (openButton->isVisible()) {
        TM_WAIT_AT_REST(openButton);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(openButton));
    }
    QTRY_VERIFY2_WITH_TIMEOUT(library->width() >= library->property("expandedWidth").toReal(),
                              qPrintable(QStringLiteral("the widget library did not open: %1 of %2 px wide, %3")
                                                 .arg(library->width())
                                                 .arg(library->property("expandedWidth").toReal())
                                                 .arg(library->property("expanded").toBool() ? "expanded" : "collapsed")),
                              10000);
    // The pointer goes over the library, as a hand reaching for an entry: the library stays open.
    QQuickItem *list = find(QStringLiteral("libraryList"));
    QTest::mouseMove(m_window, sceneCentre(list));
    TM_WAIT_AT_REST(list);
}

// Turns the mouse wheel over the library until the entry stands wholly inside the list's view.
void DashboardWindowTest::scrollLibraryTo(QQuickItem *entry)
{
    QQuickItem *list = find(QStringLiteral("libraryList"));
    const QRectF view = sceneRect(list);
    // The list itself must fit the window: what lies beyond the window cannot be reached.
    QVERIFY2(QRectF(QPointF(0, 0), m_window->size()).contains(view),
             qPrintable(QStringLiteral("the widget library runs out of the window: %1,%2 %3 x %4")
                                .arg(view.x()).arg(view.y()).arg(view.width()).arg(view.height())));
    const QPoint over = view.center().toPoint();
    for (int turns = 0; turns < 40 && !view.contains(sceneRect(entry)); ++turns) {
        const int direction = sceneRect(entry).top() < view.top() ? 1 : -1;
        QWheelEvent wheel(over, m_window->mapToGlobal(over), QPoint(), QPoint(0, 120 * direction), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(m_window, &wheel);
        // The next turn is decided once this one has ended: the list has stopped moving and the entry
        // keeps its place. A turn at a bound moves nothing; the loop then ends by its count.
        QTRY_VERIFY_WITH_TIMEOUT(!list->property("moving").toBool(), 60000);
        TM_WAIT_AT_REST(entry);
    }
    QVERIFY2(view.contains(sceneRect(entry)), qPrintable(entry->objectName() + QLatin1String(" cannot be scrolled into view")));
}

// Drags a library entry to the canvas so that the widget's top-left cell is (col, row).
void DashboardWindowTest::dropFromLibrary(const QString &type, int col, int row, QQuickItem **frame)
{
    *frame = nullptr;
    CHECKED(openLibrary());
    QQuickItem *entry = find(QStringLiteral("libraryItem_") + type);
    QVERIFY2(entry, qPrintable(type));
    CHECKED(scrollLibraryTo(entry));
    // The library slides shut as the drag starts and the canvas widens: the target cell is found
    // on the canvas as it stands then.
    const QPoint from = sceneCentre(entry);
    QTest::mousePress(m_window, Qt::LeftButton, {}, from);
    moveHeld(from, from - QPoint(24, 0));
    QQuickItem *library = find(QStringLiteral("collapsibleLibraryPanel"));
    QTRY_VERIFY2(library->width() == 0, qPrintable(QStringLiteral("the library did not make way for the drag: %1 px wide, %2")
                                                       .arg(library->width())
                                                       .arg(library->property("expanded").toBool() ? "expanded" : "collapsed")));
    CHECKED(waitForStillCanvas());
    const QPoint target = cellCentre(col, row, entry->property("colSpan").toInt(), entry->property("rowSpan").toInt());
    moveHeld(from - QPoint(24, 0), target);
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, target);
    QTRY_VERIFY2((*frame = frameOfType(type)) != nullptr, qPrintable(type + QLatin1String(" was not added")));
    TM_WAIT_AT_REST(*frame);
    // A widget takes at least its library size, more where its content needs the room.
    QVERIFY((*frame)->property("colSpan").toInt() >= entry->property("colSpan").toInt());
    QVERIFY((*frame)->property("rowSpan").toInt() >= entry->property("rowSpan").toInt());
}

// The part of a widget's content that carries its value or plot.
QQuickItem *DashboardWindowTest::valueItemOf(QQuickItem *content)
{
    for (const char *name : {"renderer", "valueText", "primaryAsAbsolute", "primaryAsPercentage", "indicator", "led",
                             "tapeReadout", "pane_0", "videoOutput"}) {
        if (QQuickItem *item = ItemSearch::named(content, QLatin1String(name)); item && item->isVisible())
            return item;
    }
    return nullptr;
}

// In edit mode the frame's value or plot stands whole below the title bar, in the content's room.
QString DashboardWindowTest::editModeContentFaults(QQuickItem *frame)
{
    const QString type = frame->property("widgetType").toString();
    QQuickItem *titleBar = ItemSearch::named(frame, QStringLiteral("titleBar"));
    QQuickItem *loader = ItemSearch::named(frame, QStringLiteral("contentLoader"));
    QQuickItem *content = contentOf(frame);
    if (!titleBar || !titleBar->isVisible() || !loader || !content)
        return type + QStringLiteral(": not in edit mode or without content");
    const QRectF room = sceneRect(loader);
    const QRectF bar = sceneRect(titleBar);
    if (room.top() < bar.bottom() || !sceneRect(frame).adjusted(-1, -1, 1, 1).contains(room))
        return type + QStringLiteral(": the content does not stand below the title bar inside the frame");
    QQuickItem *value = valueItemOf(content);
    if (!value)
        return type + QStringLiteral(": no value or plot is shown");
    const QRectF shown = sceneRect(value);
    if (shown.width() < 8 || shown.height() < 8 || !room.adjusted(-1, -1, 1, 1).contains(shown))
        return type + QStringLiteral(": its %1 is %2 x %3 px at %4,%5 in a room of %6 x %7 px at %8,%9")
                .arg(value->objectName()).arg(shown.width()).arg(shown.height()).arg(shown.x()).arg(shown.y())
                .arg(room.width()).arg(room.height()).arg(room.x()).arg(room.y());
    if (::inherits(value, "QQuickText") && value->property("contentHeight").toReal() > shown.height() + 1)
        return type + QStringLiteral(": its value is cut");
    const QString texts = textLayoutFaults(content);
    return texts.isEmpty() ? QString() : type + QStringLiteral(": ") + texts;
}

QQuickItem *DashboardWindowTest::contentOf(QQuickItem *frame)
{
    QQuickItem *loader = ItemSearch::named(frame, QStringLiteral("contentLoader"));
    return loader ? qvariant_cast<QQuickItem *>(loader->property("item")) : nullptr;
}

// Drags a signal row onto a frame or a graph pane. An accepted drag lights the target's ring; a
// refused one is seen entering the target's drop area, and the ring stays dark.
void DashboardWindowTest::dragSignalOnto(const QString &signalName, QQuickItem *target, bool expectAccepted)
{
    QQuickItem *row = find(QStringLiteral("signalRow_") + signalName);
    QVERIFY2(row, qPrintable(signalName));
    TM_WAIT_AT_REST(row);
    TM_WAIT_AT_REST(target);
    QQuickItem *dropArea = ItemSearch::named(target, QStringLiteral("signalDropArea"));
    if (!dropArea)
        dropArea = ItemSearch::named(target, QStringLiteral("paneDropArea"));
    QVERIFY(dropArea);
    QSignalSpy entered(dropArea, SIGNAL(entered(QQuickDragEvent *)));
    QVERIFY(entered.isValid());
    QQuickItem *ring = ItemSearch::named(target, QStringLiteral("dropHighlight"));
    QVERIFY(ring);
    const QPoint from = sceneCentre(row);
    const QPoint to = sceneCentre(target);
    QTest::mousePress(m_window, Qt::LeftButton, {}, from);
    moveHeld(from, to);
    QTRY_VERIFY2(entered.count() > 0, qPrintable(signalName + QLatin1String(" never reached the target")));
    QTRY_COMPARE(ring->isVisible(), expectAccepted);
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, to);
    QTRY_VERIFY(!ring->isVisible());
}

void DashboardWindowTest::goToPage(const char *navName)
{
    QQuickItem *nav = find(QLatin1String(navName));
    QVERIFY(nav);
    TM_WAIT_AT_REST(nav);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(nav));
    // Off the navigation rail at once, which widens under the pointer.
    QTest::mouseMove(m_window, QPoint(m_window->width() / 2, 12));
    const QString pageName = QLatin1String(navName) == QLatin1String("navDashboard") ? QStringLiteral("dashboardPage")
                                                                                     : QStringLiteral("sessionsPage");
    QQuickItem *page = find(pageName);
    QVERIFY2(page, qPrintable(pageName));
    QTRY_VERIFY2(page->isVisible() && qFuzzyCompare(page->opacity(), 1.0), qPrintable(pageName + " did not come up"));
    if (pageName == QLatin1String("dashboardPage"))
        CHECKED(waitForStillCanvas());
}

// From the session's row menu in the session list, then back to the dashboard page.
void DashboardWindowTest::setActiveFromTheSessionList(int sessionId)
{
    CHECKED(goToPage("navSessions"));
    QQuickItem *list = find(QStringLiteral("sessionList"));
    QVERIFY(list);
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = ItemSearch::firstWhere(list, [sessionId](QQuickItem *item) {
                     return item->property("sessionId").toInt() == sessionId && item->property("name").isValid();
                 })) != nullptr);
    TM_WAIT_AT_REST(row);
    QTest::mouseClick(m_window, Qt::RightButton, {}, sceneCentre(row));
    QQuickItem *entry = nullptr;
    QTRY_VERIFY((entry = ItemSearch::firstWhere(m_window->contentItem(), [](QQuickItem *item) {
                     return ::inherits(item, "QQuickMenuItem") && item->isVisible()
                             && item->property("text").toString() == QLatin1String("Set as Active Session");
                 })) != nullptr);
    TM_WAIT_AT_REST(entry);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(entry));
    CHECKED(goToPage("navDashboard"));
}

// The quit key, as the user ends the program with nothing connected, then the end main() makes of
// the window and its engine once the event loop has ended.
void DashboardWindowTest::quitAsTheUserDoes()
{
    QSignalSpy quit(m_program.engine(), &QQmlEngine::quit);
    QTest::keySequence(m_window, QKeySequence::Quit);
    QTRY_COMPARE(quit.count(), 1);
    closeWindow();
}
