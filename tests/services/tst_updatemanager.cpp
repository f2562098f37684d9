// The update check against signed feeds served on 127.0.0.1, with key pairs made by the test.
#include "tests/support/recordinghttpserver.h"
#include "services/networkinterface.h"
#include "services/updatefeed.h"
#include "services/updatemanager.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSysInfo>
#include <QtTest>

#include <sodium.h>

using namespace Update;

namespace {

// Receives what the desktop's URL opener is asked to open.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls its handler by slot name with the URL as the only argument, so this
    // has to stay a slot named "open" that takes one QUrl.
    void open(const QUrl &url) { urls.append(url); }
};

// The fixed "current time" of every manager from makeManager(), and the default server_time of a
// feed. Both sides use the same value, so a row can place a feed exactly on or one second past a
// limit without depending on the real clock.
constexpr qint64 Now = 1'750'000'000;

// The two halves are kept in the form their users need: the public key as hex text for the
// UpdateManager constructor, the secret key as raw bytes for crypto_sign_detached.
struct KeyPair
{
    QByteArray publicHex;
    QByteArray secret;
};

// Each call makes a new random pair, so a second call yields a key that the manager under test
// does not hold. The sizes are passed explicitly because key bytes may contain zeros. The 32-byte
// public key becomes 64 hex digits.
KeyPair makeKeyPair()
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    return {QByteArray(reinterpret_cast<const char *>(pk), sizeof pk).toHex(),
            QByteArray(reinterpret_cast<const char *>(sk), sizeof sk)};
}

// Signs the exact bytes of the payload and returns a detached signature as hex: 64 bytes give 128
// digits. Any later change to the payload, even in its spacing, makes the signature wrong.
QByteArray sign(const QByteArray &payload, const KeyPair &keys)
{
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(payload.constData()),
                         size_t(payload.size()), reinterpret_cast<const unsigned char *>(keys.secret.constData()));
    return QByteArray(reinterpret_cast<const char *>(signature), sizeof signature).toHex();
}

// Builds a feed that passes every check for a manager asking for the given channel: the arch is
// that of the running machine and server_time equals the manager's clock. Tests then change single
// fields, so that only the changed field can decide the result.
QJsonObject feedPayload(const QString &channel = QStringLiteral("stable"))
{
    return QJsonObject{
        {QStringLiteral("kind"), QStringLiteral("app-update")},
        {QStringLiteral("platform"), QStringLiteral("linux")},
        {QStringLiteral("arch"), QSysInfo::currentCpuArchitecture()},
        {QStringLiteral("channel"), channel},
        {QStringLiteral("server_time"), Now},
        {QStringLiteral("download_page_url"), QStringLiteral("https://tandemix.io/downloads/linux")},
        {QStringLiteral("release"),
         QJsonObject{{QStringLiteral("version"), QStringLiteral("1.2.0")},
                     {QStringLiteral("download_url"), QStringLiteral("https://tandemix.io/dl/tandemix-1.2.0.AppImage")}}},
    };
}

// Wraps the payload as a JSON string, not as a nested object. Parsing the outer object gives back
// exactly the bytes that were signed, whereas a nested object would have to be serialised again
// and could differ from them.
QByteArray feedBody(const QByteArray &payload, const QByteArray &signature, const QString &padding = QString())
{
    QJsonObject body{{QStringLiteral("payload"), QString::fromUtf8(payload)},
                     {QStringLiteral("signature"), QString::fromLatin1(signature)}};
    // The padding lies beside the payload and outside the signature, so it makes the body larger
    // while the signature still fits.
    if (!padding.isEmpty())
        body.insert(QStringLiteral("padding"), padding);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Global because a Qt message handler is a plain function and cannot carry a pointer to the test
// object. init() empties it before each test or data row.
QStringList warnings;

// While this is installed it takes the place of the default output, and messages other than
// warnings are dropped. Warnings from Qt itself would be collected too, so tests install it just
// before the step they examine.
void captureWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        warnings.append(message);
}

} // namespace

