// The dashboard page in the real window (the program's own 1600 x 800), with the real core, on an X
// display. Every test function starts from the same state: session "Default" with its simulated
// interface "Demo" disconnected and one empty "Dashboard 1", and opens the window afresh.
#include "app/backend.h"
#include "app/sessiondetailsmanager.h"
#include "app/uistatemanager.h"
#include "com/commanager.h"
#include "models/dashboardmanager.h"
#include "tests/support/artefacts.h"
#include "tests/support/checked.h"
#include "tests/support/itemsearch.h"
#include "tests/support/programwindow.h"
#include "tests/support/quickwaits.h"
#include "tests/support/timerwaits.h"

#include <cmath>

#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSettings>
#include <QtTest>

namespace {

const QString demo = QStringLiteral("Demo");

// An edit the user has begun on the Default session's first dashboard and not yet finished: a name
// typed into the tab bar without Return, a Multi Graph setting still waiting to be stored, or a
// bound typed into its Y range without Return.
enum class PendingEdit { Rename, NewDashboard, Grid, Lines, TimeWindow, YMinimum };

// What changes under the pending edit.
enum class Change { AnotherDashboard, AnotherSession, AnotherSessionFromTheList, AnotherPage, Quit };

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QPoint sceneCentre(const QQuickItem *item)
{
    return sceneRect(item).center().toPoint();
}

bool inherits(const QObject *object, const char *className)
{
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        if (qstrcmp(meta->className(), className) == 0)
            return true;
    }
    return false;
}

qreal effectiveOpacity(const QQuickItem *item)
{
    qreal opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

struct ShownText
{
    QString text;
    QRectF rect;
    // The scene rectangle of the callout the text is part of, if any.
    QRectF callout;
};

// Callouts are filled and drawn over what lies beneath them: the tape's readout hides the scale
// labels that pass under it.
bool isCallout(const QQuickItem *item)
{
    return item->objectName() == QLatin1String("tapeReadout");
}

// The texts a user sees in the item's subtree, each with the part of the scene its glyphs cover:
// what an item inside the subtree clips away (a scrolled list, a tape's scale) is not seen.
QList<ShownText> shownTexts(QQuickItem *root)
{
    QList<ShownText> texts;
    const std::function<void(QQuickItem *, QRectF, QRectF)> visit = [&](QQuickItem *item, QRectF clip, QRectF callout) {
        if (!item->isVisible() || effectiveOpacity(item) < 0.05)
            return;
        if (isCallout(item))
            callout = sceneRect(item);
        if (inherits(item, "QQuickText") && !item->property("text").toString().isEmpty()) {
            const qreal w = item->property("contentWidth").toReal();
            const qreal h = item->property("contentHeight").toReal();
            const int hAlign = item->property("effectiveHorizontalAlignment").toInt();
            const int vAlign = item->property("verticalAlignment").toInt();
            const qreal x = hAlign == Qt::AlignRight ? item->width() - w : hAlign == Qt::AlignHCenter ? (item->width() - w) / 2 : 0;
            const qreal y = vAlign == Qt::AlignBottom ? item->height() - h : vAlign == Qt::AlignVCenter ? (item->height() - h) / 2 : 0;
            const QRectF seen = item->mapRectToScene(QRectF(x, y, w, h)).intersected(clip);
            if (!seen.isEmpty())
                texts.append({item->property("text").toString(), seen, callout});
        }
        if (item != root && item->clip())
            clip = clip.intersected(sceneRect(item));
        for (QQuickItem *child : item->childItems())
            visit(child, clip, callout);
    };
    visit(root, QRectF(-1e6, -1e6, 2e6, 2e6), QRectF());
    return texts;
}

// Whether the part where two texts meet lies under a callout that holds the one and not the other.
bool coveredByCallout(const ShownText &a, const ShownText &b, const QRectF &overlap)
{
    const auto hides = [&](const ShownText &over, const ShownText &under) {
        return !over.callout.isNull() && under.callout != over.callout && over.callout.contains(overlap);
    };
    return hides(a, b) || hides(b, a);
}

// Empty when every text seen in the area lies inside it and no two texts cover each other; else
// what is wrong.
QString textLayoutFaults(QQuickItem *area)
{
    if (!area)
        return QStringLiteral("no such item");
    const QRectF bounds = sceneRect(area).adjusted(-1, -1, 1, 1);
    const QList<ShownText> texts = shownTexts(area);
    QStringList faults;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (!bounds.contains(texts[i].rect))
            faults << QStringLiteral("\"%1\" is cut off").arg(texts[i].text);
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            const QRectF overlap = texts[i].rect.intersected(texts[j].rect);
            if (overlap.width() > 1 && overlap.height() > 1 && !coveredByCallout(texts[i], texts[j], overlap))
                faults << QStringLiteral("\"%1\" covers \"%2\"").arg(texts[i].text, texts[j].text);
        }
    }
    return faults.join(QStringLiteral("; "));
}

} // namespace

class TestDashboardWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstDashboardOfDefault();
    void tabsAreAddedRenamedDeletedAndSwitched();
    void aClosedNameFieldTakesNoKeys_data();
    void aClosedNameFieldTakesNoKeys();
    void manyTabsKeepTheCurrentOneInView();
    void restartBringsTabsActiveDashboardAndBackgroundBack();
    void everyLibraryEntryReachesTheCanvasAndReads();
    void widgetsDroppedFromTheLibraryShowLiveSignals();
    void signalPanelListsAnInterfaceConnectedBeforeThePageWasMade();
    void signalPanelMakesRowsOnlyWithinItsView();
    void aDropNeverLandsOnAnotherWidget();
    void multiGraphAndTapeShowLiveHistories();
    void multiGraphYRangeTakesWhatIsTyped();
    void multiGraphLegendCrossUnbindsItsSignal();
    void sessionSwitchDuringAGraphsQueuedRefresh_data();
    void sessionSwitchDuringAGraphsQueuedRefresh();
    void aPendingEditLandsWhereItWasBegun_data();
    void aPendingEditLandsWhereItWasBegun();
    void valuesGoStaleWhenTheirInterfaceStopsOrGoes();
    void restartBringsWidgetsAndBindingsBack();
    void everyWidgetStartsAtAnyStoredSize_data();
    void everyWidgetStartsAtAnyStoredSize();
    void videoWidgetPlaysTheSourceChosenInItsDialog();
    void cleanupTestCase();

private:
    void openWindow();
    void closeWindow();
    void restart();
    void resetState();
    void connectInterface(const QString &name);
    void disconnectInterface(const QString &name);
    int currentDashboardId() const;
    QQuickItem *find(const QString &name) const;
    QStringList tabTexts() const;
    static QStringList storedDashboardNames();
    void clickTab(int index);
    bool focusByClick(QQuickItem *field);
    void typeIntoFocusedField(const QString &text, Qt::Key closingKey = Qt::Key_Return);
    void typeKeys(const QString &text);
    void goToPage(const char *navName);
    void setActiveFromTheSessionList(int sessionId);
    void quitAsTheUserDoes();
    void moveHeld(QPoint from, QPoint to);
    QQuickItem *frameOfType(const QString &type) const;
    QPoint cellCentre(int col, int row, int colSpan, int rowSpan) const;
    void openLibrary();
    void scrollLibraryTo(QQuickItem *entry);
    void dropFromLibrary(const QString &type, int col, int row, QQuickItem **frame);
    void dragSignalOnto(const QString &signalName, QQuickItem *target, bool expectAccepted);
    void waitForFrames(int count);
    void waitForStillCanvas();
    static QQuickItem *contentOf(QQuickItem *frame);
    static QQuickItem *valueItemOf(QQuickItem *content);
    static QString editModeContentFaults(QQuickItem *frame);

    ProgramWindow m_program;
    QPointer<QQuickWindow> m_window;
};

void TestDashboardWindow::initTestCase()
{
    // A returning user: no first-run welcome card over the page.
    ProgramWindow::markReturningUser();
    // The first start seeds "Default" with "Demo" and makes it the active session.
    openWindow();
    closeWindow();
}

void TestDashboardWindow::init()
{
    // A layout or binding that never settles is a fault of the page, wherever the user meets it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Polish loop detected|Binding loop detected")));
    resetState();
    openWindow();
}

void TestDashboardWindow::cleanup()
{
    if (QTest::currentTestFailed() && m_window)
        m_window->grabWindow().save(artefactPath(QStringLiteral("failed-%1.png").arg(QTest::currentTestFunction())));
    closeWindow();
    Backend::instance()->disconnectAll();
    QTRY_VERIFY_WITH_TIMEOUT(!Backend::instance()->anyComInterfaceIsBusy(), 10000);
}

void TestDashboardWindow::cleanupTestCase()
{
    closeWindow();
}

// With the window closed: session "Default" gets one empty dashboard again (created as on a first
// start when the window opens), the default background and "Demo" as its only interface, even
// after a test that failed half-way.
void TestDashboardWindow::resetState()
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

void TestDashboardWindow::openWindow()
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
void TestDashboardWindow::waitForStillCanvas()
{
    QQuickItem *rail = find(QStringLiteral("mainNav"));
    QVERIFY(rail);
    QTRY_VERIFY2_WITH_TIMEOUT(!rail->property("expanded").toBool(), "the navigation rail stays wide", 10000);
    TM_WAIT_AT_REST(find(QStringLiteral("canvasItem")));
}

void TestDashboardWindow::closeWindow()
{
    m_program.close();
}

void TestDashboardWindow::restart()
{
    closeWindow();
    CHECKED(openWindow());
}

void TestDashboardWindow::connectInterface(const QString &name)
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

void TestDashboardWindow::disconnectInterface(const QString &name)
{
    Backend::instance()->disConnect(name);
    QTRY_VERIFY_WITH_TIMEOUT(Com::ComManager::isIdle(Backend::instance()->getComStateForInterface(name)), 10000);
}

int TestDashboardWindow::currentDashboardId() const
{
    QQuickItem *main = find(QStringLiteral("dashboardMain"));
    QObject *store = main ? main->property("store").value<QObject *>() : nullptr;
    QObject *layout = store ? store->property("layoutStore").value<QObject *>() : nullptr;
    return layout ? layout->property("currentDashboardId").toInt() : -1;
}

QQuickItem *TestDashboardWindow::find(const QString &name) const
{
    if (!m_window)
        return nullptr;
    if (QQuickItem *item = ItemSearch::named(m_window->contentItem(), name))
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
    TM_WAIT_AT_REST(tab);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, tab->mapToScene(QPointF(30, tab->height() / 2)).toPoint());
}

// Clicks a text field once it has settled and waits for its focus.
bool TestDashboardWindow::focusByClick(QQuickItem *field)
{
    if (!QuickWaits::waitUntilAtRest(field).isEmpty())
        return false;
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(field));
    return QTest::qWaitFor([field] { return field->hasActiveFocus(); });
}

void TestDashboardWindow::typeIntoFocusedField(const QString &text, Qt::Key closingKey)
{
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    typeKeys(text);
    QTest::keyClick(m_window, closingKey);
}

void TestDashboardWindow::typeKeys(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(m_window, c.toLatin1());
}

