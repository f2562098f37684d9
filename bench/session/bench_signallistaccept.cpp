// Accepting the largest signal-list file the plug-ins read (2,000 signals) for the interface open on
// the sessions page, in a window shown on an X display (e.g. Xvfb with Mesa) that holds the sessions
// page and the dashboard page as the program does: how long the GUI thread is held at most
// (tests/support/threadholdmeter.h: a timer's worst lateness, time spent waiting for a processor left
// out) from the request to read the file until the editor lists every signal, the dashboard's
// signal panel has them and the list is stored. The simulated plug-in reads the file.
#include "bench/common/scratchhome.h"
#include "bench/log/benchratios.h"
#include "bench/common/eventloopwait.h"
#include "app/backend.h"
#include "models/cominterfacessignalsmodel.h"
#include "storage/sqlitedataaccess.h"
#include "tests/support/threadholdmeter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>
#include <memory>

// Sets up the program's backend in a scratch home, with a session holding one simulated interface,
// and measures one signal-file load in a window with both pages. main creates the session before
// the scene, opens the pages through the window's open function and reaches their stores by
// property name. The load is over when the editor, the dashboard and the store's two flags agree;
// the list is then read back from storage as a last check. Static QML plug-ins have to be imported
// by name, as here, to be linked in.
Q_IMPORT_QML_PLUGIN(TandemixPlugin)
Q_IMPORT_QML_PLUGIN(imports_utilsPlugin)
Q_IMPORT_QML_PLUGIN(imports_controlsPlugin)
Q_IMPORT_QML_PLUGIN(imports_commonstoresPlugin)
Q_IMPORT_QML_PLUGIN(imports_graphsPlugin)
Q_IMPORT_QML_PLUGIN(imports_popupsPlugin)
Q_IMPORT_QML_PLUGIN(imports_videoPlugin)
Q_IMPORT_QML_PLUGIN(apps_sessionPlugin)
Q_IMPORT_QML_PLUGIN(apps_dashboardPlugin)

namespace {

// The file writer, the wait for the end of the load and the check of the stored list share this
// number.
constexpr int signalCount = 2000;
const QString instanceName = QStringLiteral("Demo");

// Returns an empty path if the file cannot be opened. Otherwise the QFile closes as it leaves
// scope, so its buffered text is written out before the caller uses the path.
QString writeSignalFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("signals-2000.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("{\"dataSignals\": [\n");
    for (int i = 0; i < signalCount; ++i) {
        // JSON allows no comma after the last element, so entry 1999 ends with a bare newline.
        file.write("{\"name\": \"Signal" + QByteArray::number(i) + "\", \"dataType\": \"float64\", \"unit\": \"V\", "
                   "\"minValue\": 0, \"maxValue\": 100, \"description\": \"measured value " + QByteArray::number(i)
                   + "\", \"simulationBehavior\": \"sine\", \"updateRateMs\": 100}" + (i + 1 < signalCount ? ",\n" : "\n"));
    }
    file.write("]}\n");
    return path;
}

// The Loader stays inactive until open has set the active and viewed session, so both pages are
// created with the session already known. Until then sessionPage and dashboardPage are null, and
// code that reads them must allow for that. The dashboard is invisible but exists, so its store
// can take the signals.
const char *sceneQml = R"(
import QtQuick
import Tandemix
import imports.utils 1.0 as TmUtils
import apps.session as Session
import apps.dashboard as Dashboard

Window {
    id: window

    width: 1600
    height: 900
    visible: true

    property Item sessionPage: pages.item ? pages.item.sessionPage : null
    property Item dashboardPage: pages.item ? pages.item.dashboardPage : null

    function open(sessionId) {
        TmUtils.WindowContext.updateDimensions(width, height)
        UiStateManager.activeSessionId = sessionId
        UiStateManager.viewedSessionId = sessionId
        pages.active = true
    }

    Loader {
        id: pages

        anchors.fill: parent
        active: false
        sourceComponent: Item {
            property alias sessionPage: sessionPage
            property alias dashboardPage: dashboardPage

            Session.Main {
                id: sessionPage

                anchors.fill: parent
            }

            Dashboard.Main {
                id: dashboardPage

                anchors.fill: parent
                visible: false
            }
        }
    }
}
)";

