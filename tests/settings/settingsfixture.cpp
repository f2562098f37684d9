// Test support for the settings views: pages in the process-wide registry, a real status reporter
// with an in-memory keyring and a recording HTTP server, an update manager reading a signed feed
// from 127.0.0.1, and the appearance and dashboard settings objects.
#include "app/appearancesettings.h"
#include "app/dashboardsettings.h"
#include "app/settingsregistry.h"
#include "services/networkinterface.h"
#include "services/statusreporter.h"
#include "services/updatemanager.h"
#include "tests/support/fakesecretstore.h"
#include "tests/support/recordinghttpserver.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QSettings>
#include <QSysInfo>

#include <sodium.h>

// Gives QML tests one object through which they build and steer the C++ side of the settings
// views. Page calls go to the process-wide registry, while each reporter or update manager is
// built new with this object as parent, after its stored settings group has been wiped and
// refilled. All of them share one HTTP server and one keyring, so status, response body, recorded
// requests and stored secrets carry over from one call to the next. The appearance and dashboard
// objects are application singletons that are only lent to QML.
class SettingsFixture : public QObject
{
    Q_OBJECT

public:
    explicit SettingsFixture(QObject *parent = nullptr)
        : QObject(parent)
    {
        // Default-constructed QSettings picks its storage from these names, so they must be set
        // before any method here opens one.
        QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
        QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.1.4"));
        m_server.listen(QHostAddress::LocalHost);
    }

    Q_INVOKABLE void registerPage(const QString &section, const QString &id, const QString &title,
                                  const QUrl &pageUrl, bool preview, int order, QObject *store = nullptr)
    {
        SettingsPageDescriptor page;
        page.store = store;
        page.section = section;
        page.id = id;
        page.title = title;
        page.description = title + QStringLiteral(" page");
        page.pageUrl = pageUrl;
        page.preview = preview;
        page.order = order;
        SettingsRegistry::instance().registerPage(page);
    }

    Q_INVOKABLE bool unregisterPage(const QString &id) { return SettingsRegistry::instance().unregisterPage(id); }

    Q_INVOKABLE void clearRegistry()
    {
        SettingsRegistry &registry = SettingsRegistry::instance();
        // Row 0 is removed each time because the remaining rows move up; the loop ends only if
        // every removal succeeds.
        while (registry.rowCount() > 0)
            registry.unregisterPage(registry.data(registry.index(0), SettingsRegistry::IdRole).toString());
    }

    Q_INVOKABLE QUrl viewUrl(const QString &file) const
    {
        return QUrl(QStringLiteral("qrc:/tandemix/imports/apps/settings/views/") + file);
    }

    // A fresh reporter over empty settings; reporting is off until the test switches it on.
    Q_INVOKABLE QObject *newReporter()
    {
        // Must come before loadAndStartOnce, or targets left by an earlier test could be loaded.
        // The keyring is not emptied here.
        QSettings().remove(QStringLiteral("StatusReporter"));
        auto *reporter = new Status::StatusReporter(new QtNetworkAdapter, &m_secrets, this);
        reporter->loadAndStartOnce();
        return reporter;
    }

    // A reporter that loads one stored target whose URL is in the keyring; the keyring answers only
    // once the event loop runs, so a page made at once shows the target before its URL.
    Q_INVOKABLE QObject *newReporterWithStoredUrl(const QString &url)
    {
        QSettings settings;
        settings.remove(QStringLiteral("StatusReporter"));
        settings.setValue(QStringLiteral("StatusReporter/targets"),
                          QStringLiteral(R"([{"id":"stored","name":"Stored","preset":3}])"));
        // The key ends in the id from the JSON above, "stored"; change both together or the target
        // will not find its URL.
        m_secrets.entries.insert(QStringLiteral("status_target_url_stored"), url);
        auto *reporter = new Status::StatusReporter(new QtNetworkAdapter, &m_secrets, this);
        reporter->loadAndStartOnce();
        return reporter;
    }

    // How many keyring writes the reporters have started so far.
    Q_INVOKABLE int keyringWrites() const { return int(m_secrets.writtenKeys.size()); }