void TestDashboardWindow::waitForFrames(int count)
{
    QSignalSpy swapped(m_window.data(), &QQuickWindow::frameSwapped);
    for (int i = 0; i < 100 && swapped.count() < count; ++i) {
        m_window->update();
        swapped.wait(200);
    }
    QVERIFY2(swapped.count() >= count, "the window stopped drawing");
}

void TestDashboardWindow::firstDashboardOfDefault()
{
    QQuickItem *label = find(QStringLiteral("sessionNameLabel"));
    QVERIFY(label);
    QTRY_COMPARE(label->property("text").toString(), QStringLiteral("Default"));
    QCOMPARE(tabTexts(), QStringList { QStringLiteral("Dashboard 1") });
    QQuickItem *empty = find(QStringLiteral("emptyDashboardMessage"));
    QVERIFY(empty && empty->isVisible());
    bool foundText = false;
    for (QQuickItem *child : empty->childItems())
        foundText |= child->property("text").toString() == QLatin1String("Add your first widget");
    QVERIFY(foundText);
    QCOMPARE(find(QStringLiteral("verticalGridLines"))->property("count").toInt(), 25);
    QCOMPARE(find(QStringLiteral("horizontalGridLines"))->property("count").toInt(), 25);
    CHECKED(waitForFrames(2));
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-first.png"))));
}

void TestDashboardWindow::tabsAreAddedRenamedDeletedAndSwitched()
{
    for (const QString &name : { QStringLiteral("Pumps"), QStringLiteral("Valves") }) {
        QQuickItem *add = find(QStringLiteral("addBtn"));
        TM_WAIT_AT_REST(add);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(add));
        // The name field takes the keys at once: no click into it.
        QQuickItem *field = find(QStringLiteral("addNameField"));
        QTRY_VERIFY2(field->hasActiveFocus(), "the new dashboard's name field has no focus");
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
    QQuickItem *cross = ItemSearch::named(find(QStringLiteral("dashboardTab_2")), QStringLiteral("removeButton"));
    QVERIFY(cross && cross->isVisible());
    TM_WAIT_AT_REST(cross);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(cross));
    QTRY_COMPARE(tabTexts(), (QStringList { QStringLiteral("Dashboard 1"), QStringLiteral("Pumps") }));
    QCOMPARE(find(QStringLiteral("tabBar"))->property("currentIndex").toInt(), 0);

    CHECKED(clickTab(1));
    QTRY_COMPARE(find(QStringLiteral("tabBar"))->property("currentIndex").toInt(), 1);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-tabs.png"))));
}

QStringList TestDashboardWindow::storedDashboardNames()
{
    QStringList names;
    for (const QVariant &dashboard : DashboardManager::instance().loadDashboardsForSession(1))
        names << dashboard.toMap().value(QStringLiteral("name")).toString();
    return names;
}

void TestDashboardWindow::aClosedNameFieldTakesNoKeys_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("closingKey");
    QTest::addColumn<QStringList>("names");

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
void TestDashboardWindow::aClosedNameFieldTakesNoKeys()
{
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
    QVERIFY2(!keyboard || keyboard->isVisible(), qPrintable(QStringLiteral("the hidden %1 has the keyboard")
                                                            .arg(keyboard ? keyboard->objectName() : QString())));

    for (const char *page : { "navSessions", "navDashboard" }) {
        QQuickItem *nav = find(QLatin1String(page));
        TM_WAIT_AT_REST(nav);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(nav));
    }
    QTest::mouseMove(m_window, QPoint(m_window->width() / 2, 12));
    QQuickItem *dashboardPage = find(QStringLiteral("dashboardPage"));
    QTRY_VERIFY2(dashboardPage->isVisible() && qFuzzyCompare(dashboardPage->opacity(), 1.0),
                 "the dashboard page did not come back");
    CHECKED(waitForStillCanvas());
    const QRectF canvas = sceneRect(find(QStringLiteral("canvasItem")));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, canvas.topLeft().toPoint() + QPoint(40, 40));
    typeKeys(QStringLiteral("xyz"));
    QTest::keyClick(m_window, Qt::Key_Return);

    QCOMPARE(tabTexts(), names);
    QCOMPARE(storedDashboardNames(), names);
}

