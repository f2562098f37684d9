// A folder of 10 000 small Parquet files opened on the logging page's analysis panel as a user opens
// it: the folder picked, its first signal dragged onto the plot, the curve shown. Measured: the
// longest hold of the GUI thread from the pick to the curve (a 5 ms timer's worst lateness, without
// the time the thread stood ready while other processes had the processors), the time that took,
// and the process's resident memory with a small folder open before, with the large one, and after
// going back to the small one. Needs a display (run under Xvfb with Mesa's OpenGL).

#include "bench/common/scratchfolder.h"
#include "../log/benchratios.h"
#include "bench/common/viewscene.h"
#include "bench/common/waitorexit.h"
#include "bench/common/parquetfolder.h"
#include "bench/common/residentmemory.h"
#include "analysis/loganalysismanager.h"
#include "tests/support/threadholdmeter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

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

// TANDEMIX_BENCH_FILES overrides the number of files for a quick look.
const int manyFileCount = qEnvironmentVariableIsSet("TANDEMIX_BENCH_FILES") ? qEnvironmentVariable("TANDEMIX_BENCH_FILES").toInt()
                                                                          : benchSize(10'000, 100);
constexpr double MiB = 1024.0 * 1024.0;

// How long a wait may take before the run ends.
constexpr int waitLimitMs = 900000;

double residentMiB()
{
    return residentBytes() / MiB;
}

// A folder of count files of one interface, 100 rows and 4 signals each, one second apart, written
// as the archive writes them.
QString folderOf(const QString &root, const QString &name, int count)
{
    const QString folder = QDir(root).filePath(name);
    if (!writeBenchParquetFiles(folder, count))
        std::exit(1);
    return folder;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir root(scratchFolderTemplate("logfolder-bench"));
    const QString small = folderOf(scratchFolderPath(root), QStringLiteral("small"), 1);
    const QString many = folderOf(root.path(), QStringLiteral("many"), manyFileCount);

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral(":/tandemix/imports"));
    QQmlComponent component(view.engine());
    component.setData(R"(
        import QtQuick
        import LogAnalysis
        import apps.logging

        Item {
            width: 1400
            height: 900
            property var manager: LogAnalysisManager

            LogRunState { id: runState }
            LogSignalSelectionState { id: signalState }
            LogRunAnalysisPanel {
                id: panel
                anchors.fill: parent
                logRunState: runState
                signalState: signalState
            }

            function pick(folder) {
                runState.externalUrl = folder
                runState.runId = "external"
                panel.runSelected()
            }
            // The first signal onto the plot, as a drag from the signal list does.
            function plotFirst() {
                const source = LogAnalysisManager.activeLogDataSource
                signalState.signalNames = source.signalNames
                signalState.panes = [[source.signalNames[0]]]
                signalState.selectedSignals = [source.signalNames[0]]
            }
            function curvePoints() {
                const timeline = findTimeline(panel)
                const repeater = timeline ? findNamed(timeline, "paneRepeater") : null
                const pane = repeater ? repeater.itemAt(0) : null
                const graph = pane ? findNamed(pane, "graph") : null
                return graph && graph.seriesList.length > 0 ? graph.seriesList[0].count : 0
            }
            function findTimeline(item) { return findNamed(item, "timeline") }
            function findNamed(item, name) {
                if (item.objectName === name)
                    return item
                for (let i = 0; i < item.children.length; ++i) {
                    const found = findNamed(item.children[i], name)
                    if (found)
                        return found
                }
                return null
            }
        })",
                      QUrl());
    const std::unique_ptr<QQuickItem> rootObject = showScene(component, view);
    if (!rootObject)
        return 1;
    auto *manager = rootObject->property("manager").value<LogAnalysisManager *>();
    if (!manager) {
        std::fprintf(stderr, "no analysis manager\n");
        return 1;
    }

    // Picks the folder and plots its first signal, as a user does; answers when the curve shows.
    const auto openAndPlot = [&](const QString &folder) {
        bool opened = false;
        const QMetaObject::Connection connection =
            QObject::connect(manager, &LogAnalysisManager::opened, manager, [&] { opened = true; });
        QMetaObject::invokeMethod(rootObject.get(), "pick", Q_ARG(QVariant, folder));
        waitOrExit([&] { return opened; }, "the folder to open", waitLimitMs);
        QObject::disconnect(connection);
        QMetaObject::invokeMethod(rootObject.get(), "plotFirst");
        waitOrExit(
            [&] {
                QVariant points;
                QMetaObject::invokeMethod(rootObject.get(), "curvePoints", Q_RETURN_ARG(QVariant, points));
                return points.toInt() > 0;
            },
            "the curve", waitLimitMs);
    };
    // What the window let go of is handed back once the event loop has run its deferred deletes.
    const auto settle = [] {
        QTest::qWait(1000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(500);
    };

    openAndPlot(small);
    settle();
    const double before = residentMiB();

    ThreadHoldMeter meter;
    QElapsedTimer clock;
    clock.start();
    meter.start();
    openAndPlot(many);
    meter.stop();
    const double openSeconds = clock.nsecsElapsed() / 1e9;
    settle();
    const double withMany = residentMiB();

    openAndPlot(small);
    settle();
    const double after = residentMiB();

    std::printf("(%d files opened and plotted in %.1f s; resident: %.1f MiB with a small folder, %.1f MiB with "
                "the %d files, %.1f MiB after going back)\n",
                manyFileCount, openSeconds, before, withMany, manyFileCount, after);
    const QByteArray holdLabel =
        QStringLiteral("longest GUI hold from picking a %1-file folder to its curve, ms").arg(manyFileCount).toUtf8();
    printRatio(holdLabel.constData(), double(meter.longestHoldMs()), 100, false);
    if (withMany > before) {
        const QByteArray memoryLabel =
            QStringLiteral("memory kept after leaving the %1-file folder / memory it took, logging page").arg(manyFileCount).toUtf8();
        printRatio(memoryLabel.constData(), (after - before) / (withMany - before), 0.15, false);
    }
    return BenchVerdict::exitStatus();
}
