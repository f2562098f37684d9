/*
 * Fills the SettingsRegistry with the built-in pages of the Core and Modules sections. The
 * register functions build descriptors through makeSettingsPage, which turns bare file names into
 * resource URLs, and hand them to registerPage. Pages with working settings carry a store object;
 * the preview pages carry nullptr and are flagged as preview. Fetching a store may create it, so
 * registration can also bring settings objects such as DashboardSettings to life.
 */
#include "app/coresettingspages.h"

#include "app/appearancesettings.h"
#include "app/dashboardsettings.h"
#include "services/statusreporter.h"
#include "services/updatemanager.h"

#include <QFile>

namespace {

// Icons are only ever addressed by URL, so this prefix holds the qrc: scheme; PagePrefix leaves it
// out because settingsPageUrl needs the same path in two forms. Both end in a slash, so callers
// pass bare file names.
const QString IconPrefix = QStringLiteral("qrc:/tandemix/imports/imports/utils/assets/icons/");
const QString PagePrefix = QStringLiteral("/tandemix/imports/apps/settings/views/");

void registerNotificationsPage(SettingsRegistry &registry)
{
    // The name of the first preset fills %1. constFirst() needs a non-empty list, so presetNames()
    // has to offer at least one name.
    registry.registerPage(makeSettingsPage(
            QStringLiteral("Core"), QStringLiteral("notifications"), QStringLiteral("Notifications"),
            QStringLiteral("Send app status to %1, Slack, or any webhook").arg(Status::presetNames().constFirst()), QStringLiteral("info.svg"),
            QStringLiteral("NotificationsSettingsView.qml"), 300,
            {QStringLiteral("webhook"), QStringLiteral("slack"), QStringLiteral("healthchecks"),
             QStringLiteral("heartbeat"), QStringLiteral("uptime")},
            Status::StatusReporter::instance()));
}

void registerUpdatesPage(SettingsRegistry &registry)
{
    // The host is put into the description once, at registration; the text does not follow a later
    // change. Order 150 lies between General (100) and Appearance (200) of the same section.
    registry.registerPage(makeSettingsPage(
            QStringLiteral("Core"), QStringLiteral("updates"), QStringLiteral("Updates"),
            QStringLiteral("Check %1 for new versions").arg(Update::UpdateManager::instance().serviceHost()),
            QStringLiteral("arrow_down.svg"),
            QStringLiteral("UpdatesSettingsView.qml"), 150,
            {QStringLiteral("update"), QStringLiteral("version"), QStringLiteral("beta"), QStringLiteral("upgrade")},
            &Update::UpdateManager::instance()));
}

void registerAppearancePage(SettingsRegistry &registry)
{
    registry.registerPage(makeSettingsPage(
            QStringLiteral("Core"), QStringLiteral("appearance"), QStringLiteral("Appearance"),
            QStringLiteral("Accent color used across the app"), QStringLiteral("user_settings.svg"),
            QStringLiteral("AppearanceSettingsView.qml"), 200,
            {QStringLiteral("theme"), QStringLiteral("accent"), QStringLiteral("color"), QStringLiteral("font"),
             QStringLiteral("dark"), QStringLiteral("light")},
            &Appearance::AppearanceSettings::instance()));
}

void registerDashboardPage(SettingsRegistry &registry)
{
    // This may be the first call of DashboardSettings::instance(), which reads the saved palette
    // and hands it to ApplicationContext. QSettings locates its data by the organization and
    // application names, so these must be set before the pages are registered.
    registry.registerPage(makeSettingsPage(
            QStringLiteral("Modules"), QStringLiteral("dashboard"), QStringLiteral("Dashboard"),
            QStringLiteral("Colors used by Multi Graph signals"), QStringLiteral("dashboard.svg"),
            QStringLiteral("DashboardSettingsView.qml"), 100,
            {QStringLiteral("graph"), QStringLiteral("color"), QStringLiteral("palette"), QStringLiteral("dashboard")},
            &Dashboard::DashboardSettings::instance()));
}

// Pages whose settings are listed and shown but not yet in effect; no store backs them.
void registerPreviewPages(SettingsRegistry &registry)
{
    const QList<SettingsPageDescriptor> pages = {
        makeSettingsPage(QStringLiteral("Core"), QStringLiteral("general"), QStringLiteral("General"),
                         QStringLiteral("Language, startup behavior, and telemetry"), QStringLiteral("settings.svg"),
                         QStringLiteral("GeneralSettingsView.qml"), 100,
                         {QStringLiteral("language"), QStringLiteral("startup"), QStringLiteral("telemetry")}, nullptr),
        makeSettingsPage(QStringLiteral("Modules"), QStringLiteral("logging"), QStringLiteral("Logging"),
                         QStringLiteral("Default logger type, file rotation, and flush behavior"),
                         QStringLiteral("save.svg"), QStringLiteral("LoggingSettingsView.qml"), 200,
                         {QStringLiteral("log"), QStringLiteral("file"), QStringLiteral("rotation")}, nullptr),
        makeSettingsPage(QStringLiteral("Modules"), QStringLiteral("com-defaults"), QStringLiteral("COM Defaults"),
                         QStringLiteral("Default baud rate, timeouts, and auto-reconnect policy"),
                         QStringLiteral("signal.svg"), QStringLiteral("ComDefaultsSettingsView.qml"), 300,
                         {QStringLiteral("com"), QStringLiteral("serial"), QStringLiteral("baud"),
                          QStringLiteral("reconnect")},
                         nullptr),
    };
    // Taken by value because the list is const and preview still has to be set on each descriptor;
    // makeSettingsPage has no parameter for it. Registering before setting the flag would present
    // the page as a working one.
    for (SettingsPageDescriptor page : pages) {
        page.preview = true;
        registry.registerPage(page);
    }
}

} // namespace

void registerCoreSettingsPages()
{
    SettingsRegistry &registry = SettingsRegistry::instance();
    registerNotificationsPage(registry);
    registerUpdatesPage(registry);
    registerAppearancePage(registry);
    registerDashboardPage(registry);
    registerPreviewPages(registry);
}

SettingsPageDescriptor makeSettingsPage(const QString &section, const QString &id, const QString &title,
                                        const QString &description, const QString &iconFile,
                                        const QString &pageFile, int order, const QStringList &keywords,
                                        QObject *store)
{
    // A field without a parameter here, such as preview, keeps the descriptor's own default until
    // the caller changes it.
    SettingsPageDescriptor page;
    page.section = section;
    page.id = id;
    page.title = title;
    page.description = description;
    page.iconSource = IconPrefix + iconFile;
    page.pageUrl = settingsPageUrl(pageFile);
    page.store = store;
    page.order = order;
    page.keywords = keywords;
    return page;
}

QUrl settingsPageUrl(const QString &pageFile)
{
    const QString path = PagePrefix + pageFile;
    // QFile reaches resources through a leading colon, QUrl through qrc:, so one path serves both:
    // ":/tandemix/..." for this check and "qrc:/tandemix/..." for the result. A missing view only
    // warns; the URL is returned all the same and its page is still registered.
    if (!QFile::exists(QLatin1Char(':') + path))
        qWarning("settingsPageUrl: no such settings page resource: %s", path.toUtf8().constData());
    return QUrl(QStringLiteral("qrc:") + path, QUrl::TolerantMode);
}