// QtTest runs the private slots as tests and calls a slot ending in _data first to fill the table
// for its namesake. init() and cleanup() surround each data row, not just each function, so every
// row gets its own server and managers.
class TestUpdateManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void feedDecidesTheOutcome_data();
    void feedDecidesTheOutcome();
    void unreachableServiceNamesItsHost();
    void requestCarriesPlatformArchAndChannel();
    void checkNowJoinsARunningCheck();
    void skippedVersionIsOfferedOnlyOnRequest();
    void startupCheckRunsOncePerProcess();
    void failedCheckOffersNothingFoundBefore_data();
    void failedCheckOffersNothingFoundBefore();
    void unsafeServiceSettingsFallBack_data();
    void unsafeServiceSettingsFallBack();

private:
    UpdateManager *makeManager(const QByteArray &key = QByteArray());

    // Made in init() and deleted in cleanup(), so the pointer is usable only while a test runs.
    RecordingHttpServer *m_server = nullptr;
    KeyPair m_keys;
    // Managers made by makeManager(). The list owns them, and cleanup() deletes them even when a
    // failed check has left the test function early.
    QList<UpdateManager *> m_managers;
};

void TestUpdateManager::initTestCase()
{
    // sodium_init() returns 0 the first time, 1 if the library is already initialised and -1 on
    // failure, so both 0 and 1 count as success. It must come before makeKeyPair().
    QVERIFY(sodium_init() >= 0);
    QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
    // The version the feeds are compared with: 1.2.0 is newer, 1.1.4 is equal. The expected status
    // texts contain it too, so they must change together with it.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.4"));
    m_keys = makeKeyPair();
}

void TestUpdateManager::init()
{
    QSettings().clear();
    warnings.clear();
    m_server = new RecordingHttpServer(this);
    QVERIFY(m_server->start());
    m_server->status = 200;
    // This must be set before a test makes its manager, since the service settings are already
    // examined during construction.
    QSettings().setValue(QStringLiteral("Updates/baseUrl"), m_server->url());
}

void TestUpdateManager::cleanup()
{
    // A failing QCOMPARE or QVERIFY returns from the test at once and can skip the reset there, so
    // the default handler is restored here as well.
    qInstallMessageHandler(nullptr);
    // The managers go before the server, so none of them is left with a request to a server that
    // has been deleted.
    qDeleteAll(m_managers);
    m_managers.clear();
    delete m_server;
}

// An empty key stands for the test's own public key, whose secret half signs the good feeds. A
// test that needs a manager with no key given must therefore construct it directly, as
// unsafeServiceSettingsFallBack() does.
UpdateManager *TestUpdateManager::makeManager(const QByteArray &key)
{
    auto *manager = new UpdateManager(new QtNetworkAdapter, key.isEmpty() ? m_keys.publicHex : key);
    manager->setWallClock([] { return Now; });
    m_managers.append(manager);
    return manager;
}

