#include "app/appearancesettings.h"
#include "app/backend.h"
#include "app/closinglock.h"
#include "app/coresettingspages.h"
#include "app/dashboardsettings.h"
#include "app/externalurlhandler.h"
#include "app/messagehandler.h"
#include "app/onboardingmanager.h"
#include "app/runningcopy.h"
#include "app/startup.h"
#include "app/terminationsignals.h"
#include "core/folderowner.h"
#include "core/metatypes.h"
#include "core/monotonicclock.h"
#include "models/eventlogmodel.h"
#include "models/realtimedatamodel.h"
#include "services/statusreporter.h"
#include "storage/sqlitedataaccess.h"
#include "video/mediabackendwarmup.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QSettings>
#include <QUrl>

#include <memory>

#include "qmlmoduleimports.h"

int main(int argc, char *argv[])
{
    qInstallMessageHandler(messageHandler);
    QLoggingCategory::setFilterRules(QString::fromLatin1(Startup::LoggingRules));
    registerSharedMetaTypes();
    Startup::setQuickControlsEnvironment();

    auto app = std::make_unique<QGuiApplication>(argc, argv);
    installExternalUrlHandler(app.get());
    QQuickStyle::setStyle(QStringLiteral("Material"));
    MonotonicClock::instance().reset();

    QGuiApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QGuiApplication::setOrganizationDomain(QStringLiteral("tandemix.io"));
    QGuiApplication::setApplicationName(QStringLiteral("Tandemix"));
    QGuiApplication::setApplicationVersion(QString::fromLatin1(Startup::ApplicationVersion));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/res/tandemix.ico")));

    // One copy per data folder: a second one would take the first one's recordings from under it.
    // Decided before anything of the data folder or of the settings is read, and before anything
    // reports this start (the status pings).
    const QString databasePath = SqliteDataAccess::databasePath();
    RunningCopy runningCopy(databasePath);
    const RunningCopy::Claim claim = runningCopy.claim();
    if (claim == RunningCopy::Claim::HeldElsewhere)
        return Startup::tellAlreadyRunning(databasePath);
    // Root started on another user's data leaves that user's settings the user's: as it finds them
    // (a root start that ended without its end may have left them root's) and as it ends.
    const QString settingsFile = QSettings().fileName();
    FolderOwner::handOver(settingsFile);
    // From the end of the event loop until the process ends a start meanwhile waits: the close still
    // finishes recordings and stores changes that waited for the database. The data folder is let go
    // only once it is so marked, so that a start from then on waits for the close rather than being
    // turned away. First of the quit's handlers: the status pings take up to seconds.
    ClosingLock closing(databasePath);
    QObject::connect(app.get(), &QCoreApplication::aboutToQuit, [&closing, &runningCopy] {
        closing.hold();
        runningCopy.release();
    });

    quitOnTerminationSignals(*app);
    MediaBackendWarmUp::start();

    auto engine = std::make_unique<QQmlApplicationEngine>();
    QObject::connect(&runningCopy, &RunningCopy::showWindowRequested, engine.get(),
                     [engine = engine.get()] { Startup::bringWindowsForward(*engine); });
    Startup::exitOnRootCreationFailure(*engine, *app);
    engine->addImportPath(QStringLiteral(":/tandemix/imports"));
    registerCoreSettingsPages();

    RealtimeDataModel::create(engine.get(), engine.get());
    EventLogModel *eventLog = EventLogModel::create(engine.get(), engine.get());
    Status::StatusReporter::instance()->setStateSource(Backend::instance());
    if (claim == RunningCopy::Claim::NotChecked)
        Backend::instance()->setDataFolderUnguarded(runningCopy.errorString());
    startStatusReporter(eventLog, app.get());
    Onboarding::OnboardingManager::instance();
    Appearance::AppearanceSettings::instance();
    Dashboard::DashboardSettings::instance();

    engine->load(QUrl(QString::fromLatin1(Startup::RootUrl)));

    const int exitCode = app->exec();
    const bool windowWent = Startup::endProgram(nullptr, std::move(engine));
    MediaBackendWarmUp::finish();
    if (!windowWent) {
        // The window's graphics are still in use by another thread: neither the window nor the
        // application under it may go. Everything is put away; the process ends without them.
        closing.release();
        FolderOwner::handOver(settingsFile);
        Startup::endProcess(exitCode);
    }
    app.reset();
    FolderOwner::handOver(settingsFile);
    return exitCode;
}
