// A dashboard of 100 bound widgets of every signal-bound type, live on "Demo"-like signals (nine
// measured values and four booleans at 20 samples per second) fed through the live-value hub, in the
// dashboard view at 1600 x 800 drawn through QQuickRenderControl on OpenGL (run on an X display, e.g.
// Xvfb with Mesa). A frame is drawn on the next 16 ms beat after the scene asked for one, as on a
// 60 Hz display. GUI-thread figures count everything that thread does (hub, bindings, timers,
// animations, polish and scene-graph sync) except the GL draw: a software rasteriser is no GPU.
//
// Prints: the GUI thread's processor time per second of live data, the time to create the 100 frames
// of a stored dashboard (the page already shown), both the first time in the process (as at start)
// and the best of three later times (as when widgets are added to a dashboard in use), and the GUI
// thread's cost per hub publication against a bare scene of 100 Text items updated from the same hub
// at the same rate.
//
// The mix fills the 24 x 24 grid: 4 multi-graphs (6 x 4, four signals each), 12 vertical tapes
// (2 x 6), 12 single graphs, 12 gauges (2 x 3), 12 metric cards, 12 text displays, 12 boolean lists
// of three lamps (2 x 2) and 24 boolean lamps (1 x 2). The graphs' histories are full, as after a
// few minutes of running. The video widget binds no signal and is left out.
//
// Each live figure is the best of three runs: on a shared machine other processes only ever add to a
// run's cost.
//
// Options: --seconds N (length of each live run, default 5), --only dashboard|bare, --type T (only
// the widgets of type T, to see that type's share).
#include "bench/common/scratchhome.h"
#include "bench/common/dashboardframes.h"
#include "bench/common/hundredwidgets.h"
#include "bench/common/offscreenquick.h"
#include "bench/log/benchratios.h"
#include "app/backend.h"
#include "core/comsignalconfig.h"
#include "core/datasignal.h"
#include "models/dashboardmanager.h"
#include "models/graphsignalmanager.h"
#include "models/realtimedatamodel.h"
#include "models/singlesignalmanager.h"
#include "storage/sqlitedataaccess.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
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

const QString interfaceName = QStringLiteral("Demo");
constexpr int widgetCount = 100;
constexpr int samplesPerSecond = 20;
const QSize windowSize(1600, 800);

struct DemoSignal
{
    const char *name;
    DataType type;
    const char *unit;
    double minValue;
    double maxValue;
};

// Like the simulated "Demo" interface: joint angles, forces, a counter, a temperature, four states.
constexpr DemoSignal demoSignals[] = {
    {"Joint1Angle", DataType::Float64, "deg", -170, 170},
    {"Joint2Angle", DataType::Float64, "deg", -90, 135},
    {"Joint3Angle", DataType::Float64, "deg", -150, 150},
    {"Joint4Angle", DataType::Float64, "deg", -100, 100},
    {"Joint5Angle", DataType::Float64, "deg", -120, 120},
    {"GripperForce", DataType::Float64, "N", 0, 200},
    {"PayloadWeight", DataType::Float64, "kg", 0, 20},
    {"CycleCount", DataType::Int32, "-", 0, 99999},
    {"MotorTemp", DataType::Float64, "\u00B0C", -20, 120},
    {"IsEnabled", DataType::Bool, "-", 0, 1},
    {"IsHoming", DataType::Bool, "-", 0, 1},
    {"FaultActive", DataType::Bool, "-", 0, 1},
    {"GripperClosed", DataType::Bool, "-", 0, 1},
};
constexpr int signalCount = int(std::size(demoSignals));
constexpr int measuredCount = 9;
constexpr int booleanCount = signalCount - measuredCount;

// The value of signal s at t seconds: slow waves across most of the range with a little noise, a
// counter that steps every two seconds, states that toggle every few seconds.
double demoValue(int s, double t)
{
    const DemoSignal &signal = demoSignals[s];
    if (signal.type == DataType::Bool)
        return std::fmod(std::floor(t / (1.5 + s)), 2.0);
    if (signal.type == DataType::Int32)
        return std::floor(t / 2.0);
    const double centre = (signal.minValue + signal.maxValue) / 2;
    const double half = (signal.maxValue - signal.minValue) / 2;
    const double noise = 0.01 * half * std::sin(t * 37.0 + s);
    return centre + 0.8 * half * std::sin(t * (0.3 + 0.07 * s) + s) + noise;
}