// Each row changes one thing in a good feed and lists all visible effects: state, status text,
// signal and log line. The rows expect outcome 2 for a bad signature, 3 for malformed content and
// 4 for a feed made for another platform, arch or channel.
void TestUpdateManager::feedDecidesTheOutcome_data()
{
    QTest::addColumn<QJsonObject>("payload");
    QTest::addColumn<QString>("signing"); // how the payload is signed or spoilt
    // 0 means that no earlier server time is stored at all; the test then leaves the setting
    // unwritten.
    QTest::addColumn<qint64>("lastServerTime");
    // Held as int, which is why the rows cast the enum values. The type streamed into a row must
    // match the type of its column.
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("log");

    const QString unverified = QStringLiteral("The update information from 127.0.0.1 could not be verified.");
    const QString stale = QStringLiteral("The update information is out of date. Check that the system clock is set correctly.");
    const QString latest = QStringLiteral("Tandemix 1.1.4 is the latest version.");
    const QString outcome = QStringLiteral("UpdateManager: rejected update feed, outcome %1");
    // insert() replaces the value under an existing key, so the rest of the payload stays valid
    // and the feed is signed only after the change.
    auto with = [](const QString &key, const QJsonValue &value) {
        QJsonObject payload = feedPayload();
        payload.insert(key, value);
        return payload;
    };
    auto release = [](const QString &version, const QString &url) {
        return QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("download_url"), url}};
    };

    QTest::newRow("newer") << feedPayload() << "good" << 0LL << int(UpdateManager::UpdateAvailable)
                           << "Tandemix 1.2.0 is available." << "updateAvailable" << "";
    QTest::newRow("equal") << with("release", release("1.1.4", "https://tandemix.io/dl"))
                           << "good" << 0LL << int(UpdateManager::UpToDate) << latest << "checkFinished ok" << "";
    QTest::newRow("no release") << with("release", QJsonValue::Null) << "good" << 0LL
                                << int(UpdateManager::UpToDate) << latest << "checkFinished ok" << "";
    // 1.2.0-beta.1 is above 1.1.4, but prereleases are not switched on here, so the check ends as
    // up to date and not as a failure.
    QTest::newRow("prerelease not wanted") << with("release", release("1.2.0-beta.1", "https://tandemix.io/dl"))
                                           << "good" << 0LL << int(UpdateManager::UpToDate) << latest
                                           << "checkFinished ok" << "";
    QTest::newRow("127 hex digits") << feedPayload() << "short" << 0LL << int(UpdateManager::Failed) << unverified
                                    << "checkFinished failed" << outcome.arg(2);
    // The first 128 digits are still a correct signature. The row fails only because the length
    // must match exactly and the surplus is not cut off.
    QTest::newRow("130 hex digits") << feedPayload() << "long" << 0LL << int(UpdateManager::Failed) << unverified
                                    << "checkFinished failed" << outcome.arg(2);
    QTest::newRow("other key") << feedPayload() << "other key" << 0LL << int(UpdateManager::Failed) << unverified
                               << "checkFinished failed" << outcome.arg(2);
    QTest::newRow("tampered payload") << feedPayload() << "tampered" << 0LL << int(UpdateManager::Failed)
                                      << unverified << "checkFinished failed" << outcome.arg(2);
    // The signature is good here, so the rejection comes from the content: kind is compared with
    // regard to case.
    QTest::newRow("kind case") << with("kind", "App-Update") << "good" << 0LL << int(UpdateManager::Failed)
                               << unverified << "checkFinished failed" << outcome.arg(3);
    QTest::newRow("platform") << with("platform", "windows") << "good" << 0LL << int(UpdateManager::Failed)
                              << unverified << "checkFinished failed" << outcome.arg(4);
    QTest::newRow("arch") << with("arch", "sparc") << "good" << 0LL << int(UpdateManager::Failed) << unverified
                          << "checkFinished failed" << outcome.arg(4);
    // A correctly signed beta feed is still refused when stable was asked for. The signature alone
    // does not make a feed fit the request.
    QTest::newRow("channel") << with("channel", "beta") << "good" << 0LL << int(UpdateManager::Failed)
                             << unverified << "checkFinished failed" << outcome.arg(4);
    // The limit of one day is inclusive in both directions: 86400 seconds off is accepted, 86401
    // is stale. Behind, that means 1749913600 passes and 1749913599 fails.
    QTest::newRow("86400 s behind") << with("server_time", Now - 86400) << "good" << 0LL
                                    << int(UpdateManager::UpdateAvailable) << "Tandemix 1.2.0 is available."
                                    << "updateAvailable" << "";
    QTest::newRow("86400 s ahead") << with("server_time", Now + 86400) << "good" << 0LL
                                   << int(UpdateManager::UpdateAvailable) << "Tandemix 1.2.0 is available."
                                   << "updateAvailable" << "";
    QTest::newRow("86401 s behind") << with("server_time", Now - 86401) << "good" << 0LL
                                    << int(UpdateManager::Failed) << stale << "checkFinished failed"
                                    << QStringLiteral("UpdateManager: rejected stale update feed, server_time %1")
                                               .arg(Now - 86401);
    QTest::newRow("86401 s ahead") << with("server_time", Now + 86401) << "good" << 0LL
                                   << int(UpdateManager::Failed) << stale << "checkFinished failed"
                                   << QStringLiteral("UpdateManager: rejected stale update feed, server_time %1")
                                              .arg(Now + 86401);
    // A feed may repeat the stored server time but not fall below it. With server_time 1750000000,
    // a stored 1750000000 passes and a stored 1750000001 makes the feed stale, although it agrees
    // with the clock.
    QTest::newRow("equal to the stored time") << feedPayload() << "good" << Now
                                              << int(UpdateManager::UpdateAvailable)
                                              << "Tandemix 1.2.0 is available." << "updateAvailable" << "";
    QTest::newRow("below the stored time") << feedPayload() << "good" << Now + 1 << int(UpdateManager::Failed)
                                           << stale << "checkFinished failed"
                                           << QStringLiteral("UpdateManager: rejected stale update feed, server_time %1")
                                                      .arg(Now);
    QTest::newRow("http download") << with("release", release("1.2.0", "http://tandemix.io/dl"))
                                   << "good" << 0LL << int(UpdateManager::Failed) << unverified
                                   << "checkFinished failed" << outcome.arg(3);
    // Null is a valid way to say there is no release, as the row "no release" shows; another value
    // that is not an object makes the feed malformed.
    QTest::newRow("release 5") << with("release", 5) << "good" << 0LL << int(UpdateManager::Failed) << unverified
                               << "checkFinished failed" << outcome.arg(3);
    // The signature and the payload are good; 70 * 1024 = 71680 characters of padding alone cause
    // the rejection.
    QTest::newRow("oversized body") << feedPayload() << "oversized" << 0LL << int(UpdateManager::Failed)
                                    << unverified << "checkFinished failed" << outcome.arg(3);
}

