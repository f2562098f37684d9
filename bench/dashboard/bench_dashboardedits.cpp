// Editing a big dashboard in a window shown on an X display (e.g. Xvfb with Mesa): how long the GUI
// thread is held at most (tests/support/threadholdmeter.h: a timer's worst lateness, time spent
// waiting for a processor left out) while
//   - 100 widgets are added one after another through the layout store, as 100 drops from the
//     widget library arrive when the window takes them, until every frame shows its content;
//   - the 100 widgets are bound to live signals one after another, as drops of signals on them,
//     until every content shows its signals;
//   - the finished dashboard is opened from another tab, until every frame is back.
// First of all, a stored dashboard of 100 widgets is opened, every type made for the first time in
// the process: the GUI thread's seconds until every frame shows its content, and the longest hold.
// Before those, the dashboard store alone: the seconds of 100 adds and of 100 bindings in a row,
// called from C++ on a dashboard that is not shown.
//
// The mix is the 100 widgets of bench_dashboardlive: 4 multi-graphs, 12 tapes, 12 single graphs,
// 12 gauges, 12 metric cards, 12 text displays, 12 boolean lists and 24 lamps.
#include "bench/common/scratchhome.h"
#include "bench/log/benchratios.h"
#include "bench/common/dashboardframes.h"
#include "bench/common/eventloopwait.h"
#include "bench/common/hundredwidgets.h"
#include "bench/common/offscreenquick.h"
#include "app/backend.h"
#include "models/dashboardmanager.h"
#include "storage/sqlitedataaccess.h"
#include "tests/support/threadholdmeter.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>

Q_IMPORT_QML_PLUGIN(TandemixPlugin)
Q_IMPORT_QML_PLUGIN(imports_utilsPlugin)
Q_IMPORT_QML_PLUGIN(imports_controlsPlugin)
Q_IMPORT_QML_PLUGIN(imports_commonstoresPlugin)
Q_IMPORT_QML_PLUGIN(imports_graphsPlugin)
Q_IMPORT_QML_PLUGIN(imports_videoPlugin)
Q_IMPORT_QML_PLUGIN(apps_dashboardPlugin)

namespace {

constexpr int widgetCount = 100;
const QString interfaceName = QStringLiteral("Demo");
const char *const measuredNames[] = {"Joint1Angle", "Joint2Angle", "Joint3Angle", "Joint4Angle", "Joint5Angle",
                                     "GripperForce", "PayloadWeight", "CycleCount", "MotorTemp"};
const char *const booleanNames[] = {"IsEnabled", "IsHoming", "FaultActive", "GripperClosed"};

struct Binding
{
    int widgetId;
    QString signalName;
    bool single;
};

// The signals each widget takes, as drops would bind them.
QList<Binding> bindingsFor(const QList<QPair<int, QString>> &widgets)
{
    QList<Binding> list;
    int measured = 0;
    int state = 0;
    for (const auto &[id, type] : widgets) {
        const auto measuredName = [&] { return QString::fromLatin1(measuredNames[measured++ % std::size(measuredNames)]); };
        const auto booleanName = [&](int k) {
            return QString::fromLatin1(booleanNames[(state + k) % std::size(booleanNames)]);
        };
        if (type == QLatin1String("multiGraph")) {
            for (int k = 0; k < 4; ++k)
                list.append({id, measuredName(), false});
        } else if (type == QLatin1String("boolGrid")) {
            for (int k = 0; k < 3; ++k)
                list.append({id, booleanName(k), false});
            ++state;
        } else if (type == QLatin1String("boolean")) {
            list.append({id, booleanName(0), true});
            ++state;
        } else {
            list.append({id, measuredName(), true});
        }
    }
    return list;
}

const char *sceneQml = R"(
import QtQuick
import apps.dashboard

Window {
    id: window

    width: 1600
    height: 800
    visible: true

    property DashboardLayoutStore store: DashboardLayoutStore {}
    property WidgetCatalogStore catalog: WidgetCatalogStore {}

    DashboardView {
        objectName: "view"
        anchors.fill: parent
        layoutState: DashboardLayoutState {
            layoutModel: window.store.layoutModel
            dashboardsModel: window.store.dashboardsModel
            currentDashboardId: window.store.currentDashboardId
            editMode: window.store.editMode
            columns: window.store.columns
            gutter: window.store.gutter
        }
        catalogState: WidgetCatalogState { catalogModel: window.catalog.catalogModel }
        comInterfacesSignalsModel: ComInterfacesSignalsModel {}
        activeSessionName: "Bench"
    }
}
)";