QList<ComSignalConfig> demoSignalList()
{
    QList<ComSignalConfig> list;
    for (const DemoSignal &signal : demoSignals) {
        ComSignalConfig config;
        config.dataSignal = DataSignalBuilder()
                                    .setName(QString::fromLatin1(signal.name))
                                    .setDataType(signal.type)
                                    .setDescription(QString())
                                    .setUnit(QString::fromUtf8(signal.unit))
                                    .setMinValue(signal.minValue)
                                    .setMaxValue(signal.maxValue)
                                    .build();
        list.append(config);
    }
    return list;
}

// Stores a dashboard with the 100 widgets and their bindings, or with those of one type only (all
// types when onlyType is empty); its id, or -1.
int storeDashboard(int sessionId, const QString &onlyType)
{
    DashboardManager &store = DashboardManager::instance();
    const int dashboardId = store.createDashboard(sessionId, QStringLiteral("Hundred"));
    if (dashboardId <= 0)
        return -1;
    int measured = 0;
    int state = 0;
    int widgets = 0;
    for (const WidgetPlacement &p : hundredWidgetPlacements()) {
        const QString &type = p.type;
        if (!onlyType.isEmpty() && type != onlyType)
            continue;
        const int id = store.addWidget(dashboardId, type, p.col, p.row, p.colSpan, p.rowSpan, type);
        if (id <= 0)
            return -1;
        ++widgets;
        const auto signalName = [](int s) { return QString::fromLatin1(demoSignals[s].name); };
        if (type == QLatin1String("multiGraph")) {
            for (int k = 0; k < 4; ++k)
                store.bindSignal(id, interfaceName, signalName(measured++ % measuredCount), false, 0);
        } else if (type == QLatin1String("boolGrid")) {
            for (int k = 0; k < 3; ++k)
                store.bindSignal(id, interfaceName, signalName(measuredCount + (state + k) % booleanCount), false, 0);
            ++state;
        } else if (type == QLatin1String("boolean")) {
            store.bindSignal(id, interfaceName, signalName(measuredCount + state++ % booleanCount), true, 0);
        } else {
            store.bindSignal(id, interfaceName, signalName(measured++ % measuredCount), true, 0);
        }
    }
    return widgets > 0 || !onlyType.isEmpty() ? dashboardId : -1;
}

// Delivers a batch of the Demo values to the hub every 50 ms, as the plug-in's queued batches arrive.
class DemoFeed : public QObject
{
public:
    explicit DemoFeed(RealtimeDataModel *hub)
        : m_hub(hub)
    {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1000 / samplesPerSecond);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double t = double(m_clock.nsecsElapsed()) / 1e9;
            SignalValuesList batch;
            batch.reserve(signalCount);
            for (int s = 0; s < signalCount; ++s)
                batch.append(demoValue(s, t));
            m_hub->onNewData(interfaceName, batch);
        });
        m_timer.start();
    }

private:
    RealtimeDataModel *m_hub;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

// Draws a frame on the next 16 ms beat after the scene asked for one, and keeps what the frames cost.
// Like a render loop, it waits for a request rather than waking on every beat.
class FrameDriver : public QObject
{
public:
    explicit FrameDriver(OffscreenQuick &quick)
        : m_quick(quick)
    {
        connect(quick.control(), &QQuickRenderControl::sceneChanged, this, &FrameDriver::request);
        connect(quick.control(), &QQuickRenderControl::renderRequested, this, &FrameDriver::request);
        m_clock.start();
        m_beat.setTimerType(Qt::PreciseTimer);
        m_beat.setSingleShot(true);
        connect(&m_beat, &QTimer::timeout, this, [this] { frame(); });
    }

    // Draws one frame in drawEvery; the others end after the sync. A threaded render loop draws on
    // its own thread, and a software rasteriser's draws would take the GUI thread's time from the
    // timers being measured.
    void frame(int drawEvery = 20)
    {
        m_beat.stop();
        m_quick.polishAndSync(m_phases);
        m_drawSeconds += m_quick.finishFrame(++m_frames % drawEvery == 0);
    }