void TestUpdateManager::feedDecidesTheOutcome()
{
    QFETCH(QJsonObject, payload);
    QFETCH(QString, signing);
    QFETCH(qint64, lastServerTime);
    QFETCH(int, state);
    QFETCH(QString, statusText);
    QFETCH(QString, signal);
    QFETCH(QString, log);

    QByteArray payloadText = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    // Signed before the spoiling below, so "tampered" changes the text under a finished signature.
    // It turns 1.2.0 into 9.9.9 in both the version and the download URL.
    QByteArray signature = sign(payloadText, m_keys);
    QString padding;
    // One digit less gives 127, an odd number that cannot be whole bytes; "00" adds one byte and
    // gives 130. A signing value of "good" matches no branch and leaves everything as it is.
    if (signing == QLatin1String("short"))
        signature.chop(1);
    else if (signing == QLatin1String("long"))
        signature += "00";
    else if (signing == QLatin1String("other key"))
        signature = sign(payloadText, makeKeyPair());
    else if (signing == QLatin1String("tampered"))
        payloadText.replace("1.2.0", "9.9.9");
    else if (signing == QLatin1String("oversized"))
        padding = QString(70 * 1024, QLatin1Char('x'));
    m_server->responseBody = feedBody(payloadText, signature, padding);
    if (lastServerTime != 0)
        QSettings().setValue(QStringLiteral("Updates/lastServerTime"), lastServerTime);

    UpdateManager *manager = makeManager();
    // The spies are connected before checkNow(), so no signal can be missed.
    QSignalSpy available(manager, &UpdateManager::updateAvailable);
    QSignalSpy finished(manager, &UpdateManager::checkFinished);
    qInstallMessageHandler(captureWarnings);
    manager->checkNow();
    // The check runs asynchronously: checkNow() returns with the request still open, and the
    // answer is handled in the event loop that QTRY_VERIFY keeps running.
    QCOMPARE(manager->state(), UpdateManager::Checking);
    QTRY_VERIFY(!manager->checking());
    qInstallMessageHandler(nullptr);

    QCOMPARE(int(manager->state()), state);
    QCOMPARE(manager->statusText(), statusText);
    // A check reports through exactly one signal: updateAvailable when there is something to
    // offer, otherwise checkFinished with success and text. The spy on the other signal must stay
    // empty.
    if (signal == QLatin1String("updateAvailable")) {
        QCOMPARE(available.size(), 1);
        QCOMPARE(available.first().first().toBool(), true);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(manager->availableVersion(), QStringLiteral("1.2.0"));
        QVERIFY(manager->hasUpdate());
    } else {
        QCOMPARE(available.size(), 0);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toBool(), signal == QLatin1String("checkFinished ok"));
        QCOMPARE(finished.first().at(1).toString(), statusText);
    }
    // Compares the whole list, so a rejected feed must log exactly one line and an accepted one
    // none.
    QCOMPARE(warnings, log.isEmpty() ? QStringList() : QStringList{log});
    // An accepted feed moves the stored time to its own server_time, even when it offers nothing
    // new. A rejected feed leaves it alone, so it cannot affect which later feeds count as stale.
    // The default of 0 matches rows that stored nothing.
    const bool accepted = state != int(UpdateManager::Failed);
    QCOMPARE(QSettings().value(QStringLiteral("Updates/lastServerTime"), 0).toLongLong(),
             accepted ? payload.value(QStringLiteral("server_time")).toInteger() : lastServerTime);
}

