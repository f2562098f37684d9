// One refresh tick of a multi-graph widget, 3 panes x 6 live line series on plots 900 px wide, in a
// real window drawn through QQuickRenderControl on OpenGL (run on an X display, e.g. Xvfb with Mesa):
// the widget's updateGraphData (every series takes its window from the graph manager: decimation and
// one bulk replace; Y axes; label measures), then polish and scene-graph sync of the three views,
// where the vertices are built. The GL draw is not counted (a software rasteriser is no GPU). It is
// measured beside the bare geometry rebuild of the very point lists that tick drew, and beside the
// manager's part of the tick alone. Histories are full, renewed through the loading seam whenever
// their newest sample is a second old: 60 s (1,200 samples per slot at 20 per second, drawn whole)
// and 300 s (6,000, reduced to at most 1,800 points).
#include "bench/common/cputimereporter.h"
#include "bench/common/offscreenquick.h"
#include "bench/log/benchratios.h"
#include "models/graphsignalmanager.h"
#include "qml/imports/graphs/graphgeometry.h"
#include "qml/imports/graphs/graphsview.h"
#include "qml/imports/graphs/lineseries.h"
#include "qml/imports/graphs/valueaxis.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(TandemixPlugin)
Q_IMPORT_QML_PLUGIN(imports_utilsPlugin)
Q_IMPORT_QML_PLUGIN(imports_controlsPlugin)
Q_IMPORT_QML_PLUGIN(imports_commonstoresPlugin)
Q_IMPORT_QML_PLUGIN(imports_graphsPlugin)
Q_IMPORT_QML_PLUGIN(apps_dashboardPlugin)

namespace {

constexpr int paneCount = 3;
constexpr int seriesPerPane = 6;
constexpr int slotCount = paneCount * seriesPerPane;
constexpr int plotWidth = 900;
constexpr double samplesPerSecond = 20;
constexpr double tickMs = 41;

double sampleValue(int slot, double t, int i)
{
    return 10 * std::sin(t * (0.5 + slot * 0.1)) + (i % 7) * 0.1;
}

// Gives every slot a full history of the window that ends at the manager's present, as if the
// samples had arrived live up to now.
void loadFullHistories(GraphSignalManager &manager, double windowSeconds)
{
    const int samples = int(windowSeconds * samplesPerSecond);
    const double end = manager.now();
    for (int slot = 0; slot < slotCount; ++slot) {
        QList<double> times;
        QList<double> values;
        times.reserve(samples);
        values.reserve(samples);
        for (int i = 0; i < samples; ++i) {
            const double t = end - windowSeconds + (i + 0.5) / samplesPerSecond;
            times.append(t);
            values.append(sampleValue(slot, t, i));
        }
        manager.loadHistory(slot, times, values);
    }
}

// What one tick handed to the views, for the geometry baseline.
struct DrawnTick
{
    std::vector<QList<QPointF>> points;
    std::vector<GraphGeometry::PlotMapping> mappings;
    std::vector<qreal> lineWidths;
};

std::map<int, DrawnTick> &drawnTicks()
{
    static std::map<int, DrawnTick> ticks;
    return ticks;
}

// A multi-graph widget with 3 panes x 6 bound signals in an offscreen window, its plots 900 px wide.
class WidgetTick
{
public:
    explicit WidgetTick(int windowSeconds)
        : m_windowSeconds(windowSeconds)
    {
        m_engine.addImportPath(QStringLiteral(":/tandemix/imports"));
    }

    bool create()
    {
        if (!m_quick.create(QSize(1100, 760)))
            return fail("no OpenGL context (run on an X display with OpenGL, e.g. through "
                        "tests/harness/run-isolated.sh display)");
        QString bindings;
        for (int slot = 0; slot < slotCount; ++slot)
            bindings += QStringLiteral("{ interfaceName: \"Bench\", signalName: \"s%1\", paneIndex: %2 },")
                            .arg(slot)
                            .arg(slot / seriesPerPane);
        QQmlComponent component(&m_engine);
        component.setData(QStringLiteral("import QtQuick\nimport apps.dashboard\n"
                                         "MultiGraphWidget { bindings: [%1]\n"
                                         "config: ({ paneCount: 3, timeRangeS: %2 }) }")
                              .arg(bindings)
                              .arg(m_windowSeconds)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/bench/MultiGraphTick.qml")));
        m_widget.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!m_widget)
            return fail(component.errorString().toUtf8());
        m_widget->setParentItem(m_quick.window()->contentItem());
        m_widget->setSize(QSizeF(1100, 760));
        m_manager = m_widget->findChild<GraphSignalManager *>(QStringLiteral("signalManager"));
        if (!m_manager || m_manager->activeSignalCount() != slotCount)
            return fail("the widget did not bind its 18 signals");
        // The refresh is driven here, tick by tick.
        if (QObject *timer = m_widget->findChild<QObject *>(QStringLiteral("refreshTimer")))
            timer->setProperty("running", false);
        for (int pane = 0; pane < paneCount; ++pane) {
            QQuickItem *item = findItem(m_widget.get(), QStringLiteral("pane_%1").arg(pane));
            auto *view = item ? qobject_cast<GraphsView *>(findItem(item, QStringLiteral("graph"))) : nullptr;
            if (!view)
                return fail("a pane has no graph view");
            m_views.push_back(view);
        }
        // Settle the layout, then widen the widget until the plots are 900 px wide.
        for (int round = 0; round < 3; ++round) {
            frame();
            const double missing = plotWidth - m_views.front()->plotArea().width();
            m_widget->setWidth(m_widget->width() + missing);
        }
        frame();
        if (std::abs(m_views.front()->plotArea().width() - plotWidth) > 0.5)
            return fail("the plots are not 900 px wide");
        return true;
    }

