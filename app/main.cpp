#include "app/appearancesettings.h"
#include "app/backend.h"
#include "app/closinglock.h"
#include "app/coresettingspages.h"
#include "app/dashboardsettings.h"
#include "app/externalurlhandler.h"
#include "app/messagehandler.h"
#include "app/onboardingmanager.h"
#include "app/startup.h"
#include "app/terminationsignals.h"
#include "com/commanager.h"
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
    quitOnTerminationSignals(*app);
    installExternalUrlHandler(app.get());
    QQuickStyle::setStyle(QStringLiteral("Material"));
    MonotonicClock::instance().reset();
    MediaBackendWarmUp::start();

    QGuiApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QGuiApplication::setOrganizationDomain(QStringLiteral("tandemix.io"));
    QGuiApplication::setApplicationName(QStringLiteral("Tandemix"));
    QGuiApplication::setApplicationVersion(QString::fromLatin1(Startup::ApplicationVersion));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/res/tandemix.ico")));

    auto engine = std::make_unique<QQmlApplicationEngine>();
    Startup::exitOnRootCreationFailure(*engine, *app);
    engine->addImportPath(QStringLiteral(":/tandemix/imports"));
    registerCoreSettingsPages();

    RealtimeDataModel::create(engine.get(), engine.get());
    EventLogModel *eventLog = EventLogModel::create(engine.get(), engine.get());
    Status::StatusReporter::instance()->setStateSource(Backend::instance());
    startStatusReporter(eventLog, app.get());
    Onboarding::OnboardingManager::instance();
    Appearance::AppearanceSettings::instance();
    Dashboard::DashboardSettings::instance();

    engine->load(QUrl(QString::fromLatin1(Startup::RootUrl)));

    const int exitCode = app->exec();
    // The quit is final: the archive work stops now instead of sharing the processors with the end,
    // and the next start converts what it leaves.
    Com::ComManager::instance().stopArchiving();
    // From here until the process ends a start meanwhile waits: the close still finishes recordings
    // and stores changes that waited for the database.
    ClosingLock closing(SqliteDataAccess::databasePath());
    closing.hold();
    Startup::finishEditing(*engine);
    Startup::finishPendingCreations(*engine);
    engine.reset();
    Startup::shutdownServices();
    MediaBackendWarmUp::finish();
    app.reset();
    return exitCode;
}