int framesWithContent(QQuickItem *root)
{
    int count = 0;
    for (QQuickItem *frame : framesOf(root))
        count += contentOf(frame) != nullptr;
    return count;
}

int framesShowingSignals(QQuickItem *root)
{
    int count = 0;
    for (QQuickItem *frame : framesOf(root)) {
        QObject *content = contentOf(frame);
        if (!content)
            continue;
        const QVariant name = content->property("signalName");
        if (name.isValid())
            count += !name.toString().isEmpty();
        else
            count += !content->property("bindings").toList().isEmpty();
    }
    return count;
}

// Runs the steps one after another, each from the event loop once the previous one has returned,
// as user actions arrive; then waits until finished() holds. Returns the longest hold of the GUI
// thread, in milliseconds, and the wall seconds in wallSeconds; -1 on time-out.
qint64 heldWhile(const QList<std::function<void()>> &steps, const std::function<bool()> &finished,
                 double *wallSeconds)
{
    ThreadHoldMeter meter;
    QElapsedTimer wall;
    int next = 0;
    QTimer stepper;
    stepper.setSingleShot(true);
    stepper.setInterval(0);
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        steps.at(next++)();
        if (next < steps.size())
            stepper.start();
    });
    meter.start();
    wall.start();
    stepper.start();
    const bool done = waitFor([&] { return next == steps.size() && finished(); });
    meter.stop();
    *wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    return done ? meter.longestHoldMs() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir scratch;
    useScratchHome(scratch);
    QCoreApplication::setOrganizationName(QStringLiteral("TandemixBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_dashboardedits"));
    QGuiApplication app(argc, argv);

    SqliteDataAccess *database = SqliteDataAccess::instance();
    if (database->initDatabase() == Enums::DbInitResult::Failed || !database->createTables()) {
        std::fprintf(stderr, "bench_dashboardedits: no database\n");
        return 1;
    }
    const int sessionId = database->createSession(QStringLiteral("Bench"));
    DashboardManager &store = DashboardManager::instance();
    const QList<WidgetPlacement> layout = hundredWidgetPlacements();

    // The store alone, on a dashboard that is not shown.
    const int storeOnlyId = store.createDashboard(sessionId, QStringLiteral("Store only"));
    QElapsedTimer clock;
    clock.start();
    QList<QPair<int, QString>> storedWidgets;
    for (const WidgetPlacement &p : layout)
        storedWidgets.append({store.addWidget(storeOnlyId, p.type, p.col, p.row, p.colSpan, p.rowSpan, p.type), p.type});
    const double storeAddSeconds = double(clock.nsecsElapsed()) / 1e9;
    QList<Binding> storeBindings = bindingsFor(storedWidgets);
    // One binding per widget: the store's figure is per 100 bindings.
    QList<Binding> firstBindings;
    for (const Binding &binding : std::as_const(storeBindings)) {
        if (firstBindings.isEmpty() || firstBindings.last().widgetId != binding.widgetId)
            firstBindings.append(binding);
    }
    clock.restart();
    for (const Binding &b : std::as_const(firstBindings))
        store.bindSignal(b.widgetId, interfaceName, b.signalName, b.single, 0);
    const double storeBindSeconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("dashboard store alone: 100 adds %.3f s, %lld bindings %.3f s\n", storeAddSeconds,
                qlonglong(firstBindings.size()), storeBindSeconds);

    const int boardId = store.createDashboard(sessionId, QStringLiteral("Board"));
    const int otherId = store.createDashboard(sessionId, QStringLiteral("Other"));
    store.setActiveDashboard(sessionId, boardId);

    Backend::instance();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(":/tandemix/imports"));
    QQmlComponent component(&engine);
    component.setData(sceneQml, QUrl(QStringLiteral("qrc:/bench/DashboardEdits.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    if (!window) {
        std::fprintf(stderr, "bench_dashboardedits: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    // As in the program, whose application engine hands its windows' incubation to the window.
    engine.setIncubationController(window->incubationController());
    QObject *layoutStore = window->property("store").value<QObject *>();
    QMetaObject::invokeMethod(layoutStore, "loadForSession", Q_ARG(QVariant, sessionId));
    QQuickItem *root = window->contentItem();
    waitFor([&] { return window->isExposed(); });

    // A stored dashboard of 100 widgets opened for the first time in the process: every type of
    // frame and content is made for the first time.
    double firstWall = 0;
    const double firstStart = threadSeconds();
    const qint64 firstHold = heldWhile(
            {[&] { QMetaObject::invokeMethod(layoutStore, "switchDashboard", Q_ARG(QVariant, storeOnlyId)); }},
            [&] { return framesWithContent(root) == widgetCount; }, &firstWall);
    const double firstSeconds = threadSeconds() - firstStart;
    std::printf("opening a stored dashboard of 100 widgets, first in the process: GUI thread held at most %lld ms; "
                "all frames shown after %.2f s, GUI thread %.3f s\n",
                qlonglong(firstHold), firstWall, firstSeconds);
    QMetaObject::invokeMethod(layoutStore, "switchDashboard", Q_ARG(QVariant, boardId));
    waitFor([&] { return framesOf(root).isEmpty(); });

    // Adds, one drop after another.
    QList<std::function<void()>> adds;
    for (const WidgetPlacement &p : layout) {
        adds.append([=] {
            QMetaObject::invokeMethod(layoutStore, "addWidget", Q_ARG(QVariant, p.type), Q_ARG(QVariant, p.col),
                                      Q_ARG(QVariant, p.row), Q_ARG(QVariant, p.colSpan), Q_ARG(QVariant, p.rowSpan));
        });
    }
    double addWall = 0;
    const qint64 addHold = heldWhile(adds, [&] { return framesWithContent(root) == widgetCount; }, &addWall);
    std::printf("adding 100 widgets: GUI thread held at most %lld ms; all frames shown after %.2f s\n",
                qlonglong(addHold), addWall);

    // Binds, one drop of a signal after another.
    QList<QPair<int, QString>> shownWidgets;
    for (const QVariant &widget : store.loadDashboard(boardId)) {
        const QVariantMap map = widget.toMap();
        shownWidgets.append({map.value(QStringLiteral("widgetId")).toInt(), map.value(QStringLiteral("widgetType")).toString()});
    }
    QList<std::function<void()>> binds;
    for (const Binding &b : bindingsFor(shownWidgets)) {
        binds.append([b, &store] { store.bindSignal(b.widgetId, interfaceName, b.signalName, b.single, 0); });
    }
    double bindWall = 0;
    const qint64 bindHold = heldWhile(binds, [&] { return framesShowingSignals(root) == widgetCount; }, &bindWall);
    std::printf("binding them (%lld bindings): GUI thread held at most %lld ms; all shown after %.2f s\n",
                qlonglong(binds.size()), qlonglong(bindHold), bindWall);

    // The finished dashboard opened from another tab.
    QMetaObject::invokeMethod(layoutStore, "switchDashboard", Q_ARG(QVariant, otherId));
    waitFor([&] { return framesOf(root).isEmpty(); });
    double openWall = 0;
    const qint64 openHold = heldWhile(
            {[&] { QMetaObject::invokeMethod(layoutStore, "switchDashboard", Q_ARG(QVariant, boardId)); }},
            [&] { return framesShowingSignals(root) == widgetCount; }, &openWall);
    std::printf("opening the finished dashboard from another tab: GUI thread held at most %lld ms; all shown "
                "after %.2f s\n",
                qlonglong(openHold), openWall);

    printRatio("GUI-thread seconds to create 100 frames, first in the process", firstSeconds, 1.0, false);
    printRatio("longest GUI-thread hold (ms), opening 100 widgets first in the process", firstHold < 0 ? 1e9 : firstHold,
               100, false);
    printRatio("seconds of the store for 100 adds", storeAddSeconds, 0.2, false);
    printRatio("seconds of the store for 100 bindings", storeBindSeconds, 0.2, false);
    printRatio("longest GUI-thread hold (ms), adding 100 widgets", addHold < 0 ? 1e9 : addHold, 100, false);
    printRatio("longest GUI-thread hold (ms), binding them", bindHold < 0 ? 1e9 : bindHold, 100, false);
    printRatio("longest GUI-thread hold (ms), opening them from another tab", openHold < 0 ? 1e9 : openHold, 100,
               false);
    return BenchVerdict::exitStatus();
}