    // The tick that is measured; the histories are renewed (untimed) before it, so that every tick
    // sees full windows ending at its present.
    void tick()
    {
        const double start = threadSeconds();
        QMetaObject::invokeMethod(m_widget.get(), "updateGraphData");
        m_phases.update += threadSeconds() - start;
        m_quick.polishAndSync(m_phases);
    }

    const PhaseTimes &phases() const { return m_phases; }

    void renewHistories() { loadFullHistories(*m_manager, m_windowSeconds); }

    // Renews the histories once their newest sample is a second old: between renewals the ticks
    // read histories that stay in place, as a live graph's do, and still find nearly full windows.
    void renewStaleHistories()
    {
        if (m_manager->now() - m_manager->latestSampleTime() > 1.0)
            renewHistories();
    }
    void finishFrame(bool draw = true) { m_quick.finishFrame(draw); }

    void frame()
    {
        renewHistories();
        tick();
        finishFrame();
        m_phases = {};
    }

    DrawnTick drawn() const
    {
        DrawnTick drawn;
        for (GraphsView *view : m_views) {
            const GraphGeometry::PlotMapping mapping(view->axisX()->min(), view->axisX()->max(), view->axisY()->min(),
                                                     view->axisY()->max(), view->plotArea());
            QQmlListReference series(view, "seriesList");
            for (qsizetype i = 0; i < series.count(); ++i) {
                const auto *line = qobject_cast<const LineSeries *>(series.at(i));
                if (!line || !line->isVisible())
                    continue;
                drawn.points.push_back(line->points());
                drawn.mappings.push_back(mapping);
                drawn.lineWidths.push_back(line->width());
            }
        }
        return drawn;
    }

    const char *error() const { return m_error.constData(); }

private:
    bool fail(const QByteArray &why)
    {
        m_error = why;
        std::fprintf(stderr, "bench_multigraphtick: %s\n", why.constData());
        return false;
    }

    int m_windowSeconds;
    OffscreenQuick m_quick;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickItem> m_widget;
    GraphSignalManager *m_manager = nullptr;
    std::vector<GraphsView *> m_views;
    PhaseTimes m_phases;
    QByteArray m_error;
};

// The tick with warm caches, as the baseline has them: the frames in between are ended without a
// draw, but for one in 50 (the draw does not count; a software rasteriser's draw evicts everything).
// BM_WidgetTickAfterDraw draws every frame: the tick then starts on caches the draw has emptied.
void runWidgetTicks(benchmark::State &state, int drawEvery)
{
    const int window = int(state.range(0));
    WidgetTick widget(window);
    if (!widget.create()) {
        state.SkipWithError(widget.error());
        return;
    }
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        widget.finishFrame(++frames % drawEvery == 0);
        widget.renewStaleHistories();
        state.ResumeTiming();
        widget.tick();
    }
    widget.finishFrame();
    const DrawnTick drawn = widget.drawn();
    qsizetype points = 0;
    for (const QList<QPointF> &list : drawn.points)
        points += list.size();
    state.counters["series"] = double(drawn.points.size());
    const double ticks = double(state.iterations());
    state.counters["update_us"] = widget.phases().update / ticks * 1e6;
    state.counters["polish_us"] = widget.phases().polish / ticks * 1e6;
    state.counters["sync_us"] = widget.phases().sync / ticks * 1e6;
    state.counters["points"] = double(points);
    drawnTicks()[window] = drawn;
}