// Eleven dashboards, some with long names: the bar scrolls to the current tab, its cross can be
// clicked, long names are cut short and no tab text runs under the bar's buttons.
void TestDashboardWindow::manyTabsKeepTheCurrentOneInView()
{
    closeWindow();
    DashboardManager &store = DashboardManager::instance();
    int last = -1;
    for (int i = 2; i <= 11; ++i) {
        const QString name = i % 3 == 0 ? QStringLiteral("Compressor station %1 with a long name").arg(i)
                                        : QStringLiteral("Board %1").arg(i);
        last = store.createDashboard(1, name);
        QVERIFY(last > 0);
    }
    store.setActiveDashboard(1, last);
    CHECKED(openWindow());
    QTRY_COMPARE(tabTexts().size(), 11);

    QQuickItem *holder = find(QStringLiteral("tabBarHolder"));
    QQuickItem *rename = find(QStringLiteral("renameBtn"));
    QVERIFY(holder && rename);
    const auto tabInView = [&](int index) {
        QQuickItem *tab = find(QStringLiteral("dashboardTab_%1").arg(index));
        return tab && sceneRect(holder).adjusted(-1, -1, 1, 1).contains(sceneRect(tab));
    };
    QTRY_VERIFY2(tabInView(10), "the current (last) tab is out of view");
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
    for (int turn = 0; turn < 30 && !tabInView(0); ++turn) {
        QWheelEvent wheel(overTabs, m_window->mapToGlobal(overTabs), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(m_window, &wheel);
        TM_WAIT_AT_REST(find(QStringLiteral("dashboardTab_0")));
    }
    QVERIFY2(tabInView(0), "the wheel did not bring the first tab into view");
    QCOMPARE(currentDashboardId(), current);

    // Switching to the first tab scrolls it into view; the last one's cross then deletes it.
    QQuickItem *tabBar = find(QStringLiteral("tabBar"));
    QMetaObject::invokeMethod(tabBar, "setCurrentIndex", Q_ARG(int, 0));
    QTRY_VERIFY2(tabInView(0), "the first tab did not come into view");
    CHECKED(clickTab(0));
    QTRY_COMPARE(currentDashboardId(), store.loadDashboardsForSession(1).first().toMap().value("id").toInt());
    QMetaObject::invokeMethod(tabBar, "setCurrentIndex", Q_ARG(int, 10));
    QTRY_VERIFY(tabInView(10));
    CHECKED(clickTab(10));
    QTRY_COMPARE(currentDashboardId(), last);
    QQuickItem *cross = ItemSearch::named(find(QStringLiteral("dashboardTab_10")), QStringLiteral("removeButton"));
    QVERIFY(cross && cross->isVisible());
    TM_WAIT_AT_REST(cross);
    QVERIFY(sceneRect(holder).contains(sceneRect(cross)));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(cross));
    QTRY_COMPARE(tabTexts().size(), 10);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-many-tabs.png"))));
}

void TestDashboardWindow::restartBringsTabsActiveDashboardAndBackgroundBack()
{
    DashboardManager &store = DashboardManager::instance();
    const int pumps = store.createDashboard(1, QStringLiteral("Pumps"));
    QVERIFY(pumps > 0);
    CHECKED(clickTab(1));
    QTRY_COMPARE(currentDashboardId(), pumps);
    QObject *root = find(QStringLiteral("dashboardMain"))->property("store").value<QObject *>();
    QObject *background = root->property("backgroundStore").value<QObject *>();
    QVERIFY(QMetaObject::invokeMethod(background, "setColor", Q_ARG(QVariant, QVariant(QColor(0x33, 0x66, 0x99)))));

    CHECKED(restart());
    QTRY_COMPARE(tabTexts(), (QStringList { QStringLiteral("Dashboard 1"), QStringLiteral("Pumps") }));
    QCOMPARE(find(QStringLiteral("tabBar"))->property("currentIndex").toInt(), 1);
    QQuickItem *canvasBackground = find(QStringLiteral("canvasBackground"));
    QVERIFY(canvasBackground);
    QCOMPARE(canvasBackground->property("color").value<QColor>(), QColor(0x33, 0x66, 0x99));
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-restart.png"))));
}

// Moves the pointer in steps from one scene point to another with the button held, as a hand drags.
void TestDashboardWindow::moveHeld(QPoint from, QPoint to)
{
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(m_window, from + (to - from) * i / steps);
        QTest::qWait(20);
    }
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

// The point a widget of these spans is dragged to so that it lands with its top-left cell at (col, row).
QPoint TestDashboardWindow::cellCentre(int col, int row, int colSpan, int rowSpan) const
{
    QQuickItem *canvas = find(QStringLiteral("canvas"));
    QQuickItem *canvasItem = find(QStringLiteral("canvasItem"));
    const qreal cellWidth = canvas->property("cellWidth").toReal();
    const qreal cellHeight = canvas->property("cellHeight").toReal();
    return canvasItem->mapToScene(QPointF((col + colSpan / 2.0) * cellWidth, (row + rowSpan / 2.0) * cellHeight)).toPoint();
}

void TestDashboardWindow::openLibrary()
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
void TestDashboardWindow::scrollLibraryTo(QQuickItem *entry)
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
void TestDashboardWindow::dropFromLibrary(const QString &type, int col, int row, QQuickItem **frame)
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
QQuickItem *TestDashboardWindow::valueItemOf(QQuickItem *content)
{
    for (const char *name : {"renderer", "valueText", "primaryAsAbsolute", "primaryAsPercentage", "indicator", "led",
                             "tapeReadout", "pane_0", "videoOutput"}) {
        if (QQuickItem *item = ItemSearch::named(content, QLatin1String(name)); item && item->isVisible())
            return item;
    }
    return nullptr;
}

// In edit mode the frame's value or plot stands whole below the title bar, in the content's room.
QString TestDashboardWindow::editModeContentFaults(QQuickItem *frame)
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

QQuickItem *TestDashboardWindow::contentOf(QQuickItem *frame)
{
    QQuickItem *loader = ItemSearch::named(frame, QStringLiteral("contentLoader"));
    return loader ? qvariant_cast<QQuickItem *>(loader->property("item")) : nullptr;
}

// Drags a signal row onto a frame or a graph pane. An accepted drag lights the target's ring; a
// refused one is seen entering the target's drop area, and the ring stays dark.
void TestDashboardWindow::dragSignalOnto(const QString &signalName, QQuickItem *target, bool expectAccepted)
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