    void reset()
    {
        m_phases = {};
        m_drawSeconds = 0;
        m_frames = 0;
    }

    const PhaseTimes &phases() const { return m_phases; }
    double drawSeconds() const { return m_drawSeconds; }
    int frames() const { return m_frames; }

private:
    void request()
    {
        if (!m_beat.isActive())
            m_beat.start(int(beatMs - m_clock.elapsed() % beatMs));
    }

    static constexpr qint64 beatMs = 16;
    OffscreenQuick &m_quick;
    QElapsedTimer m_clock;
    QTimer m_beat;
    PhaseTimes m_phases;
    double m_drawSeconds = 0;
    int m_frames = 0;
};

// What the GUI thread spent on one live run.
struct LiveFigures
{
    double seconds = 0;
    int publications = 0;
    int frames = 0;
    double guiSeconds = 0;
    double polishSeconds = 0;
    double syncSeconds = 0;

    double perPublication() const { return publications > 0 ? guiSeconds / publications : 0; }
    // Per second of live data: per publication, 20 of which carry a second of the data. On a busy
    // machine the thread may get too little of a core to keep up with the wall clock; the hub then
    // publishes less often, and a figure per second of wall time would look cheaper than it is.
    double perLiveSecond() const { return perPublication() * samplesPerSecond; }
    // Hub publications per second: 20 when the GUI thread keeps up.
    double publicationRate() const { return seconds > 0 ? publications / seconds : 0; }
};

void runEventLoopFor(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

LiveFigures runLive(FrameDriver &driver, RealtimeDataModel *hub, double seconds)
{
    LiveFigures figures;
    QMetaObject::Connection counting = QObject::connect(hub, &RealtimeDataModel::signalsUpdated, hub,
                                                        [&figures] { ++figures.publications; });
    driver.reset();
    QElapsedTimer wall;
    wall.start();
    const double start = threadSeconds();
    runEventLoopFor(seconds);
    figures.guiSeconds = threadSeconds() - start - driver.drawSeconds();
    figures.seconds = double(wall.nsecsElapsed()) / 1e9;
    QObject::disconnect(counting);
    figures.frames = driver.frames();
    figures.polishSeconds = driver.phases().polish;
    figures.syncSeconds = driver.phases().sync;
    return figures;
}

// The best of three live runs: the one of least cost per publication.
LiveFigures bestLiveRun(FrameDriver &driver, RealtimeDataModel *hub, double seconds)
{
    LiveFigures best;
    for (int run = 0; run < 3; ++run) {
        const LiveFigures figures = runLive(driver, hub, seconds);
        if (run == 0 || (figures.publications > 0 && figures.perPublication() < best.perPublication()))
            best = figures;
    }
    return best;
}

void printLive(const char *what, const LiveFigures &figures)
{
    std::printf("%s: %.1f s, %.1f hub publications/s (of 20), %.1f frames/s; GUI thread %.3f s per second of "
                "data (%.2f ms per publication; polish %.2f ms, sync %.2f ms of it)\n",
                what, figures.seconds, figures.publicationRate(), figures.frames / figures.seconds,
                figures.perLiveSecond(), figures.perPublication() * 1e3,
                figures.publications ? figures.polishSeconds / figures.publications * 1e3 : 0.0,
                figures.publications ? figures.syncSeconds / figures.publications * 1e3 : 0.0);
}

// A scene in its own offscreen window, with the driver of its frames.
struct LiveScene
{
    OffscreenQuick quick;
    std::unique_ptr<FrameDriver> driver;
    std::unique_ptr<QQuickItem> root;

    bool open(QQmlEngine &engine, const char *qml)
    {
        if (!quick.create(windowSize)) {
            std::fprintf(stderr, "bench_dashboardlive: no OpenGL context (run on an X display with OpenGL)\n");
            return false;
        }
        driver = std::make_unique<FrameDriver>(quick);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/bench/DashboardLive.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root) {
            std::fprintf(stderr, "bench_dashboardlive: %s\n", qPrintable(component.errorString()));
            return false;
        }
        root->setParentItem(quick.window()->contentItem());
        root->setSize(windowSize);
        return true;
    }
};

const char *bareSceneQml = R"(
import QtQuick
import imports.commonstores 1.0 as TmCommonStore