    // Runs one heartbeat pass as if the given minutes had passed.
    Q_INVOKABLE void tickLater(QObject *reporterObject, int minutes)
    {
        auto *reporter = qobject_cast<Status::StatusReporter *>(reporterObject);
        if (!reporter)
            return;
        // Widening before the multiplication keeps long spans from overflowing int: 40000 minutes
        // is 2,400,000,000 ms. The base is the real time, so two calls with 5 give about 5 minutes
        // ahead, not 10.
        const qint64 later = QDateTime::currentMSecsSinceEpoch() + qint64(minutes) * 60000;
        // The clock stays frozen at this instant after the call, until another one is set.
        reporter->setWallClock([later] { return later; });
        reporter->onTick();
    }

    Q_INVOKABLE QString serverUrl(const QString &path) const { return m_server.url(path); }
    Q_INVOKABLE void setServerStatus(int status) { m_server.status = status; }
    // Counts requests from every client of the shared server, so compare against a count taken
    // earlier in the test.
    Q_INVOKABLE int requestCount() const { return int(m_server.requests.size()); }
    Q_INVOKABLE QString lastRequestTarget() const
    {
        return m_server.requests.isEmpty() ? QString() : QString::fromUtf8(m_server.requests.last().target);
    }

    // An update manager whose service on 127.0.0.1 offers the given version, signed.
    Q_INVOKABLE QObject *newUpdateManager(const QString &offeredVersion)
    {
        // A repeated call returns 1, which is fine; only a negative result is failure, and QML
        // then gets null.
        if (sodium_init() < 0)
            return nullptr;
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        unsigned char sk[crypto_sign_SECRETKEYBYTES];
        // Each call makes a new key pair, so the feed served afterwards matches only the manager
        // returned by the same call.
        crypto_sign_keypair(pk, sk);
        QSettings settings;
        settings.remove(QStringLiteral("Updates"));
        settings.setValue(QStringLiteral("Updates/baseUrl"), m_server.url(QString()));
        const QJsonObject payload{
            {QStringLiteral("kind"), QStringLiteral("app-update")},
            {QStringLiteral("platform"), QStringLiteral("linux")},
            {QStringLiteral("arch"), QSysInfo::currentCpuArchitecture()},
            {QStringLiteral("channel"), QStringLiteral("stable")},
            {QStringLiteral("server_time"), QDateTime::currentSecsSinceEpoch()},
            {QStringLiteral("release"),
             QJsonObject{{QStringLiteral("version"), offeredVersion},
                         {QStringLiteral("download_url"), QStringLiteral("https://tandemix.io/dl/latest")}}},
        };
        // These exact bytes are signed and then sent as a JSON string, not as a nested object,
        // whose re-serialising could change the bytes and break the signature.
        const QByteArray text = QJsonDocument(payload).toJson(QJsonDocument::Compact);
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(text.constData()),
                             size_t(text.size()), sk);
        // Undoes any error code a test set earlier through setServerStatus.
        m_server.status = 200;
        m_server.responseBody = QJsonDocument(QJsonObject{
                {QStringLiteral("payload"), QString::fromUtf8(text)},
                {QStringLiteral("signature"),
                 QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(signature), sizeof signature).toHex())}})
                                        .toJson(QJsonDocument::Compact);
        return new Update::UpdateManager(new QtNetworkAdapter,
                                         QByteArray(reinterpret_cast<const char *>(pk), sizeof pk).toHex(), this);
    }

    Q_INVOKABLE QObject *appearanceSettings() const
    {
        auto *settings = &Appearance::AppearanceSettings::instance();
        // Without this, the QML engine could take ownership of a parentless object returned from
        // an invokable method and garbage-collect the singleton.
        QJSEngine::setObjectOwnership(settings, QJSEngine::CppOwnership);
        return settings;
    }

    Q_INVOKABLE QObject *dashboardSettings() const
    {
        auto *settings = &Dashboard::DashboardSettings::instance();
        QJSEngine::setObjectOwnership(settings, QJSEngine::CppOwnership);
        return settings;
    }

private:
    RecordingHttpServer m_server;
    FakeSecretStore m_secrets;
};

static void registerSettingsFixture()
{
    // The fixture is created when an engine first uses it, and that engine owns it. A second
    // engine gets its own server and keyring but shares the registry and stored settings.
    qmlRegisterSingletonType<SettingsFixture>("SettingsTest", 1, 0, "SettingsFixture",
                                              [](QQmlEngine *, QJSEngine *) -> QObject * { return new SettingsFixture; });
}
// Runs while the application object is being constructed, so the type is known before any test QML
// is loaded.
Q_COREAPP_STARTUP_FUNCTION(registerSettingsFixture)

#include "settingsfixture.moc"