void TestUpdateManager::unreachableServiceNamesItsHost()
{
    // The server does answer, but with an HTTP error. That counts as not reaching the service, and
    // unlike a rejected feed it logs no warning.
    m_server->status = 404;
    UpdateManager *manager = makeManager();
    QSignalSpy finished(manager, &UpdateManager::checkFinished);
    qInstallMessageHandler(captureWarnings);
    manager->checkNow();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(manager->state(), UpdateManager::Failed);
    QCOMPARE(manager->statusText(), QStringLiteral("Could not reach 127.0.0.1 to check for updates."));
    QVERIFY(warnings.isEmpty());
}

void TestUpdateManager::requestCarriesPlatformArchAndChannel()
{
    // With 404 no feed is needed, and the manager ends in Failed, a state that the beta switch
    // below must leave untouched.
    m_server->status = 404;
    UpdateManager *manager = makeManager();
    QCOMPARE(manager->statusText(), QStringLiteral("Not checked yet."));
    manager->checkNow();
    QTRY_VERIFY(!manager->checking());
    QCOMPARE(m_server->requests.size(), 1);
    QCOMPARE(m_server->requests.first().method, QByteArray("GET"));
    QCOMPARE(m_server->requests.first().target,
             "/api/app-update?platform=linux&arch=" + QSysInfo::currentCpuArchitecture().toLatin1() + "&channel=stable");
    QCOMPARE(m_server->requests.first().headers.value("accept"), QByteArray("application/json"));

    // The beta switch only changes the next request.
    QSignalSpy changed(manager, &UpdateManager::includePrereleasesChanged);
    // The second call sets the value it already has and must not emit the signal again, hence one
    // change for two calls.
    manager->setIncludePrereleases(true);
    manager->setIncludePrereleases(true);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(m_server->requests.size(), 1);
    QCOMPARE(manager->state(), UpdateManager::Failed);
    manager->checkNow();
    QTRY_VERIFY(!manager->checking());
    QVERIFY(m_server->requests.last().target.endsWith("&channel=beta"));
}