Item {
    id: root

    property var values: []
    readonly property var names: ["Joint1Angle", "Joint2Angle", "Joint3Angle", "Joint4Angle", "Joint5Angle",
        "GripperForce", "PayloadWeight", "CycleCount", "MotorTemp", "IsEnabled", "IsHoming", "FaultActive",
        "GripperClosed"]

    Connections {
        target: TmCommonStore.RealtimeDataModel

        function onSignalsUpdated() {
            root.values = root.names.map(name => TmCommonStore.RealtimeDataModel.getSignalValue("Demo", name))
        }
    }

    Grid {
        columns: 10

        Repeater {
            model: 100

            Text {
                required property int index

                width: 160
                height: 80
                text: Number(root.values[index % root.names.length]).toFixed(2)
            }
        }
    }
}
)";

const char *dashboardSceneQml = R"(
import QtQuick
import apps.dashboard

Item {
    id: page

    property DashboardLayoutStore store: DashboardLayoutStore {}
    property WidgetCatalogStore catalog: WidgetCatalogStore {}

    DashboardView {
        anchors.fill: parent
        layoutState: DashboardLayoutState {
            layoutModel: page.store.layoutModel
            dashboardsModel: page.store.dashboardsModel
            currentDashboardId: page.store.currentDashboardId
            editMode: page.store.editMode
            columns: page.store.columns
            gutter: page.store.gutter
        }
        catalogState: WidgetCatalogState { catalogModel: page.catalog.catalogModel }
        comInterfacesSignalsModel: ComInterfacesSignalsModel {}
        activeSessionName: "Bench"
    }
}
)";

// The content of every frame on the canvas that shows one.
QList<QObject *> frameContents(QQuickItem *scene)
{
    QList<QObject *> contents;
    for (QQuickItem *frame : framesOf(scene)) {
        if (QObject *content = contentOf(frame))
            contents.append(content);
    }
    return contents;
}

// Fills the graphs' histories as a few minutes of running would: each multi-graph's 60 s window at
// its sampling rate, and every signal manager's whole ring.
void fillHistories(const QList<QObject *> &contents)
{
    QSet<SingleSignalManager *> managers;
    for (QObject *content : contents) {
        if (auto *graph = content->findChild<GraphSignalManager *>(QStringLiteral("signalManager"))) {
            const int samples = 60 * 1000 / GraphSignalManager::SampleIntervalMs;
            const double end = graph->now();
            for (int slot = 0; slot < GraphSignalManager::MaxSignals; ++slot) {
                QList<double> times;
                QList<double> values;
                for (int i = 0; i < samples; ++i) {
                    const double t = end - 60.0 + 60.0 * i / samples;
                    times.append(t);
                    values.append(demoValue(slot % measuredCount, t));
                }
                graph->loadHistory(slot, times, values);
            }
        }
        if (auto *manager = content->property("manager").value<SingleSignalManager *>())
            managers.insert(manager);
    }
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1e3;
    for (SingleSignalManager *manager : std::as_const(managers)) {
        const int s = int(std::find_if(std::begin(demoSignals), std::end(demoSignals),
                                       [&](const DemoSignal &d) { return manager->signalName() == QLatin1String(d.name); })
                          - std::begin(demoSignals));
        for (int i = manager->capacity(); i > 0; --i)
            manager->append(demoValue(s % signalCount, -i / double(samplesPerSecond)), now - i / double(samplesPerSecond));
    }
}

struct Options
{
    double seconds = benchSize(5.0, 0.5);
    // Only the widgets of this type, to see its share of the cost.
    QString type;
    bool bare = true;
    bool dashboard = true;
};