// Every entry of the library, scrolled to as a user would, dropped at its default size; bound to a
// live signal where it takes one, each shows its value or plot with all its texts in its frame.
void TestDashboardWindow::everyLibraryEntryReachesTheCanvasAndReads()
{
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

void TestDashboardWindow::widgetsDroppedFromTheLibraryShowLiveSignals()
{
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

// "Demo" connected before the page is made, as when the user connects on the Sessions page soon
// after the start (the main view makes its other pages after the one on show): the signal panel
// lists Demo's signals all the same, and one of them can be dragged onto a widget.
void TestDashboardWindow::signalPanelListsAnInterfaceConnectedBeforeThePageWasMade()
{
    closeWindow();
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
void TestDashboardWindow::signalPanelMakesRowsOnlyWithinItsView()
{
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

// A Multi Graph aimed so that it would cover a gauge dropped before lands beside it, as near as
// there is room; so does a second gauge aimed at the first one's own cell.
void TestDashboardWindow::aDropNeverLandsOnAnotherWidget()
{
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

void TestDashboardWindow::multiGraphAndTapeShowLiveHistories()
{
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
void TestDashboardWindow::multiGraphYRangeTakesWhatIsTyped()
{
    DashboardManager &store = DashboardManager::instance();
    const int id = store.addWidget(currentDashboardId(), QStringLiteral("multiGraph"), 0, 0, 10, 6, QStringLiteral("multiGraph"));
    QVERIFY(id > 0);
    store.setWidgetConfig(id, {{QStringLiteral("panes"), QVariantList {QVariantMap {{"autoY", false}, {"yMin", -15}, {"yMax", 20}}}}});
    CHECKED(restart());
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
void TestDashboardWindow::multiGraphLegendCrossUnbindsItsSignal()
{
    DashboardManager &store = DashboardManager::instance();
    const int id = store.addWidget(currentDashboardId(), QStringLiteral("multiGraph"), 0, 0, 10, 6, QStringLiteral("multiGraph"));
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

    CHECKED(restart());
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

void TestDashboardWindow::sessionSwitchDuringAGraphsQueuedRefresh_data()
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
void TestDashboardWindow::sessionSwitchDuringAGraphsQueuedRefresh()
{
    QFETCH(bool, paneAdded);
    Backend *backend = Backend::instance();
    QVERIFY(Com::ComManager::isIdle(backend->getComStateForInterface(demo)));
    DashboardManager &store = DashboardManager::instance();
    const int id = store.addWidget(currentDashboardId(), QStringLiteral("multiGraph"), 0, 0, 10, 6, QStringLiteral("multiGraph"));
    QVERIFY(id > 0);
    for (const char *name : {"Joint1Angle", "Joint2Angle", "MotorTemp"})
        store.bindSignal(id, demo, QLatin1String(name), false, 0);
    QSignalSpy created(backend, &Backend::sessionCreated);
    QVERIFY(backend->createSession(QStringLiteral("Other")).isSuccess());
    QCOMPARE(created.size(), 1);
    const int other = created.constFirst().constFirst().toInt();
    const auto dropOther = qScopeGuard([backend, other] { backend->deleteSession(other); });

    CHECKED(restart());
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

void TestDashboardWindow::aPendingEditLandsWhereItWasBegun_data()
{
    QTest::addColumn<PendingEdit>("edit");
    QTest::addColumn<Change>("change");

    const QList<std::pair<const char *, PendingEdit>> edits {
        {"rename", PendingEdit::Rename},      {"new dashboard", PendingEdit::NewDashboard},
        {"graph grid", PendingEdit::Grid},    {"graph lines", PendingEdit::Lines},
        {"graph time window", PendingEdit::TimeWindow}, {"graph Y minimum typed", PendingEdit::YMinimum},
    };
    const QList<std::pair<const char *, Change>> changes {
        {"another dashboard", Change::AnotherDashboard},
        {"another active session", Change::AnotherSession},
        {"another active session from the session list", Change::AnotherSessionFromTheList},
        {"another page", Change::AnotherPage},
        {"quit", Change::Quit},
    };
    for (const auto &[editName, edit] : edits) {
        for (const auto &[changeName, change] : changes) {
            // The tabs hide while the rename field shows: no other dashboard can be clicked.
            if (edit == PendingEdit::Rename && change == Change::AnotherDashboard)
                continue;
            QTest::addRow("%s, %s", editName, changeName) << edit << change;
        }
    }
}

// An edit begun on the Default session's "Dashboard 1" is stored there, whatever dashboard, session
// or page shows when it is finished or falls due, and whether the program quits meanwhile; a name
// field left open at a quit stores nothing. What the database holds afterwards says where it landed.
void TestDashboardWindow::aPendingEditLandsWhereItWasBegun()
{
    QFETCH(PendingEdit, edit);
    QFETCH(Change, change);

    DashboardManager &store = DashboardManager::instance();
    Backend *backend = Backend::instance();
    const int board = currentDashboardId();
    const int pumps = store.createDashboard(1, QStringLiteral("Pumps"));
    const int graphId = store.addWidget(board, QStringLiteral("multiGraph"), 0, 0, 14, 8, QStringLiteral("multiGraph"));
    QVERIFY(board > 0 && pumps > 0 && graphId > 0);
    // "Auto Y" off, so that the Y range shows.
    store.setWidgetConfig(graphId, {{QStringLiteral("panes"), QVariantList {QVariantMap {{"autoY", false}, {"yMin", -15}, {"yMax", 20}}}}});
    QSignalSpy created(backend, &Backend::sessionCreated);
    QVERIFY(backend->createSession(QStringLiteral("Bench")).isSuccess());
    QCOMPARE(created.size(), 1);
    const int bench = created.constFirst().constFirst().toInt();
    const auto dropBench = qScopeGuard([backend, bench] { backend->deleteSession(bench); });
    const int benchBoard = store.createDashboard(bench, QStringLiteral("Bench board"));
    QVERIFY(benchBoard > 0);
    store.setActiveDashboard(bench, benchBoard);
    const auto namesOf = [&store](int sessionId) {
        QStringList names;
        for (const QVariant &dashboard : store.loadDashboardsForSession(sessionId))
            names << dashboard.toMap().value(QStringLiteral("name")).toString();
        return names;
    };

    CHECKED(restart());
    auto *uiState = qobject_cast<UiStateManager *>(m_program.singleton("Tandemix", "UiStateManager"));
    QVERIFY(uiState);
    QCOMPARE(uiState->activeSessionId(), 1);
    // A quit leaves the active session as it was.
    const auto backToDefault = qScopeGuard([uiState = QPointer<UiStateManager>(uiState)] {
        if (uiState)
            uiState->setActiveSessionId(1);
    });
    QQuickItem *graph = nullptr;
    QTRY_VERIFY((graph = contentOf(frameOfType(QStringLiteral("multiGraph")))) != nullptr);
    // What the change is made with stands still before the edit begins: a write the graph keeps
    // waiting for half a second is still waiting when the change comes.
    QQuickItem *pumpsTab = find(QStringLiteral("dashboardTab_1"));
    QVERIFY(pumpsTab);
    TM_WAIT_AT_REST(pumpsTab);

    const QString typed = QStringLiteral("Alpha");
    QVariant expected;
    const auto clickControl = [&](QQuickItem *control, QPointF at) {
        QVERIFY(control && control->isVisible());
        TM_WAIT_AT_REST(control);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, control->mapToScene(at).toPoint());
    };
    switch (edit) {
    case PendingEdit::Rename:
    case PendingEdit::NewDashboard: {
        const bool rename = edit == PendingEdit::Rename;
        QQuickItem *opener = find(QLatin1String(rename ? "renameBtn" : "addBtn"));
        CHECKED(clickControl(opener, QPointF(opener->width() / 2, opener->height() / 2)));
        QQuickItem *field = find(QLatin1String(rename ? "renameField" : "addNameField"));
        QTRY_VERIFY2(field->hasActiveFocus(), "the name field has no focus");
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        typeKeys(typed);
        break;
    }
    case PendingEdit::Grid:
    case PendingEdit::Lines: {
        QQuickItem *button = ItemSearch::named(graph, QLatin1String(edit == PendingEdit::Grid ? "gridButton" : "styleButton"));
        CHECKED(clickControl(button, QPointF(button->width() / 2, button->height() / 2)));
        expected = false;
        break;
    }
    case PendingEdit::TimeWindow: {
        QQuickItem *slider = ItemSearch::named(graph, QStringLiteral("timeRangeSlider"));
        CHECKED(clickControl(slider, QPointF(slider->width() * 0.8, slider->height() / 2)));
        const double value = slider->property("value").toDouble();
        QVERIFY2(std::abs(value - 60) > 5, qPrintable(QString::number(value)));
        expected = int(std::floor(value + 0.5));
        break;
    }
    case PendingEdit::YMinimum: {
        QQuickItem *spinBox = ItemSearch::named(graph, QStringLiteral("yMinSpinBox"));
        CHECKED(clickControl(spinBox, QPointF(spinBox->width() / 3, spinBox->height() / 2)));
        QTRY_VERIFY2(spinBox->hasActiveFocus(), "the Y minimum has no focus");
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        typeKeys(QStringLiteral("50"));
        expected = 50;
        break;
    }
    }
    const bool graphEdit = !expected.isNull();
    const auto storedGraphValue = [&] {
        const QVariantMap config = store.widgetConfig(graphId);
        switch (edit) {
        case PendingEdit::Grid:
            return config.value(QStringLiteral("gridVisible"));
        case PendingEdit::Lines:
            return config.value(QStringLiteral("showAsLines"));
        case PendingEdit::TimeWindow:
            return config.value(QStringLiteral("timeRangeS"));
        default:
            return config.value(QStringLiteral("panes")).toList().value(0).toMap().value(QStringLiteral("yMin"));
        }
    };
    if (graphEdit)
        QVERIFY2(storedGraphValue() != expected, "the setting was stored at once");

    switch (change) {
    case Change::AnotherDashboard:
        QTest::mouseClick(m_window, Qt::LeftButton, {}, pumpsTab->mapToScene(QPointF(30, pumpsTab->height() / 2)).toPoint());
        QTRY_COMPARE(currentDashboardId(), pumps);
        break;
    case Change::AnotherSession:
        // What the session list's "Set as Active Session" sets, sooner than a hand could.
        uiState->setActiveSessionId(bench);
        QTRY_COMPARE(currentDashboardId(), benchBoard);
        break;
    case Change::AnotherSessionFromTheList:
        CHECKED(setActiveFromTheSessionList(bench));
        QTRY_COMPARE(currentDashboardId(), benchBoard);
        break;
    case Change::AnotherPage:
        CHECKED(goToPage("navSessions"));
        CHECKED(goToPage("navDashboard"));
        break;
    case Change::Quit:
        CHECKED(quitAsTheUserDoes());
        break;
    }

    if (!graphEdit && change != Change::Quit) {
        // The name field is still open with what was typed; its check mark finishes the edit.
        const bool rename = edit == PendingEdit::Rename;
        QQuickItem *field = find(QLatin1String(rename ? "renameField" : "addNameField"));
        QVERIFY2(field && field->isVisible(), "the name field closed");
        QCOMPARE(field->property("text").toString(), typed);
        QQuickItem *accept = find(QLatin1String(rename ? "renameAcceptBtn" : "addAcceptBtn"));
        CHECKED(clickControl(accept, QPointF(accept->width() / 2, accept->height() / 2)));
        QTRY_VERIFY(!field->isVisible());
    }

    const QStringList defaultNames {QStringLiteral("Dashboard 1"), QStringLiteral("Pumps")};
    const QStringList benchNames {QStringLiteral("Bench board")};
    switch (edit) {
    case PendingEdit::Rename:
        QTRY_COMPARE(namesOf(1), change == Change::Quit ? defaultNames : QStringList({typed, QStringLiteral("Pumps")}));
        break;
    case PendingEdit::NewDashboard:
        QTRY_COMPARE(namesOf(1), change == Change::Quit ? defaultNames : defaultNames + QStringList {typed});
        break;
    default:
        QTRY_COMPARE(storedGraphValue().toInt(), expected.toInt());
        QCOMPARE(namesOf(1), defaultNames);
        break;
    }
    QCOMPARE(namesOf(bench), benchNames);
    // The tabs still show the session on show, whichever session the edit was stored in.
    if (change == Change::AnotherSession || change == Change::AnotherSessionFromTheList)
        QTRY_COMPARE(tabTexts(), benchNames);
}

void TestDashboardWindow::goToPage(const char *navName)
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
void TestDashboardWindow::setActiveFromTheSessionList(int sessionId)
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
void TestDashboardWindow::quitAsTheUserDoes()
{
    QSignalSpy quit(m_program.engine(), &QQmlEngine::quit);
    QTest::keySequence(m_window, QKeySequence::Quit);
    QTRY_COMPARE(quit.count(), 1);
    closeWindow();
}

// Each widget type bound to a live signal: stale (dimmed) once the interface disconnects, an em
// dash after a restart with nothing connected, and "Signal unavailable" once the interface is gone.
void TestDashboardWindow::valuesGoStaleWhenTheirInterfaceStopsOrGoes()
{
    const QString rig = QStringLiteral("Rig");
    Backend *backend = Backend::instance();
    QVERIFY(backend->createComInterface(1, rig, QStringLiteral("Simulated")).success());
    QVERIFY(SessionDetailsManager::instance()->loadSession(1));
    CHECKED(connectInterface(rig));

    DashboardManager &store = DashboardManager::instance();
    const int dashboard = currentDashboardId();
    struct Bound
    {
        QString type;
        QString signalName;
        int id = -1;
    };
    QList<Bound> widgets {{"gauge", "MotorTemp"},     {"metric", "MotorTemp"},   {"textDisplay", "GripperForce"},
                          {"singleGraph", "Joint1Angle"}, {"boolean", "IsEnabled"}, {"boolGrid", "IsEnabled"},
                          {"vertTape", "Joint2Angle"},  {"multiGraph", "Joint1Angle"}};
    int col = 0;
    for (Bound &widget : widgets) {
        const bool wide = widget.type == QLatin1String("multiGraph");
        widget.id = store.addWidget(dashboard, widget.type, wide ? 0 : col, wide ? 8 : 0, wide ? 10 : 3, wide ? 6 : 6, widget.type);
        QVERIFY(widget.id > 0);
        store.bindSignal(widget.id, rig, widget.signalName, !wide && widget.type != QLatin1String("boolGrid"), 0);
        col += 3;
    }
    CHECKED(restart());
    CHECKED(connectInterface(rig));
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
    const auto status = [&] {
        return ItemSearch::named(contentOf(frameOfType(QStringLiteral("multiGraph"))), QStringLiteral("statusText"))->property("text").toString();
    };
    // Live: full strength. (The multi-graph tells by its status line.)
    for (const Bound &widget : widgets) {
        if (widget.type == QLatin1String("multiGraph"))
            continue;
        QTRY_VERIFY2(valueOf(widget) && qFuzzyCompare(effectiveOpacity(valueOf(widget)), 1.0), qPrintable(widget.type));
    }
    QTRY_VERIFY(status().startsWith(QLatin1String("Running")));

    CHECKED(disconnectInterface(rig));
    for (const Bound &widget : widgets) {
        if (widget.type == QLatin1String("multiGraph"))
            continue;
        QTRY_VERIFY2(effectiveOpacity(valueOf(widget)) < 0.6, qPrintable(widget.type + " still looks live"));
    }
    QTRY_VERIFY2(status().startsWith(QLatin1String("Stopped")), qPrintable(status()));

    // After a restart nothing has arrived: no number at all, let alone a 0.
    CHECKED(restart());
    const auto textOf = [&](const QString &type, const char *name) {
        QQuickItem *item = ItemSearch::named(contentOf(frameOfType(type)), QLatin1String(name));
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    };
    QTRY_COMPARE(textOf(QStringLiteral("gauge"), "valueText"), QStringLiteral("\u2014"));
    QCOMPARE(textOf(QStringLiteral("textDisplay"), "valueText"), QStringLiteral("\u2014"));
    QCOMPARE(textOf(QStringLiteral("singleGraph"), "valueText"), QStringLiteral("\u2014"));
    QCOMPARE(ItemSearch::named(contentOf(frameOfType(QStringLiteral("vertTape"))), QStringLiteral("tapeReadout"))->property("readoutText").toString(),
             QStringLiteral("\u2014"));
    QVERIFY(!contentOf(frameOfType(QStringLiteral("boolean")))->property("boolValue").toBool());

    // The interface is deleted: its signals are unavailable, and no widget shows a number.
    QVERIFY(backend->removeComInterface(1, rig).success());
    QTRY_COMPARE(textOf(QStringLiteral("gauge"), "valueText"), QStringLiteral("Signal unavailable"));
    QCOMPARE(textOf(QStringLiteral("textDisplay"), "valueText"), QStringLiteral("Signal unavailable"));
    QCOMPARE(textOf(QStringLiteral("metric"), "primaryAsAbsolute"), QStringLiteral("Signal unavailable"));
    QVERIFY(!contentOf(frameOfType(QStringLiteral("boolean")))->property("boolValue").toBool());
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-unavailable.png"))));
}

void TestDashboardWindow::restartBringsWidgetsAndBindingsBack()
{
    DashboardManager &store = DashboardManager::instance();
    const int dashboard = currentDashboardId();
    const int gaugeId = store.addWidget(dashboard, QStringLiteral("gauge"), 0, 0, 2, 3, QStringLiteral("gauge"));
    const int lampId = store.addWidget(dashboard, QStringLiteral("boolean"), 3, 0, 1, 1, QStringLiteral("boolean"));
    const int graphId = store.addWidget(dashboard, QStringLiteral("multiGraph"), 0, 4, 10, 6, QStringLiteral("multiGraph"));
    const int tapeId = store.addWidget(dashboard, QStringLiteral("vertTape"), 12, 0, 2, 12, QStringLiteral("vertTape"));
    QVERIFY(gaugeId > 0 && lampId > 0 && graphId > 0 && tapeId > 0);
    store.bindSignal(gaugeId, demo, QStringLiteral("MotorTemp"), true, 0);
    store.bindSignal(lampId, demo, QStringLiteral("IsEnabled"), true, 0);
    store.addPane(graphId);
    store.bindSignal(graphId, demo, QStringLiteral("Joint1Angle"), false, 0);
    store.bindSignal(graphId, demo, QStringLiteral("MotorTemp"), false, 0);
    store.bindSignal(graphId, demo, QStringLiteral("GripperForce"), false, 1);
    store.bindSignal(tapeId, demo, QStringLiteral("Joint2Angle"), true, 0);
    // Settings as the toolbar stores them: "Auto Y" off with bounds on pane 0, a 120 s window, no grid.
    store.setWidgetConfig(graphId, {{QStringLiteral("panes"), QVariantList {QVariantMap {{"autoY", false}, {"yMin", -200}, {"yMax", 20}}}},
                                    {QStringLiteral("timeRangeS"), 120}, {QStringLiteral("gridVisible"), false},
                                    {QStringLiteral("showAsLines"), true}});

    CHECKED(restart());
    QQuickItem *gauge = nullptr;
    QTRY_VERIFY((gauge = frameOfType(QStringLiteral("gauge"))) != nullptr);
    QTRY_COMPARE(ItemSearch::named(gauge, QStringLiteral("unitText"))->property("text").toString(), QStringLiteral("\u00B0C"));
    QCOMPARE(contentOf(frameOfType(QStringLiteral("boolean")))->property("signalName").toString(), QStringLiteral("IsEnabled"));

    QQuickItem *graph = contentOf(frameOfType(QStringLiteral("multiGraph")));
    QVERIFY(graph);
    QTRY_COMPARE(graph->property("paneCount").toInt(), 2);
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

void TestDashboardWindow::everyWidgetStartsAtAnyStoredSize_data()
{
    QTest::addColumn<QSize>("spans");
    QTest::addRow("1 x 1") << QSize(1, 1);
    QTest::addRow("2 x 2") << QSize(2, 2);
    QTest::addRow("2 x 12") << QSize(2, 12);
    QTest::addRow("12 x 2") << QSize(12, 2);
}

// Widgets of every type stored at one size, bound where they take a signal, the window closed and
// opened again: the program draws on, in and out of edit mode, with the signals live.
void TestDashboardWindow::everyWidgetStartsAtAnyStoredSize()
{
    QFETCH(QSize, spans);
    DashboardManager &store = DashboardManager::instance();
    const int dashboard = currentDashboardId();
    const QStringList types {"vertTape", "gauge", "metric", "singleGraph", "multiGraph", "textDisplay", "boolean",
                             "boolGrid", "video"};
    int col = 0;
    int row = 0;
    for (const QString &type : types) {
        const int id = store.addWidget(dashboard, type, col, row, spans.width(), spans.height(), type);
        QVERIFY(id > 0);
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
    CHECKED(restart());
    QTRY_VERIFY(frameOfType(QStringLiteral("vertTape")));
    CHECKED(connectInterface(demo));
    CHECKED(waitForFrames(10));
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
        QTRY_COMPARE(ticks->property("count").toInt(), body->property("_tickCount").toInt());
        for (QQuickItem *tick : ItemSearch::named(content, QStringLiteral("tickField"))->childItems())
            QVERIFY2(std::isfinite(tick->y()), qPrintable(QStringLiteral("a tick at %1").arg(tick->y())));
    }
    QCOMPARE(frames, types.size() + 1);
    QCOMPARE(tapes, 2);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-sizes-%1.png").arg(QTest::currentDataTag()).replace(' ', '-'))));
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

    QQuickItem *frame = nullptr;
    CHECKED(dropFromLibrary(QStringLiteral("video"), 2, 2, &frame));
    QQuickItem *video = contentOf(frame);
    QVERIFY(video);
    QQuickItem *status = ItemSearch::named(video, QStringLiteral("statusText"));
    QCOMPARE(status->property("text").toString(), QStringLiteral("No video source"));

    QQuickItem *button = ItemSearch::named(video, QStringLiteral("setSourceButton"));
    TM_WAIT_AT_REST(button);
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
    // Playing hides the overlay; the end of the clip brings it back.
    QTRY_VERIFY_WITH_TIMEOUT(!ItemSearch::named(video, QStringLiteral("statusOverlay"))->isVisible(), 20000);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-video.png"))));
    QTRY_COMPARE_WITH_TIMEOUT(status->property("text").toString(), QStringLiteral("Playback finished"), 20000);
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestDashboardWindow>(argc, argv);
}
#include "tst_dashboardwindow.moc"