void BM_WidgetTick(benchmark::State &state)
{
    runWidgetTicks(state, 50);
}
BENCHMARK(BM_WidgetTick)->Arg(60)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_WidgetTickAfterDraw(benchmark::State &state)
{
    runWidgetTicks(state, 1);
}
BENCHMARK(BM_WidgetTickAfterDraw)->Arg(60)->Arg(300)->Unit(benchmark::kMicrosecond);

// The manager's part of the tick alone: every series' decimation and replace, and the panes' Y ranges.
void BM_TickDataPath(benchmark::State &state)
{
    const double window = double(state.range(0));
    GraphSignalManager manager;
    std::vector<std::unique_ptr<LineSeries>> series;
    for (int slot = 0; slot < slotCount; ++slot) {
        manager.addSignal(QStringLiteral("Bench"), QStringLiteral("s%1").arg(slot), slot / seriesPerPane);
        series.push_back(std::make_unique<LineSeries>());
    }
    loadFullHistories(manager, window);
    for (auto _ : state) {
        if (manager.now() - manager.latestSampleTime() > 1.0) {
            state.PauseTiming();
            loadFullHistories(manager, window);
            state.ResumeTiming();
        }
        for (int slot = 0; slot < slotCount; ++slot)
            manager.updateSeries(series[size_t(slot)].get(), slot, window, plotWidth, 2);
        for (int pane = 0; pane < paneCount; ++pane)
            benchmark::DoNotOptimize(manager.autoScaleRangeForPane(pane, window));
    }
}
BENCHMARK(BM_TickDataPath)->Arg(60)->Arg(300)->Unit(benchmark::kMicrosecond);

// The graph module's bare vertex build of the point lists the measured tick drew, in its plot mappings.
void BM_GeometryBaseline(benchmark::State &state)
{
    const auto found = drawnTicks().find(int(state.range(0)));
    if (found == drawnTicks().end() || found->second.points.empty()) {
        state.SkipWithError("no tick was drawn");
        return;
    }
    const DrawnTick &drawn = found->second;
    GraphGeometry::VertexList scratch;
    for (auto _ : state) {
        for (size_t i = 0; i < drawn.points.size(); ++i) {
            scratch.clear();
            GraphGeometry::appendLineStrip(scratch, drawn.points[i].constData(), drawn.points[i].size(),
                                           drawn.mappings[i], drawn.lineWidths[i]);
            benchmark::DoNotOptimize(scratch.data());
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GeometryBaseline)->Arg(60)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("TandemixBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_multigraphtick"));
    QGuiApplication app(argc, argv);
    // Each figure is the best of three runs unless the command line asks otherwise: on a shared
    // machine other processes only ever add to a run's time.
    BenchArguments given(argc, argv);
    std::vector<char *> arguments(given.argv(), given.argv() + given.argc());
    char repetitions[] = "--benchmark_repetitions=3";
    if (std::none_of(arguments.begin(), arguments.end(),
                     [](const char *a) { return std::strncmp(a, "--benchmark_repetitions", 23) == 0; }))
        arguments.push_back(repetitions);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    CpuTimeReporter reporter;
    if (benchmark::RunSpecifiedBenchmarks(&reporter) == 0)
        BenchVerdict::fail("no benchmark ran");
    constexpr double target = 2.5;
    constexpr double stretch = 2.0;
    bool measured = true;
    for (const char *window : {"60", "300"}) {
        const auto seconds = [&](const char *name) {
            const auto found = reporter.secondsPerIteration.find(std::string(name) + "/" + window);
            return found == reporter.secondsPerIteration.end() ? 0.0 : found->second;
        };
        const double tick = seconds("BM_WidgetTick");
        const double afterDraw = seconds("BM_WidgetTickAfterDraw");
        const double dataPath = seconds("BM_TickDataPath");
        const double geometry = seconds("BM_GeometryBaseline");
        if (tick <= 0 || geometry <= 0) {
            measured = false;
            continue;
        }
        const double ratio = tick / geometry;
        std::printf("%s s window: tick %.3f ms (%.1f %% of %.0f ms), %.2f x the geometry rebuild (target <= %.1f x); "
                    "beyond the geometry %.2f x; the manager's data path alone %.2f x; "
                    "a tick right after a draw %.3f ms (%.2f x)\n",
                    window, tick * 1000, tick * 1000 / tickMs * 100, tickMs, ratio, target, ratio - 1,
                    dataPath / geometry, afterDraw * 1000, afterDraw / geometry);
        const std::string label = std::string("multi-graph tick / geometry rebuild, ") + window + " s window";
        printRatio(label.c_str(), ratio, target, false);
        if (std::strcmp(window, "300") == 0)
            printStretchRatio((label + " (stretch)").c_str(), ratio, stretch, false);
    }
    if (!measured)
        BenchVerdict::fail("the tick or its geometry baseline could not be measured");
    return BenchVerdict::exitStatus();
}