Options parseOptions(int argc, char **argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            options.seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--type") == 0)
            options.type = QString::fromLatin1(argv[i + 1]);
        else if (std::strcmp(argv[i], "--only") == 0) {
            options.bare = std::strcmp(argv[i + 1], "bare") == 0;
            options.dashboard = std::strcmp(argv[i + 1], "dashboard") == 0;
        }
    }
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    // Everything the run stores goes to a folder of its own.
    QTemporaryDir scratch;
    useScratchHome(scratch);
    QCoreApplication::setOrganizationName(QStringLiteral("TandemixBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_dashboardlive"));
    QGuiApplication app(argc, argv);
    const Options options = parseOptions(argc, argv);

    SqliteDataAccess *database = SqliteDataAccess::instance();
    if (database->initDatabase() == Enums::DbInitResult::Failed || !database->createTables()) {
        std::fprintf(stderr, "bench_dashboardlive: no database\n");
        return 1;
    }
    const int sessionId = database->createSession(QStringLiteral("Bench"));
    const int emptyId = DashboardManager::instance().createDashboard(sessionId, QStringLiteral("Empty"));
    const int dashboardId = storeDashboard(sessionId, options.type);
    if (sessionId <= 0 || emptyId <= 0 || dashboardId <= 0) {
        std::fprintf(stderr, "bench_dashboardlive: the dashboard could not be stored\n");
        return 1;
    }
    DashboardManager::instance().setActiveDashboard(sessionId, emptyId);

    // The hub goes to the engine, which deletes it with itself.
    auto *hub = new RealtimeDataModel(nullptr, nullptr);
    hub->updateInterfaces({{interfaceName, demoSignalList()}});
    Backend::instance();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(":/tandemix/imports"));
    DemoFeed feed(hub);

    LiveFigures bare;
    if (options.bare) {
        LiveScene scene;
        if (!scene.open(engine, bareSceneQml))
            return 1;
        runEventLoopFor(2);
        bare = bestLiveRun(*scene.driver, hub, options.seconds);
        printLive("100 bare Text items", bare);
    }

    LiveFigures live;
    double createSeconds = 0;
    double reloadSeconds = 0;
    if (options.dashboard) {
        LiveScene page;
        if (!page.open(engine, dashboardSceneQml))
            return 1;
        FrameDriver &driver = *page.driver;
        QQuickItem *scene = page.root.get();
        auto *store = scene->property("store").value<QObject *>();
        // The page stands with an empty dashboard, then the stored one opens: the frames are created
        // and drawn for the first time.
        QMetaObject::invokeMethod(store, "loadForSession", Q_ARG(QVariant, sessionId));
        driver.frame(1);
        // Opens the stored dashboard from the empty one: the frames are created and drawn for the
        // first time. Returns the GUI thread's time for it, the draw left out.
        const auto openDashboard = [&] {
            QMetaObject::invokeMethod(store, "switchDashboard", Q_ARG(QVariant, emptyId));
            driver.frame(1);
            runEventLoopFor(0.5);
            const double start = threadSeconds();
            QMetaObject::invokeMethod(store, "switchDashboard", Q_ARG(QVariant, dashboardId));
            driver.reset();
            driver.frame(1);
            return threadSeconds() - start - driver.drawSeconds();
        };
        createSeconds = openDashboard();
        QList<QObject *> contents = frameContents(scene);
        if (options.type.isEmpty() && contents.size() != widgetCount) {
            std::fprintf(stderr, "bench_dashboardlive: %lld frames have content, not 100\n", qlonglong(contents.size()));
            return 1;
        }
        // Again, with every type loaded once, as when widgets are added to a dashboard in use.
        reloadSeconds = openDashboard();
        for (int round = 0; round < 2; ++round)
            reloadSeconds = std::min(reloadSeconds, openDashboard());
        std::printf("creating the 100 frames: GUI thread %.3f s the first time; %.3f s with every type loaded once\n",
                    createSeconds, reloadSeconds);
        std::fflush(stdout);

        fillHistories(frameContents(scene));
        runEventLoopFor(3);
        live = bestLiveRun(driver, hub, options.seconds);
        printLive("100 dashboard widgets", live);
    }

    if (options.dashboard)
        printRatio("GUI-thread seconds per second of live data, 100 widgets", live.perLiveSecond(), 0.25, false);
    if (options.dashboard) {
        printRatio("seconds to create the 100 frames, first in the process", createSeconds, 1.0, false);
        printRatio("seconds to create the 100 frames, every type loaded once", reloadSeconds, 1.0, false);
    }
    if (options.dashboard && options.bare && bare.perPublication() > 0)
        printRatio("GUI cost per tick, 100 widgets / 100 bare Text items", live.perPublication() / bare.perPublication(),
                   3.0, false);
    return BenchVerdict::exitStatus();
}