// Goes from the page's store to its signals model and returns the size of the list in the first
// row named like the interface. A missing page, store, model or row gives 0, so main can call it
// repeatedly before the signals have arrived.
int dashboardSignalCount(QObject *dashboardPage)
{
    QObject *store = dashboardPage ? dashboardPage->property("store").value<QObject *>() : nullptr;
    auto *model = store ? store->property("comInterfacesSignalsModel").value<ComInterfacesSignalsModel *>() : nullptr;
    if (!model)
        return 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row);
        if (model->data(index, ComInterfacesSignalsModel::InterfaceNameRole).toString() == instanceName)
            return int(model->data(index, ComInterfacesSignalsModel::DataSignalsRole).value<QList<DataSignal>>().size());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first and so removed last, after the window and the engine. The signal file is
    // written here too.
    QTemporaryDir scratch;
    useScratchHome(scratch);
    // No keyring: the bench stores no secret.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tandemix-bench-bus");
    QCoreApplication::setOrganizationName(QStringLiteral("TandemixBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_signallistaccept"));
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    // The plug-ins are looked for in "plugins" beside the executable; the build keeps them beside
    // the program.
    const QString pluginLink = QCoreApplication::applicationDirPath() + QStringLiteral("/plugins");
    if (!QFileInfo::exists(pluginLink))
        QFile::link(QStringLiteral(TANDEMIX_PLUGIN_DIR), pluginLink);

    Backend *backend = Backend::instance();
    // The wait runs the event loop until the plug-in is listed. Its result is not tested here:
    // without the plug-in, creating the interface below is what fails.
    waitFor([&] { return backend->comInterfaceNames().contains(QStringLiteral("Simulated")); }, 20000);
    backend->tryInitialize();
    if (!backend->isInitialized()) {
        std::fprintf(stderr, "bench_signallistaccept: %s\n", qPrintable(backend->lastInitError()));
        return 1;
    }
    const int sessionId = SqliteDataAccess::instance()->createSession(QStringLiteral("Bench"));
    if (sessionId <= 0 || !backend->createComInterface(sessionId, instanceName, QStringLiteral("Simulated")).isSuccess()) {
        std::fprintf(stderr, "bench_signallistaccept: no session with the interface (is comsim built?)\n");
        return 1;
    }
    const QString path = writeSignalFile(scratch);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(":/tandemix/imports"));
    QQmlComponent component(&engine);
    component.setData(sceneQml, QUrl(QStringLiteral("qrc:/bench/SignalListAccept.qml")));
    // Null if the QML could not be created or its root is not a window. The pointer is declared
    // after the engine, so the window is destroyed before the engine it depends on.
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    if (!window) {
        std::fprintf(stderr, "bench_signallistaccept: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    waitFor([&] { return window->isExposed(); });
    // An untyped parameter of a QML function is a QVariant to the meta-object system, so the
    // session number must be passed as one.
    QMetaObject::invokeMethod(window.get(), "open", Q_ARG(QVariant, sessionId));
    QObject *configStore = nullptr;
    // The page is looked up anew on each pass, since it is null until the Loader has built it.
    waitFor([&] {
        QObject *page = window->property("sessionPage").value<QObject *>();
        configStore = page ? page->property("_configStore").value<QObject *>() : nullptr;
        return configStore && configStore->property("currentInstanceName").toString() == instanceName;
    }, 20000);
    if (!configStore) {
        std::fprintf(stderr, "bench_signallistaccept: the interface did not open\n");
        return 1;
    }
    QObject *dashboardPage = window->property("dashboardPage").value<QObject *>();
    QObject *signalList = configStore->property("signalListModel").value<QObject *>();
    // Settle: whatever the pages do after opening is not the file's.
    waitFor([] { return false; }, 2000);

    ThreadHoldMeter meter;
    QElapsedTimer wall;
    meter.start();
    wall.start();
    QMetaObject::invokeMethod(configStore, "loadSignalListFilePath", Q_ARG(QVariant, path));
    // The counts alone are not enough, as they could reach 2000 while the list still waits to be
    // stored. The flags alone would not do either, as both may be false before reading has begun.
    const bool accepted = waitFor([&] {
        return signalList->property("signalCount").toInt() == signalCount && dashboardSignalCount(dashboardPage) == signalCount
                && !configStore->property("signalFileReading").toBool()
                && !configStore->property("_persistPendingFlag").toBool();
    });
    // Stopped before the list is read back, so that the time loadInterfaceSignals takes on this
    // thread does not count as a hold.
    meter.stop();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const int stored = int(backend->loadInterfaceSignals(sessionId, instanceName).size());
    if (!accepted || stored != signalCount) {
        std::fprintf(stderr, "bench_signallistaccept: the list was not taken whole (%d shown, %d stored)\n",
                     signalList->property("signalCount").toInt(), stored);
        return 1;
    }
    std::printf("accepting a 2,000-signal list: GUI thread held at most %lld ms; listed, on the dashboard and "
                "stored after %.2f s\n",
                qlonglong(meter.longestHoldMs()), seconds);
    printRatio("longest GUI-thread hold (ms), accepting a 2,000-signal list", meter.longestHoldMs(), 100, false);
    return BenchVerdict::exitStatus();
}