void TestUpdateManager::checkNowJoinsARunningCheck()
{
    const QByteArray payload = QJsonDocument(feedPayload()).toJson(QJsonDocument::Compact);
    m_server->responseBody = feedBody(payload, sign(payload, m_keys));
    QSettings().setValue(QStringLiteral("Updates/checkOnStartup"), true);
    UpdateManager *manager = makeManager();
    QSignalSpy available(manager, &UpdateManager::updateAvailable);
    // The event loop does not run between these two calls, so the startup check is still open when
    // checkNow() arrives. One request serves both, and the result is reported as asked for by the
    // user: the signal carries true.
    manager->checkOnStartupIfEnabled();
    manager->checkNow();
    QTRY_COMPARE(available.size(), 1);
    QCOMPARE(available.first().first().toBool(), true);
    QCOMPARE(m_server->requests.size(), 1);
}

void TestUpdateManager::skippedVersionIsOfferedOnlyOnRequest()
{
    const QByteArray payload = QJsonDocument(feedPayload()).toJson(QJsonDocument::Compact);
    m_server->responseBody = feedBody(payload, sign(payload, m_keys));
    UpdateManager *first = makeManager();
    first->checkNow();
    QTRY_VERIFY(first->hasUpdate());
    // The skip is kept in the settings, so it also holds for the second manager made below.
    first->skipAvailableVersion();
    QCOMPARE(QSettings().value(QStringLiteral("Updates/skippedVersion")).toString(), QStringLiteral("1.2.0"));

    QSettings().setValue(QStringLiteral("Updates/checkOnStartup"), true);
    QSettings().remove(QStringLiteral("Updates/lastServerTime"));
    UpdateManager *second = makeManager();
    QSignalSpy available(second, &UpdateManager::updateAvailable);
    second->checkOnStartupIfEnabled();
    // The startup check still finds the version and hasUpdate() turns true, but no signal is sent
    // because the version was skipped. An explicit checkNow() ignores the skip.
    QTRY_VERIFY(second->hasUpdate());
    QCOMPARE(available.size(), 0);
    second->checkNow();
    QTRY_COMPARE(available.size(), 1);
    QCOMPARE(available.first().first().toBool(), true);
}

void TestUpdateManager::startupCheckRunsOncePerProcess()
{
    UpdateManager *manager = makeManager();
    QSignalSpy stateChanged(manager, &UpdateManager::stateChanged);
    // The setting is off at this point, yet the call uses up the manager's one startup check.
    // Switching the setting on afterwards and calling again must neither change the state nor send
    // a request.
    manager->checkOnStartupIfEnabled();
    manager->setCheckOnStartup(true);
    QVERIFY(QSettings().value(QStringLiteral("Updates/checkOnStartup")).toBool());
    manager->checkOnStartupIfEnabled();
    QCOMPARE(stateChanged.size(), 0);
    QCOMPARE(manager->state(), UpdateManager::Idle);
    QVERIFY(m_server->requests.isEmpty());
}

void TestUpdateManager::failedCheckOffersNothingFoundBefore_data()
{
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<bool>("forged");
    QTest::newRow("service unreachable") << 503 << false;
    // The forged feed comes with status 200, so it fails at the signature and not at the
    // connection.
    QTest::newRow("feed not verified") << 200 << true;
}

