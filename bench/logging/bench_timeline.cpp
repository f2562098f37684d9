// Wheel zoom on the timeline of a 10-million-row archive (6 signals at 1 kHz with two 5 s gaps, its
// min/max summary beside it as the converter leaves it) in 3 panes over a 1600 px plot: from the
// wheel event on a pane through the detail pump, the Parquet source's window request and reply, the
// panes' applyResult, to the frame that shows the new points. Beside it, in the same run: (a) the
// source's own request-to-reply time for the same windows, called from C++, and (b) the same point
// lists replaced into the line series of a bare graph of that size and x range, to the next frame
// (its lines are cleared again before the next zoom, so that they never add to the timeline's
// frames). The timeline is read through its store's public properties. Needs a display (run under
// Xvfb with Mesa's OpenGL).

#include "bench/common/scratchfolder.h"
#include "../log/benchratios.h"
#include "bench/common/viewscene.h"
#include "bench/common/waitorexit.h"
#include "bench/common/archivesummary.h"
#include "analysis/parquetlogsource.h"
#include "log/duckdbhandles.h"
#include "qml/imports/graphs/xyseries.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QtQml/QQmlListReference>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

Q_IMPORT_QML_PLUGIN(apps_loggingPlugin)
Q_IMPORT_QML_PLUGIN(imports_graphsPlugin)
Q_IMPORT_QML_PLUGIN(imports_utilsPlugin)
Q_IMPORT_QML_PLUGIN(imports_controlsPlugin)
Q_IMPORT_QML_PLUGIN(imports_commonstoresPlugin)
Q_IMPORT_QML_PLUGIN(LogAnalysisPlugin)
Q_IMPORT_QML_PLUGIN(TandemixPlugin)

namespace {

constexpr int signalCount = 6;
// TANDEMIX_BENCH_ROWS overrides the size for a quick look.
const qint64 rowCount = qEnvironmentVariableIsSet("TANDEMIX_BENCH_ROWS") ? qEnvironmentVariable("TANDEMIX_BENCH_ROWS").toLongLong()
                                                                       : benchSize<qint64>(10'000'000, 100'000);
constexpr qint64 firstTimeUs = 1'700'000'000'000'000;
constexpr int plotWidth = 1600;
// The windows, in thousandths of the recording.
constexpr int levels[] = {1000, 100, 10, 1};

// How long a wait may take before the run ends.
constexpr int waitLimitMs = 600000;

QStringList signalNames()
{
    QStringList names;
    for (int s = 0; s < signalCount; ++s)
        names << QStringLiteral("Bench::s%1").arg(s);
    return names;
}

QString fixtureFolder()
{
    static QTemporaryDir dir(scratchFolderTemplate("timeline-bench"));
    const QString folder = scratchFolderPath(dir) + QStringLiteral("/archive");
    const QString path = folder + QStringLiteral("/Bench-0.parquet");
    if (QFileInfo::exists(path))
        return folder;
    QDir().mkpath(folder);
    QStringList columns;
    for (int s = 0; s < signalCount; ++s)
        columns << QStringLiteral("round(sin(i / (%1 * 1000.0)) * 100 + (i %% 97) / 10.0, 3) AS \"Bench::s%2\"")
                       .arg(50 + s)
                       .arg(s)
                       .replace(QStringLiteral("%%"), QStringLiteral("%"));
    const QString time = QStringLiteral("make_timestamp(%1 + i * 1000 + CASE WHEN i >= 6000000 THEN 10000000 WHEN "
                                        "i >= 3000000 THEN 5000000 ELSE 0 END)")
                             .arg(firstTimeUs);
    Log::DuckDbDatabase database;
    database.open(QString());
    Log::DuckDbConnection connection;
    connection.connect(database);
    Log::DuckDbResult result;
    const QString sql =
        QStringLiteral("COPY (SELECT %1 AS time, %2 FROM range(%3) r(i)) TO %4 (FORMAT PARQUET, COMPRESSION ZSTD, "
                       "ROW_GROUP_SIZE 122880, KV_METADATA { tm_interface: 'Bench', tm_columns: '[]' })")
            .arg(time, columns.join(QStringLiteral(", ")), QString::number(rowCount), Log::sqlLiteral(path));
    if (!result.run(connection.handle(), sql))
        std::fprintf(stderr, "fixture failed: %s\n", qPrintable(result.errorText()));
    writeArchiveSummary(path, signalNames());
    return folder;
}

// The first frame that shows what the GUI thread changed before arm(): the render thread's next
// synchronisation picks the change up, the swap after it puts it on screen. (A swap right after
// arming may still belong to a frame that was synchronised before.)
class FrameWatch
{
public:
    FrameWatch(QQuickWindow *window, QElapsedTimer *clock)
    {
        QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [this] {
            int armed = 1;
            m_state.compare_exchange_strong(armed, 2);
        }, Qt::DirectConnection);
        // The time is stored before the state says "shown": the GUI thread reads it as soon as it sees
        // that, and would otherwise take the time of an earlier frame.
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this, clock] {
            if (m_state != 2)
                return;
            m_swappedAtNs = clock->nsecsElapsed();
            int synced = 2;
            m_state.compare_exchange_strong(synced, 3);
        }, Qt::DirectConnection);
    }

    void arm() { m_state = 1; }
    bool shown() const { return m_state == 3; }
    qint64 shownAtNs() const { return m_swappedAtNs; }