// After a success and then a failure, the earlier version is no longer offered for download.
void TestUpdateManager::failedCheckOffersNothingFoundBefore()
{
    QFETCH(int, httpStatus);
    QFETCH(bool, forged);
    // Payload and setting must both say beta: the manager asks for the beta channel only when
    // prereleases are included, and a feed for a different channel is rejected.
    QJsonObject payload = feedPayload(QStringLiteral("beta"));
    QJsonObject release = payload.value(QStringLiteral("release")).toObject();
    release.insert(QStringLiteral("version"), QStringLiteral("1.3.0-rc.1"));
    payload.insert(QStringLiteral("release"), release);
    QSettings().setValue(QStringLiteral("Updates/includePrereleases"), true);
    const QByteArray text = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    m_server->responseBody = feedBody(text, sign(text, m_keys));
    UpdateManager *manager = makeManager();
    manager->checkNow();
    QTRY_VERIFY(manager->hasUpdate());
    QCOMPARE(manager->availableVersion(), QStringLiteral("1.3.0-rc.1"));
    QVERIFY(manager->availableIsPrerelease());

    // In the 503 case the body is still the good feed from the first check, so the status alone
    // must prevent its use.
    m_server->status = httpStatus;
    if (forged)
        m_server->responseBody = feedBody(text, sign(text, makeKeyPair()));
    qInstallMessageHandler(captureWarnings);
    manager->checkNow();
    QTRY_COMPARE(manager->state(), UpdateManager::Failed);
    qInstallMessageHandler(nullptr);
    QVERIFY(!manager->hasUpdate());
    QCOMPARE(manager->availableVersion(), QString());
    QVERIFY(!manager->availableIsPrerelease());

    // With no version on offer this must do nothing, so no skipped version may appear in the
    // settings.
    manager->skipAvailableVersion();
    QVERIFY(!QSettings().contains(QStringLiteral("Updates/skippedVersion")));
    OpenedUrls opened;
    // Catches https URLs so that no browser opens. The handler is removed before the comparison,
    // which may return early and destroy "opened" while it is still registered.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
    manager->openDownload();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // The download page is opened, not the download_url of the release found by the first check.
    QCOMPARE(opened.urls, QList<QUrl>{QUrl(QStringLiteral("https://tandemix.io/downloads/linux"))});
}

// Plain http is accepted for the local machine but not for another host. In the two key rows the
// host is the same before and after the fallback, so only the warning shows that the key was
// refused.
void TestUpdateManager::unsafeServiceSettingsFallBack_data()
{
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("warned");
    QTest::newRow("https elsewhere") << "https://updates.example.org" << "" << "updates.example.org" << false;
    QTest::newRow("http to loopback") << "http://localhost:8080" << "" << "localhost" << false;
    QTest::newRow("http elsewhere") << "http://updates.example.org" << "" << "tandemix.io" << true;
    QTest::newRow("not a URL") << "::" << "" << "tandemix.io" << true;
    QTest::newRow("short key") << "https://tandemix.io" << "abcd" << "tandemix.io" << true;
    // 64 characters is the right length, so this row tests the digits alone, while "abcd" is hex
    // but too short.
    QTest::newRow("key not hex") << "https://tandemix.io" << QString(64, QLatin1Char('g')) << "tandemix.io" << true;
}

void TestUpdateManager::unsafeServiceSettingsFallBack()
{
    QFETCH(QString, baseUrl);
    QFETCH(QString, key);
    QFETCH(QString, host);
    QFETCH(bool, warned);
    QSettings().setValue(QStringLiteral("Updates/baseUrl"), baseUrl);
    if (!key.isEmpty())
        QSettings().setValue(QStringLiteral("Updates/publicKeyHex"), key);
    qInstallMessageHandler(captureWarnings);
    // Built directly with an empty key so that the key from the settings is considered;
    // makeManager() would put the test key in its place. The handler covers only the constructor,
    // so the warning has to come from there.
    UpdateManager manager(new QtNetworkAdapter, QByteArray());
    qInstallMessageHandler(nullptr);
    QCOMPARE(manager.serviceHost(), host);
    QCOMPARE(!warnings.isEmpty(), warned);
    // Only the form is checked: 64 hex digits, the length of a 32-byte key.
    QVERIFY(isWellFormedPublicKey(QByteArray(64, 'a')));
}

// Runs the tests under a QCoreApplication, which provides the event loop without needing a
// display. The .moc file is included because this source file itself declares classes with
// Q_OBJECT.
QTEST_GUILESS_MAIN(TestUpdateManager)
#include "tst_updatemanager.moc"