private:
    std::atomic<int> m_state {0};
    std::atomic<qint64> m_swappedAtNs {0};
};

// Follows the panel's detail request in flight: the id when one goes out, and the moment it drops
// back to 0, which is the first thing the panel does with the reply, before applying it.
class InFlightWatch : public QObject
{
    Q_OBJECT

public:
    QObject *store = nullptr;
    QElapsedTimer *clock = nullptr;
    FrameWatch *frames = nullptr;
    bool active = false;
    double awaited = 0;
    bool replied = false;
    qint64 requestAtNs = 0;
    qint64 replyAtNs = 0;

public slots:
    void changed()
    {
        const double id = store->property("detailInFlight").toDouble();
        if (!active)
            return;
        if (id != 0) {
            awaited = id;
            requestAtNs = clock->nsecsElapsed();
        } else if (awaited != 0 && !replied) {
            replied = true;
            replyAtNs = clock->nsecsElapsed();
            frames->arm();
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQuickWindow::setDefaultAlphaBuffer(false);
    const QStringList names = signalNames();

    // --- the scene -------------------------------------------------------------------------------
    ParquetLogSource source;
    {
        QSignalSpy opened(&source, &LogDataSourceInterface::opened);
        source.open({fixtureFolder()});
        if (!opened.wait(600000)) {
            std::fprintf(stderr, "the archive did not open\n");
            return 1;
        }
    }
    const qint64 rangeStart = source.rangeStartUs();
    const qint64 rangeEnd = source.rangeEndUs();

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral(":/tandemix/imports"));
    view.setColor(QColor("#1e1e1e"));
    QQmlComponent component(view.engine());
    component.setData(R"(
        import QtQuick
        import imports.graphs
        import apps.logging

        Item {
            id: root
            width: 1700
            height: 1300
            property var source: null
            property alias timeline: timeline
            property alias bare: bare

            LogTimelinePanel {
                id: timeline
                width: parent.width
                height: 900
                source: root.source
                panes: [["Bench::s0", "Bench::s1"], ["Bench::s2", "Bench::s3"], ["Bench::s4", "Bench::s5"]]
                seriesPalette: ["#4CAF50", "#2196F3", "#FF9800", "#E91E63", "#9C27B0", "#00FF85", "#CDDC39", "#F44336"]
            }

            GraphsView {
                id: bare
                y: 900
                width: parent.width
                height: 400
                axisX: ValueAxis { min: 0; max: 1 }
                axisY: ValueAxis { min: -120; max: 120 }
                LineSeries { width: 2 }
                LineSeries { width: 2 }
                LineSeries { width: 2 }
                LineSeries { width: 2 }
                LineSeries { width: 2 }
                LineSeries { width: 2 }
            }
        })", QUrl());
    const std::unique_ptr<QQuickItem> rootObject = showScene(component, view);
    if (!rootObject)
        return 1;
    QQuickItem *root = rootObject.get();
    QObject *timeline = root->property("timeline").value<QObject *>();
    auto *timelineItem = qobject_cast<QQuickItem *>(timeline);
    QObject *store = timeline->property("store").value<QObject *>();
    QQuickItem *pane = nullptr;
    if (auto *repeater = timelineItem->findChild<QQuickItem *>(QStringLiteral("paneRepeater")))
        QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem *, pane), Q_ARG(int, 0));
    QQuickItem *surface = pane ? pane->findChild<QQuickItem *>(QStringLiteral("plotSurface")) : nullptr;
    if (!surface) {
        std::fprintf(stderr, "no pane\n");
        return 1;
    }
    // Size the panel so that the panes' plot is exactly plotWidth wide.
    QTest::qWait(200);
    const double plotNow = pane->property("plotArea").toRectF().width();
    timelineItem->setWidth(timelineItem->width() + plotWidth - plotNow);
    view.resize(int(timelineItem->width()) + 10, int(root->height()));
    root->setWidth(timelineItem->width());
    QTest::qWait(200);

    // The time of the reply to the panel's detail request and of the frame that follows the panes'
    // applyResult of it.
    QElapsedTimer clock;
    clock.start();
    FrameWatch frames(&view, &clock);
    InFlightWatch watch;
    watch.store = store;
    watch.clock = &clock;
    watch.frames = &frames;
    QQmlProperty(store, QStringLiteral("detailInFlight")).connectNotifySignal(&watch, SLOT(changed()));
    timeline->setProperty("source", QVariant::fromValue<QObject *>(&source));
    QMetaObject::invokeMethod(timeline, "resetToSession");
    if (qEnvironmentVariableIsSet("TANDEMIX_BENCH_DEBUG"))
        QObject::connect(&source, &LogDataSourceInterface::windowReady, &view, [](quint64 id) {
            std::fprintf(stderr, "reply %llu\n", (unsigned long long)id);
        });

    const auto settled = [&] {
        return store->property("detailInFlight").toDouble() == 0 && !store->property("detailDirty").toBool()
                && store->property("overviewInFlight").toDouble() == 0;
    };
    const auto waitSettled = [&] {
        waitOrExit([&] { return settled(); }, "the timeline to settle", waitLimitMs);
        // Past the overview's coalescing and the Y axis slide, so that the GUI thread is idle.
        QTest::qWait(500);
        waitOrExit([&] { return settled(); }, "the timeline to settle", waitLimitMs);
    };
    waitSettled();

    const double coalesceMs = source.preferredCoalesceMs();
    std::printf("plot %.0f px wide, %d panes of 2 signals, %lld rows\n", surface->width(), 3, rowCount);

    // Requests the panel sends while a zoom is measured (one detail request is expected).
    int windowRequests = 0;
    int overviewRequests = 0;
    QObject::connect(&source, &ParquetLogSource::windowRequested, &view, [&] { ++windowRequests; });
    QObject::connect(&source, &ParquetLogSource::overviewRequested, &view, [&] { ++overviewRequests; });

    RatioReporter reporter;
    for (int level : levels) {
        // 20 zooms where the p95 of wheel to frame is reported, 5 at the narrowest window.
        const int repeats = benchShortRun() ? 1 : level >= 10 ? 20 : 5;
        QList<double> zooms;
        const qint64 span = (rangeEnd - rangeStart) / 1000 * level;
        const qint64 centre = rangeStart + (rangeEnd - rangeStart) / 2;
        double zoomTotal = 0;
        double replyToFrameTotal = 0;
        double baselineTotal = 0;
        double bareTotal = 0;
        double wheelToRequestTotal = 0;
        double requestToReplyTotal = 0;
        qsizetype mostPoints = 0;
        int maxPoints = 0;
        // Each span ends after it starts; one that does not was measured wrongly, and a ratio of it
        // would pass any target.
        bool spansPositive = true;
        for (int r = 0; r < repeats; ++r) {
            // From a window that the wheel turns into the target.
            const bool whole = level == 1000;
            const double before = whole ? span / 1.18 : span / 0.85;
            QMetaObject::invokeMethod(store, "setWindow", Q_ARG(QVariant, double(centre - before / 2)),
                                      Q_ARG(QVariant, double(centre + before / 2)));
            waitSettled();
            windowRequests = 0;
            overviewRequests = 0;
            watch.awaited = 0;
            watch.replied = false;
            watch.active = true;
            const QPointF at = surface->mapToScene(QPointF(surface->width() / 2, surface->height() / 2));
            QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(), QPoint(0, whole ? -120 : 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            const qint64 startNs = clock.nsecsElapsed();
            QCoreApplication::sendEvent(&view, &wheel);
            if (qEnvironmentVariableIsSet("TANDEMIX_BENCH_DEBUG"))
                std::fprintf(stderr, "wheel handled in %.2f ms, unit %s\n", (clock.nsecsElapsed() - startNs) / 1e6,
                             qPrintable(store->property("unit").toMap().value(QStringLiteral("title")).toString()));
            if (qEnvironmentVariableIsSet("TANDEMIX_BENCH_DEBUG")) {
                QTest::qWait(500);
                std::fprintf(stderr, "after wheel: %.0f..%.0f in flight %.0f dirty %d applied %d drawn %d\n",
                             timeline->property("viewStartUs").toDouble(), timeline->property("viewEndUs").toDouble(),
                             store->property("detailInFlight").toDouble(), store->property("detailDirty").toBool(),
                             watch.replied, frames.shown());
                QTest::qWait(10000);
                std::fprintf(stderr, "10 s later: in flight %.0f overview %.0f applied %d drawn %d\n",
                             store->property("detailInFlight").toDouble(),
                             store->property("overviewInFlight").toDouble(), watch.replied, frames.shown());
            }
            waitOrExit([&] { return watch.replied && frames.shown(); }, "the zoomed frame", waitLimitMs);
            if (windowRequests != 1 || overviewRequests != 0)
                std::printf("(%d window and %d overview requests during the zoom)\n", windowRequests, overviewRequests);
            zooms << (frames.shownAtNs() - startNs) / 1e6;
            zoomTotal += zooms.last();
            replyToFrameTotal += (frames.shownAtNs() - watch.replyAtNs) / 1e6;
            spansPositive = spansPositive && frames.shownAtNs() > watch.replyAtNs && watch.replyAtNs > startNs;
            wheelToRequestTotal += (watch.requestAtNs - startNs) / 1e6;
            requestToReplyTotal += (watch.replyAtNs - watch.requestAtNs) / 1e6;
            watch.active = false;
            const double viewStart = timeline->property("viewStartUs").toDouble();
            const double viewEnd = timeline->property("viewEndUs").toDouble();
            waitSettled();

            // (a) the source alone, the same request from C++.
            maxPoints = std::max(200, int(std::lround(surface->width())));
            const double unitUs = store->property("unit").toMap().value(QStringLiteral("unitUs")).toDouble();
            QVariantMap series;
            quint64 id = 0;
            bool answered = false;
            auto connection = QObject::connect(&source, &LogDataSourceInterface::windowReady, &view,
                                               [&](quint64 got, const QVariantMap &reply) {
                                                   if (got == id) {
                                                       answered = true;
                                                       series = reply;
                                                   }
                                               });
            QElapsedTimer baseline;
            baseline.start();
            id = source.requestWindow(names, qint64(viewStart), qint64(viewEnd), maxPoints, qint64(viewStart),
                                      qint64(unitUs));
            waitOrExit([&] { return answered; }, "the source's answer", waitLimitMs);
            baselineTotal += baseline.nsecsElapsed() / 1e6;
            QObject::disconnect(connection);

            // (b) the same point lists into a bare graph of that size and the panes' x range, to
            // the next frame.
            auto *bare = root->property("bare").value<QQuickItem *>();
            QQmlListReference list(bare, "seriesList");
            bare->setProperty("marginLeft", pane->property("plotArea").toRectF().x());
            if (auto *axis = bare->property("axisX").value<QObject *>()) {
                axis->setProperty("max", timeline->property("axisMax"));
                axis->setProperty("min", 0.0);
            }
            waitSettled();
            const qint64 bareStartNs = clock.nsecsElapsed();
            frames.arm();
            for (int s = 0; s < names.size() && s < list.count(); ++s) {
                const QList<QPointF> points = series.value(names.at(s)).value<QList<QPointF>>();
                // Gap markers (NaN values) come on top of the two points a bucket may give.
                const qsizetype values = std::count_if(points.cbegin(), points.cend(),
                                                       [](const QPointF &p) { return !std::isnan(p.y()); });
                mostPoints = std::max(mostPoints, values);
                qobject_cast<XYSeries *>(list.at(s))->replace(points);
            }
            bare->update();
            waitOrExit([&] { return frames.shown(); }, "the bare graph's frame", waitLimitMs);
            bareTotal += (frames.shownAtNs() - bareStartNs) / 1e6;
            spansPositive = spansPositive && frames.shownAtNs() > bareStartNs;
            for (int s = 0; s < list.count(); ++s)
                qobject_cast<XYSeries *>(list.at(s))->clear();
        }
        const double zoom = zoomTotal / repeats;
        const double replyToFrame = replyToFrameTotal / repeats;
        const double baseline = baselineTotal / repeats;
        const double bare = bareTotal / repeats;
        std::printf("window %5.1f %%: zoom to frame %8.2f ms (wheel to request %.2f, request to reply %.2f, reply to "
                    "frame %.2f), source alone %8.2f ms, bare graph %6.2f ms, %lld values in the fullest series for %d "
                    "buckets (%.2f per bucket, %.2f per pixel)\n",
                    level / 10.0, zoom, wheelToRequestTotal / repeats, requestToReplyTotal / repeats, replyToFrame,
                    baseline, bare, qlonglong(mostPoints), maxPoints, double(mostPoints) / maxPoints,
                    double(mostPoints) / surface->width());
        BenchVerdict::check(spansPositive,
                            QStringLiteral("window %1 %: every measured span ends after it starts").arg(level / 10.0).toStdString());
        if (level == 1000)
            printRatio("(zoom to frame - coalescing) / source alone, whole recording",
                       (zoom - coalesceMs) / baseline, 1.25, false);
        const QByteArray label = QStringLiteral("timeline reply to frame / bare graph, %1 %").arg(level / 10.0).toUtf8();
        printRatio(label.constData(), replyToFrame / bare, 1.3, false);
        const QByteArray perBucket = QStringLiteral("points per series and bucket, %1 %").arg(level / 10.0).toUtf8();
        printRatio(perBucket.constData(), double(mostPoints) / maxPoints, 2.0, false);
        if (repeats == 20) {
            // Nearest rank: the 19th of 20.
            std::sort(zooms.begin(), zooms.end());
            const double p95 = zooms.at(qsizetype(std::ceil(0.95 * zooms.size())) - 1);
            const QByteArray p95Label = QStringLiteral("p95 of wheel to frame over 20 zooms, %1 %, ms").arg(level / 10.0).toUtf8();
            printRatio(p95Label.constData(), p95, 250, false);
        }
    }
    return BenchVerdict::exitStatus();
}

#include "bench_timeline.moc"
