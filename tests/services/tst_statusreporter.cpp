// The status reporter against a recording HTTP server on 127.0.0.1 and an in-memory keyring.
#include "tests/services/heldsecretstore.h"
#include "tests/support/idlemachineclock.h"
#include "tests/support/recordinghttpserver.h"
#include "tests/support/timerwaits.h"
#include "services/networkinterface.h"
#include "services/statusreporter.h"

#include <QCoreApplication>
#include <QNetworkRequest>
#include <QSettings>
#include <QSysInfo>
#include <QtTest>

#include <utility>

using namespace Status;

namespace {

// What a ping body reports about the running program; read by property name like the real one.
class FakeBackend : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loggingEnabled MEMBER loggingEnabled)
    Q_PROPERTY(bool anyComInterfaceIsBusy MEMBER busy)
    Q_PROPERTY(QVariantMap fileLogStats MEMBER stats)

public:
    // The reporter gets this object through setStateSource() as its state source. The property
    // names above, not the field names, have to match what it asks for: the field busy, for
    // example, is reached as anyComInterfaceIsBusy.
    bool loggingEnabled = false;
    bool busy = false;
    // Left empty, the statistics give "log 0 B" in the body of a plain text ping.
    QVariantMap stats;
};

// The real network access, noting each request as its path and body when it is handed over.
class NotingNetwork final : public NetworkInterface
{
public:
    // An entry is the path, a blank and the body, for example "/b Tandemix started". It is written
    // before the request leaves, so a test can check it right after a call, without waiting for
    // the server.
    QStringList sent;

    QNetworkReply *get(const QNetworkRequest &request) override
    {
        // The request is noted before it is forwarded. It has no body, so the entry ends with the
        // separating blank.
        note(request, {});
        return m_network.get(request);
    }
    QNetworkReply *post(const QNetworkRequest &request, const QByteArray &body) override
    {
        note(request, body);
        return m_network.post(request, body);
    }
    QNetworkReply *put(const QNetworkRequest &request, const QByteArray &body) override
    {
        note(request, body);
        return m_network.put(request, body);
    }
    QNetworkReply *deleteResource(const QNetworkRequest &request) override
    {
        note(request, {});
        return m_network.deleteResource(request);
    }

private:
    void note(const QNetworkRequest &request, const QByteArray &body)
    {
        // Host and query are left out, which keeps the expected texts free of the server's
        // changing address.
        sent.append(request.url().path() + QLatin1Char(' ') + QString::fromUtf8(body));
    }

    QtNetworkAdapter m_network;
};

// One statusEvent signal as received. The source is missing because makeReporter() checks it on
// arrival, and the severity is an int so that it can be compared with QCOMPARE as a plain number.
struct Event
{
    QString message;
    int severity;
    QString detail;
};

// This sits at file scope because a Qt message handler is a plain function pointer and cannot
// capture the test object.
QStringList capturedLog;
// Qt Test's own handler, which the capture replaces for one test function.
QtMessageHandler testLogHandler = nullptr;

void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // The message is not passed on to Qt Test's handler, so it does not appear in the test output
    // while the capture is installed.
    capturedLog.append(message);
}

} // namespace

// A test first stores its targets and keyring entries, then makes a reporter and calls
// loadAndStartOnce(). For a stored target that starts two keyring reads, one for the URL and one
// for the header values, and both stay open until the test releases them. Scheduling is driven by
// hand: a test moves m_now forward and calls onTick(). What is sent can be seen at once in
// m_network and, after a wait, in m_server, because HTTP needs the event loop.
class TestStatusReporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startedPingsWaitForEveryKeyringRead();
    void failureRetryAndRecovery();
    void httpErrorsNeverShowTheUrl();
    void redirectsStayOnTheTargetsHost_data();
    void redirectsStayOnTheTargetsHost();
    void testPingsUseTheTargetsMethod_data();
    void testPingsUseTheTargetsMethod();
    void testPingWithoutUrlSendsNothing();
    void switchingOffAndOnSendsNothingAtOnce();
    void shutdownPostsEvenToGetTargetsAndWaitsAtMostThreeSeconds();
    void headerValuesLiveInTheKeyringOnly();
    void headerValuesInStoredSettingsMoveToTheKeyring();
    void failedHeaderWriteIsReported();
    void refusedReadIsReported_data();
    void refusedReadIsReported();
    void urlSetWhileItsReadIsPendingIsKept();
    void emptyFieldSentWhileTheReadIsPendingKeepsTheStoredUrl();
    void testPingWaitsForTheStoredHeaderValues();
    void reportingStartsWhenTheKeyringNeverAnswers();
    void lateKeyringAnswerStillSendsTheStartedPingOnce_data();
    void lateKeyringAnswerStillSendsTheStartedPingOnce();
    void targetEditing();

private:
    // Call this after storeTargets() and before loadAndStartOnce(). The result belongs to
    // m_reporters, so a test must not delete it.
    StatusReporter *makeReporter();
    void storeTargets(const QString &json, bool enabled = true);

    // Made anew in init(), so request counts start at zero for each test function and each data
    // row.
    RecordingHttpServer *m_server = nullptr;
    HeldSecretStore *m_store = nullptr;
    // The network access of the reporter made last.
    NotingNetwork *m_network = nullptr;
    FakeBackend m_backend;
    QList<Event> m_events;
    // Milliseconds as the reporter's wall clock sees them. init() does not reset the value, and
    // the tests only add to it, so the clock runs forward across the whole run and a test must
    // reason in differences.
    qint64 m_now = 1'700'000'000'000;
    QList<StatusReporter *> m_reporters;
};

void TestStatusReporter::initTestCase()
{
    // A default-constructed QSettings needs the organisation and application names to find its
    // storage. The application name and version also appear in the ping body that one test
    // compares in full.
    QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.4"));
}

void TestStatusReporter::init()
{
    // Targets stored by an earlier test or an earlier run would otherwise be loaded by the next
    // reporter and change its reads and pings.
    QSettings().clear();
    m_server = new RecordingHttpServer(this);
    QVERIFY(m_server->start());
    m_store = new HeldSecretStore;
    m_events.clear();
    capturedLog.clear();
}

void TestStatusReporter::cleanup()
{
    // The reporters go first because they were given pointers to the store and may still have
    // requests open to the server.
    qDeleteAll(m_reporters);
    m_reporters.clear();
    delete m_store;
    delete m_server;
    // cleanup() also runs after a failed test, so this is the place that restores the handler. The
    // exchange leaves a null pointer behind, and later cleanups then skip this step.
    if (testLogHandler)
        qInstallMessageHandler(std::exchange(testLogHandler, nullptr));
}

StatusReporter *TestStatusReporter::makeReporter()
{
    m_network = new NotingNetwork;
    auto *reporter = new StatusReporter(m_network, m_store);
    reporter->setStateSource(&m_backend);
    // The lambda reads the member at each call, so a test that changes m_now moves the reporter's
    // time without telling it.
    reporter->setWallClock([this] { return m_now; });
    // Connected before loadAndStartOnce() can be called, as the event "Status reporting started"
    // may be raised during that call.
    connect(reporter, &StatusReporter::statusEvent, this,
            [this](const QString &source, const QString &message, Enums::NotificationSeverity severity,
                   const QString &detail) {
                QCOMPARE(source, QStringLiteral("Status"));
                m_events.append({message, int(severity), detail});
            });
    m_reporters.append(reporter);
    return reporter;
}

// Writes the settings that loadAndStartOnce() reads, so it has to run before it. Passing false for
// enabled keeps reporting off, which spares a test the started ping and its event.
void TestStatusReporter::storeTargets(const QString &json, bool enabled)
{
    QSettings settings;
    settings.setValue(QStringLiteral("StatusReporter/enabled"), enabled);
    settings.setValue(QStringLiteral("StatusReporter/targets"), json);
}

void TestStatusReporter::startedPingsWaitForEveryKeyringRead()
{
    // The default template contains line feeds, which are not allowed raw inside a JSON string.
    // They are turned into the two characters \n before the text goes into the stored list. The
    // second target gives its method in lower case.
    storeTargets(QStringLiteral(R"([{"id":"hc","name":"Healthchecks.io","preset":0,"bodyTemplate":"%1"},)"
                                R"({"id":"web","name":"Web","preset":3,"method":"get","bodyTemplate":"x"}])")
                         .arg(QString(Status::defaultBodyTemplate(0)).replace(QLatin1Char('\n'), QLatin1String("\\n"))));
    // The trailing slash is deliberate: the started ping must reach /ping/abc/start, not
    // /ping/abc//start.
    m_store->entries.insert(QStringLiteral("status_target_url_hc"), m_server->url(QStringLiteral("/ping/abc/")));
    m_store->entries.insert(QStringLiteral("status_target_url_web"), m_server->url(QStringLiteral("/get")));
    StatusReporter *reporter = makeReporter();
    reporter->loadAndStartOnce();
    // Two targets with two reads each give four. Until they are answered no URL is known, so no
    // target counts as active.
    QCOMPARE(m_store->heldReads.size(), 4);
    QCOMPARE(reporter->activeTargetCount(), 0);

    // Three of the four answers are not enough: neither the event nor the timer may come before
    // the last one.
    for (int i = 0; i < 3; ++i) {
        m_store->releaseNextRead();
        QVERIFY(m_events.isEmpty());
        QVERIFY(!reporter->isTicking());
    }
    m_store->releaseNextRead();
    QCOMPARE(m_events.size(), 1);
    QCOMPARE(m_events.first().message, QStringLiteral("Status reporting started"));
    QCOMPARE(m_events.first().severity, int(Enums::NotificationSeverity::Info));
    QCOMPARE(reporter->activeTargetCount(), 2);
    QVERIFY(reporter->isTicking());

    QTRY_COMPARE(m_server->requests.size(), 2);
    // The two pings travel independently, so their order of arrival is not fixed and they are
    // looked up by path.
    QHash<QByteArray, RecordingHttpServer::Request> byPath;
    for (const auto &request : m_server->requests)
        byPath.insert(request.target, request);
    const auto started = byPath.value("/ping/abc/start");
    QCOMPARE(started.method, QByteArray("POST"));
    QCOMPARE(started.headers.value("content-type"), QByteArray("text/plain; charset=utf-8"));
    // The zeros and "no" come from a fresh start and the untouched FakeBackend: no uptime, no
    // recording, idle com and an empty log. The last line is the message of the started event.
    QCOMPARE(QString::fromUtf8(started.body),
             QStringLiteral("started | %1 | Tandemix 1.1.4\nuptime 0m | recording no | com idle | log 0 B\n"
                            "Tandemix started")
                     .arg(QSysInfo::machineHostName()));
    QCOMPARE(byPath.value("/get").method, QByteArray("GET"));
    // The second target has the body template "x", but a GET request carries no body.
    QVERIFY(byPath.value("/get").body.isEmpty());
    // The server records a request before its reply has been handled by the reporter, so the
    // summary needs a wait of its own.
    QTRY_VERIFY(reporter->summaryText().contains(QStringLiteral("204 OK")));
    QVERIFY(reporter->summaryText().startsWith(QStringLiteral("2 target(s), every 15 min — last ")));
}

void TestStatusReporter::failureRetryAndRecovery()
{
    storeTargets(QStringLiteral(R"([{"id":"a","name":"Rig A","preset":3,"bodyTemplate":"{{message}}"}])"));
    m_store->entries.insert(QStringLiteral("status_target_url_a"), m_server->url(QStringLiteral("/hook")));
    // Set before the reporter starts, so the started ping itself is the first failure.
    m_server->status = 500;
    StatusReporter *reporter = makeReporter();
    reporter->loadAndStartOnce();
    m_store->releaseNextRead();
    m_store->releaseNextRead();
    // The first event is the start of reporting and the second is the failed ping, which is why
    // the checks read index 1.
    QTRY_COMPARE(m_events.size(), 2);
    QCOMPARE(m_events.at(1).message, QStringLiteral("Ping failed: Rig A"));
    QCOMPARE(m_events.at(1).severity, int(Enums::NotificationSeverity::Warning));
    QVERIFY(reporter->anyFailing());

    // Not yet due: nothing is sent.
    m_now += 29000;
    // The first failure schedules a retry after 30 s. At 29 s nothing may go out, and the further
    // 1000 ms make the retry due.
    reporter->onTick();
    QCOMPARE(m_server->requests.size(), 1);
    m_now += 1000;
    reporter->onTick();
    QTRY_COMPARE(m_server->requests.size(), 2);
    QCOMPARE(m_server->requests.at(1).body, QByteArray("heartbeat (retry)"));
    // The clock may move on only when the retry's reply has been dealt with. The model shows this
    // by the value under role 267 turning false.
    QTRY_COMPARE(reporter->targetsModel()->data(reporter->targetsModel()->index(0, 0), 267).toBool(), false);

    // The second failure waits a whole interval and raises no second event.
    m_now += 30000;
    // Thirty seconds after the second failure there is no further quick retry. A target that stays
    // down is pinged at its normal interval again.
    reporter->onTick();
    QCOMPARE(m_server->requests.size(), 2);
    // The default interval of preset 3 is 15 minutes. With the 30 s above, 15 min 30 s have passed
    // since the retry, so the ping is due.
    m_now += 15 * 60000;
    m_server->status = 204;
    reporter->onTick();
    // Three events in all prove that the second failure raised none: index 2 is already the
    // recovery. The body is the plain "heartbeat", without the retry mark.
    QTRY_COMPARE(m_events.size(), 3);
    QCOMPARE(m_server->requests.at(2).body, QByteArray("heartbeat"));
    QCOMPARE(m_events.at(2).message, QStringLiteral("Ping recovered: Rig A"));
    QCOMPARE(m_events.at(2).severity, int(Enums::NotificationSeverity::Success));
    QVERIFY(!reporter->anyFailing());
}

void TestStatusReporter::httpErrorsNeverShowTheUrl()
{
    // Installed before the reporter exists, so everything it logs from its creation on is
    // captured.
    testLogHandler = qInstallMessageHandler(captureMessages);
    const QString token = QStringLiteral("TOKEN9f8e7d6c5b4a");
    m_server->status = 404;
    storeTargets(QStringLiteral("[]"));
    StatusReporter *reporter = makeReporter();
    reporter->loadAndStartOnce();
    const QString id = reporter->addTarget(3);
    // arg() replaces both occurrences of %1, so the token stands in the path and in the query, and
    // hiding just one of them would fail the test.
    reporter->setTargetUrl(id, m_server->url(QStringLiteral("/hooks/%1?key=%1").arg(token)));
    QSignalSpy tested(reporter, &StatusReporter::testCompleted);
    reporter->sendTest(id);
    QTRY_COMPARE(tested.size(), 1);
    QCOMPARE(tested.first().at(2).toString(), QStringLiteral("HTTP 404"));

    QAbstractItemModel *model = reporter->targetsModel();
    const QModelIndex row = model->index(0, 0);
    // The roles are taken from the model itself, so a role added later is checked for the token
    // too.
    for (int role : model->roleNames().keys())
        QVERIFY2(!model->data(row, role).toString().contains(token), model->roleNames().value(role).constData());
    for (const Event &event : std::as_const(m_events)) {
        QVERIFY(!event.message.contains(token));
        QVERIFY(!event.detail.contains(token));
    }
    QCOMPARE(m_events.last().message, QStringLiteral("Test ping failed: Generic JSON"));
    // The detail does name the target in some form before the dash. The loop above has made sure
    // that this form does not contain the token.
    QVERIFY(m_events.last().detail.endsWith(QStringLiteral(" — HTTP 404")));
    QVERIFY(!reporter->summaryText().contains(token));
    for (const QString &line : std::as_const(capturedLog))
        QVERIFY2(!line.contains(token), qPrintable(line));
    // The stored target list is the last place checked; the URL's place is the keyring.
    QVERIFY(!QSettings().value(QStringLiteral("StatusReporter/targets")).toString().contains(token));
}

void TestStatusReporter::redirectsStayOnTheTargetsHost_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("elsewhere");
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("finalMethod");
    // The last column stays empty for redirects to another host, since no second request arrives
    // whose method could be compared.
    QTest::newRow("302 to another host") << 302 << true << "POST" << false << "Redirected to another host" << QByteArray();
    QTest::newRow("307 to another host") << 307 << true << "POST" << false << "Redirected to another host" << QByteArray();
    QTest::newRow("GET, 301 to another host") << 301 << true << "GET" << false << "Redirected to another host" << QByteArray();
    // After a 302 or 303 the follow-up is a GET without the body. The server answers it with 204,
    // yet the ping did not deliver its content, so it counts as a failure.
    QTest::newRow("302 on the same host turns POST into GET")
            << 302 << false << "POST" << false << "Redirect changed the request to GET" << QByteArray("GET");
    QTest::newRow("303 on the same host turns PUT into GET")
            << 303 << false << "PUT" << false << "Redirect changed the request to GET" << QByteArray("GET");
    // A 307 requires the method and body to be repeated, so the follow-up is the same POST and its
    // 204 is a real success.
    QTest::newRow("307 on the same host keeps POST") << 307 << false << "POST" << true << "204 OK" << QByteArray("POST");
    QTest::newRow("GET, 302 on the same host") << 302 << false << "GET" << true << "204 OK" << QByteArray("GET");
}

// The target's URL and header values belong to its own host: a redirect elsewhere is never followed,
// and a redirect that changed the request is no success.
void TestStatusReporter::redirectsStayOnTheTargetsHost()
{
    QFETCH(int, status);
    QFETCH(bool, elsewhere);
    QFETCH(QString, method);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QByteArray, finalMethod);

    RecordingHttpServer other;
    // The second server listens on another loopback address, so it differs from the first by host
    // and not merely by port.
    QVERIFY(other.start(QHostAddress(QStringLiteral("127.0.0.2"))));
    m_server->redirectStatus = status;
    m_server->redirects.insert("/hook/K3Y", elsewhere ? other.url(QStringLiteral("/final")) : m_server->url(QStringLiteral("/final")));

    storeTargets(QStringLiteral(R"([{"id":"a","name":"A","preset":3,"bodyTemplate":"{{event}}"}])"));
    m_store->entries.insert(QStringLiteral("status_target_url_a"), m_server->url(QStringLiteral("/hook/K3Y")));
    StatusReporter *reporter = makeReporter();
    reporter->loadAndStartOnce();
    // Method and headers are set while the keyring reads are still held, so the started ping, sent
    // after the second release, already uses them.
    reporter->setTargetMethod(QStringLiteral("a"), method);
    reporter->setTargetHeader(QStringLiteral("a"), QStringLiteral("Authorization"), QStringLiteral("Bearer s3cret"));
    reporter->setTargetHeader(QStringLiteral("a"), QStringLiteral("X-Api-Key"), QStringLiteral("k3y"));
    m_store->releaseNextRead();
    m_store->releaseNextRead();

    // The started ping follows the same rules as every other ping.
    QTRY_VERIFY(reporter->summaryText().contains(QStringLiteral(" — last ")));
    // The summary shows a last ping from here on, so the reporter has judged the started ping, and
    // a redirect that is not accepted marks the target as failing.
    QCOMPARE(reporter->anyFailing(), !ok);
    QVERIFY2(reporter->summaryText().endsWith(text), qPrintable(reporter->summaryText()));
    if (!ok)
        QVERIFY2(m_events.last().detail.endsWith(QStringLiteral(" — ") + text), qPrintable(m_events.last().detail));

    QSignalSpy tested(reporter, &StatusReporter::testCompleted);
    reporter->sendTest(QStringLiteral("a"));
    QTRY_COMPARE(tested.size(), 1);
    // The signal carries the target's id, the success flag and the result text. The test ping must
    // end with the same verdict as the started ping before it.
    QCOMPARE(tested.first(), (QVariantList{QStringLiteral("a"), ok, text}));
    reporter->shutdown();

    // The started ping, the test ping and the ping sent by shutdown() make at least three
    // requests. Redirects followed on the same host add more.
    QVERIFY(m_server->requests.size() >= 3);
    QCOMPARE(m_server->requests.first().headers.value("authorization"), QByteArray("Bearer s3cret"));
    if (elsewhere) {
        // Every reply has finished: a followed redirect would have reached the other host by now.
        QCOMPARE(other.requests.size(), 0);
        return;
    }
    // Index 0 is the started ping at /hook/K3Y. Its reply was complete before the test ping was
    // sent, so index 1 can only be its redirected follow-up.
    const auto &followed = m_server->requests.at(1);
    QCOMPARE(followed.target, QByteArray("/final"));
    QCOMPARE(followed.method, finalMethod);
}

void TestStatusReporter::testPingsUseTheTargetsMethod_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("POST") << "POST" << QByteArray("POST");
    QTest::newRow("GET") << "GET" << QByteArray("GET");
    QTest::newRow("put") << "put" << QByteArray("PUT");
    // Methods other than GET, PUT and POST are replaced by POST, while case does not matter, as
    // the row before shows.
    QTest::newRow("anything else") << "PATCH" << QByteArray("POST");
}

void TestStatusReporter::testPingsUseTheTargetsMethod()
{
    QFETCH(QString, method);
    QFETCH(QByteArray, sent);
    // Reporting is switched off and a test ping must go out all the same, as the user asks for it
    // directly.
    storeTargets(QStringLiteral("[]"), false);
    StatusReporter *reporter = makeReporter();
    reporter->loadAndStartOnce();
    const QString id = reporter->addTarget(1);
    reporter->setTargetMethod(id, method);
    // The blanks around the URL must be trimmed, otherwise the request would not reach the server.
    reporter->setTargetUrl(id, QStringLiteral("  %1  ").arg(m_server->url(QStringLiteral("/t"))));
    QSignalSpy tested(reporter, &StatusReporter::testCompleted);
    reporter->sendTest(id);
    QTRY_COMPARE(tested.size(), 1);
    QCOMPARE(tested.first(), (QVariantList{id, true, QStringLiteral("204 OK")}));
    QCOMPARE(m_server->requests.first().method, sent);
    QCOMPARE(m_events.last().message, QStringLiteral("Test ping succeeded: Slack"));
    QCOMPARE(m_events.last().severity, int(Enums::NotificationSeverity::Success));
}

void TestStatusReporter::testPingWithoutUrlSendsNothing()
{
    storeTargets(QStringLiteral("[]"), false);
    StatusReporter *reporter = makeReporter();
    reporter->loadAndStartOnce();
    const QString id = reporter->addTarget(0);
    QSignalSpy tested(reporter, &StatusReporter::testCompleted);
    // Without a URL the test ends at once with a failure, so the waiting caller still gets its
    // signal. The unknown id in the next call gives no signal, which keeps the count at 1.
    reporter->sendTest(id);
    reporter->sendTest(QStringLiteral("no-such-id"));
    QCOMPARE(tested.size(), 1);
    QCOMPARE(tested.first(), (QVariantList{id, false, QStringLiteral("No URL set")}));
    QVERIFY(m_events.isEmpty());
}

void TestStatusReporter::switchingOffAndOnSendsNothingAtOnce()
{
    storeTargets(QStringLiteral(R"([{"id":"a","name":"A","preset":3}])"));
    m_store->entries.insert(QStringLiteral("status_target_url_a"), m_server->url());
    StatusReporter *reporter = makeReporter();
    reporter->loadAndStartOnce();
    m_store->releaseNextRead();
    m_store->releaseNextRead();
    // The started ping has to be out before reporting is switched, as the checks below count from
    // this one request.
    QTRY_COMPARE(m_server->requests.size(), 1);
    reporter->setEnabled(false);
    QVERIFY(!reporter->isTicking());
    reporter->setEnabled(true);
    QVERIFY(reporter->isTicking());
    // The last two events are the stop and the start, in that order. They are counted from the end
    // because the start at load time raised an event too.
    QCOMPARE(m_events.at(m_events.size() - 2).message, QStringLiteral("Status reporting stopped"));
    QCOMPARE(m_events.last().message, QStringLiteral("Status reporting started"));
    // The last ping went out at the current m_now, so the next is due after 900000 ms. At 899999
    // ms nothing may go out, which shows that switching off and on does not bring the schedule
    // forward.
    m_now += 15 * 60000 - 1;
    reporter->onTick();
    // A ping is handed to the network at once, or not at all.
    QCOMPARE(m_network->sent.size(), 1);
    QCOMPARE(m_server->requests.size(), 1);
    // setEnabled() also stores the new state, so it survives a restart.
    QVERIFY(QSettings().value(QStringLiteral("StatusReporter/enabled")).toBool());
}

void TestStatusReporter::shutdownPostsEvenToGetTargetsAndWaitsAtMostThreeSeconds()
{
    storeTargets(QStringLiteral(R"([{"id":"a","name":"A","preset":3,"method":"GET","bodyTemplate":"{{event}}|{{message}}"}])"));
    m_store->entries.insert(QStringLiteral("status_target_url_a"), m_server->url(QStringLiteral("/bye")));
    StatusReporter *reporter = makeReporter();
    reporter->loadAndStartOnce();
    m_store->releaseNextRead();
    m_store->releaseNextRead();
    QTRY_COMPARE(m_server->requests.size(), 1);

    // An endpoint that answers is waited for until it has answered.
    reporter->shutdown();
    // This is compared without a wait: shutdown() blocks until the reply is in, because no event
    // loop would run afterwards to finish the request.
    QCOMPARE(m_server->requests.size(), 2);
    // The target is set to GET, which could not carry the body, so the last ping is posted
    // regardless.
    QCOMPARE(m_server->requests.last().method, QByteArray("POST"));
    QCOMPARE(m_server->requests.last().body, QByteArray("shutting down|exited cleanly"));
    QVERIFY(!reporter->isTicking());

    // One that never answers is given 3 s.
    RecordingHttpServer silent;
    silent.silent = true;
    QVERIFY(silent.start());
    reporter->setTargetUrl(QStringLiteral("a"), silent.url(QStringLiteral("/bye")));
    // Counted as an idle machine would: a busy one stretches the work around the wait, not the wait.
    MachineLoad::IdleMachineClock givenUp;
    // This second call on the same reporter must send again, now to the new URL, and give up by
    // itself.
    reporter->shutdown();
    // The limit of 10000 lies well above the 3 s timeout, so it catches a wait without an end
    // rather than measuring the timeout exactly.
    QVERIFY2(!givenUp.hasCounted(10000), qPrintable(QString::number(givenUp.elapsedMs())));
    QCOMPARE(silent.requests.size(), 1);
}

void TestStatusReporter::headerValuesLiveInTheKeyringOnly()
{
    storeTargets(QStringLiteral("[]"));
    StatusReporter *reporter = makeReporter();
    reporter->loadAndStartOnce();
    const QString id = reporter->addTarget(3);
    reporter->setTargetUrl(id, m_server->url());
    reporter->setTargetHeader(id, QStringLiteral("X-Token"), QStringLiteral("s3cret-value"));
    // A header without a name is ignored. The exact text expected below would show it if it had
    // been stored.
    reporter->setTargetHeader(id, QString(), QStringLiteral("ignored"));
    // Keyring writes finish later, hence the wait. All header values of a target share one entry
    // as a JSON object, while the URL has an entry of its own.
    QTRY_COMPARE(m_store->entries.value(QStringLiteral("status_target_headers_") + id),
                 QStringLiteral(R"({"X-Token":"s3cret-value"})"));
    QCOMPARE(m_store->entries.value(QStringLiteral("status_target_url_") + id), m_server->url());

    const QString stored = QSettings().value(QStringLiteral("StatusReporter/targets")).toString();
    // The settings keep the header's name with an empty value, so the list of headers can be shown
    // before the keyring has answered.
    QVERIFY(stored.contains(QStringLiteral(R"("headers":{"X-Token":""})")));
    QVERIFY(!stored.contains(QStringLiteral("s3cret")));
    QVERIFY(!stored.contains(m_server->url()));
    const QModelIndex row = reporter->targetsModel()->index(0, 0);
    // The model gives the names without the values as well, so a view bound to it does not receive
    // the secret.
    QCOMPARE(reporter->targetsModel()->data(row, 262).toMap(),
             (QVariantMap{{QStringLiteral("X-Token"), QString()}}));

    QSignalSpy tested(reporter, &StatusReporter::testCompleted);
    reporter->sendTest(id);
    QTRY_COMPARE(tested.size(), 1);
    // The stored and displayed forms are empty, but the request must carry the real value. The
    // recording server is asked for the name in lower case.
    QCOMPARE(m_server->requests.first().headers.value("x-token"), QByteArray("s3cret-value"));

    // This was the last header, so the keyring entry is deleted instead of being left as an empty
    // object.
    reporter->removeTargetHeader(id, QStringLiteral("X-Token"));
    QVERIFY(m_store->removedKeys.contains(QStringLiteral("status_target_headers_") + id));
    reporter->removeTarget(id);
    QVERIFY(m_store->removedKeys.contains(QStringLiteral("status_target_url_") + id));
    QCOMPARE(reporter->targetCount(), 0);
}

void TestStatusReporter::headerValuesInStoredSettingsMoveToTheKeyring()
{
    // X-Old carries its value in the settings, while X-Kept has the empty value of a header
    // already moved. The keyring below holds both, with another value for X-Old.
    storeTargets(QStringLiteral(R"([{"id":"a","name":"A","preset":3,"headers":{"X-Old":"from-settings","X-Kept":""}}])"));
    m_store->entries.insert(QStringLiteral("status_target_headers_a"), QStringLiteral(R"({"X-Kept":"k","X-Old":"older"})"));
    StatusReporter *reporter = makeReporter();
    reporter->loadAndStartOnce();
    // Checked before any read is released: the value must leave the settings during loading and
    // not wait for the keyring.
    QVERIFY(!QSettings().value(QStringLiteral("StatusReporter/targets")).toString().contains(QStringLiteral("from-settings")));
    m_store->releaseNextRead();
    m_store->releaseNextRead();
    // The two sources are merged by name. The non-empty value from the settings replaces "older",
    // and the empty X-Kept does not wipe the "k" in the keyring.
    QTRY_COMPARE(m_store->entries.value(QStringLiteral("status_target_headers_a")),
                 QStringLiteral(R"({"X-Kept":"k","X-Old":"from-settings"})"));
}

void TestStatusReporter::failedHeaderWriteIsReported()
{
    storeTargets(QStringLiteral("[]"), false);
    StatusReporter *reporter = makeReporter();
    reporter->loadAndStartOnce();
    const QString id = reporter->addTarget(3);
    // The failure is registered under the entry's key, so it has to wait until addTarget() has
    // returned the id.
    m_store->failures.insert(QStringLiteral("status_target_headers_") + id, QStringLiteral("The keyring is locked"));
    reporter->setTargetHeader(id, QStringLiteral("Authorization"), QStringLiteral("Bearer abc"));
    // Reporting is off in this test, so no started event comes first and the failed write is the
    // single event. The store's error text is passed on as the detail.
    QTRY_COMPARE(m_events.size(), 1);
    QCOMPARE(m_events.first().message, QStringLiteral("Could not save the ping headers securely"));
    QCOMPARE(m_events.first().severity, int(Enums::NotificationSeverity::Error));
    QCOMPARE(m_events.first().detail, QStringLiteral("The keyring is locked"));
}

void TestStatusReporter::refusedReadIsReported_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");

    // The name contains "%1" and the expected message keeps it. If the name were inserted first
    // and a later arg() call ran over the result, the placeholder inside it would be replaced.
    QTest::addRow("URL") << QStringLiteral("status_target_url_a")
                         << QStringLiteral("Could not read the stored URL for \"Hook %1\"")
                         << QStringLiteral("The keyring is locked. Re-enter the URL in Settings → Notifications.");
    QTest::addRow("headers") << QStringLiteral("status_target_headers_a")
                             << QStringLiteral("Could not read the stored headers for \"Hook %1\"")
                             << QStringLiteral("The keyring is locked. Re-enter the header values in Settings → Notifications.");
}

void TestStatusReporter::refusedReadIsReported()
{
    QFETCH(QString, key);
    QFETCH(QString, message);
    QFETCH(QString, detail);

    storeTargets(QStringLiteral(R"([{"id":"a","name":"Hook %1","preset":3}])"), false);
    m_store->failures.insert(key, QStringLiteral("The keyring is locked"));
    StatusReporter *reporter = makeReporter();
    reporter->loadAndStartOnce();
    m_store->releaseNextRead();
    m_store->releaseNextRead();
    // One event is expected for two reads: the other key has no entry at all, and a missing entry
    // is not reported as an error.
    QCOMPARE(m_events.size(), 1);
    QCOMPARE(m_events.first().message, message);
    QCOMPARE(m_events.first().severity, int(Enums::NotificationSeverity::Error));
    QCOMPARE(m_events.first().detail, detail);
}

void TestStatusReporter::urlSetWhileItsReadIsPendingIsKept()
{
    storeTargets(QStringLiteral(R"([{"id":"a","name":"A","preset":3}])"), false);
    m_store->entries.insert(QStringLiteral("status_target_url_a"), QStringLiteral("https://old.example.com/x"));
    m_store->entries.insert(QStringLiteral("status_target_headers_a"), QStringLiteral(R"({"X-A":"old"})"));
    StatusReporter *reporter = makeReporter();
    reporter->loadAndStartOnce();
    // Both values are changed while the old ones are still on their way from the keyring. The
    // answers released below must not overwrite what the user has just entered.
    reporter->setTargetUrl(QStringLiteral("a"), QStringLiteral("https://new.example.com/y"));
    reporter->setTargetHeader(QStringLiteral("a"), QStringLiteral("X-A"), QStringLiteral("new"));
    m_store->releaseNextRead();
    m_store->releaseNextRead();
    QCOMPARE(reporter->targetUrl(QStringLiteral("a")), QStringLiteral("https://new.example.com/y"));
    // The keyring has to end up with the new values too, otherwise the old ones would return at
    // the next start.
    QTRY_COMPARE(m_store->entries.value(QStringLiteral("status_target_headers_a")), QStringLiteral(R"({"X-A":"new"})"));
    QCOMPARE(m_store->entries.value(QStringLiteral("status_target_url_a")), QStringLiteral("https://new.example.com/y"));
}

// An editor made before the keyring answered shows no URL and sends that empty text when its field
// loses focus: the stored URL must survive it.
void TestStatusReporter::emptyFieldSentWhileTheReadIsPendingKeepsTheStoredUrl()
{
    storeTargets(QStringLiteral(R"([{"id":"a","name":"A","preset":3}])"), false);
    m_store->entries.insert(QStringLiteral("status_target_url_a"), QStringLiteral("https://stored.example.com/x"));
    StatusReporter *reporter = makeReporter();
    reporter->loadAndStartOnce();
    reporter->setTargetUrl(QStringLiteral("a"), QStringLiteral("  "));
    m_store->releaseNextRead();
    m_store->releaseNextRead();
    QCOMPARE(reporter->targetUrl(QStringLiteral("a")), QStringLiteral("https://stored.example.com/x"));
    QCOMPARE(reporter->activeTargetCount(), 1);
    // Looking at the reporter alone would not be enough: a removal or a write in the keyring would
    // lose the URL at the next start.
    QVERIFY(m_store->removedKeys.isEmpty());
    QVERIFY(m_store->writtenKeys.isEmpty());

    // The same URL again, as a focus-out sends it, writes nothing either.
    reporter->setTargetUrl(QStringLiteral("a"), QStringLiteral("https://stored.example.com/x "));
    // The trailing blank is trimmed before the comparison, so the text equals the known URL and
    // the keyring is left alone.
    QVERIFY(m_store->writtenKeys.isEmpty());
}

void TestStatusReporter::testPingWaitsForTheStoredHeaderValues()
{
    storeTargets(QStringLiteral(R"([{"id":"a","name":"A","preset":3,"method":"get","headers":{"Authorization":""}}])"),
                 false);
    m_store->entries.insert(QStringLiteral("status_target_url_a"), m_server->url(QStringLiteral("/hook")));
    m_store->entries.insert(QStringLiteral("status_target_headers_a"), QStringLiteral(R"({"Authorization":"Bearer k"})"));
    StatusReporter *reporter = makeReporter();
    QSignalSpy tested(reporter, &StatusReporter::testCompleted);
    reporter->loadAndStartOnce();
    m_store->releaseNextRead(); // the URL
    QCOMPARE(reporter->targetUrl(QStringLiteral("a")), m_server->url(QStringLiteral("/hook")));

    // Asked for while the header values are still being read, the test waits for them.
    reporter->sendTest(QStringLiteral("a"));
    // The URL is already known here, so a ping could be sent, but it would lack its Authorization
    // value. Sending is noted synchronously, so an empty list proves that the test is being held
    // back.
    QVERIFY(m_network->sent.isEmpty());
    QVERIFY(tested.isEmpty());
    m_store->releaseNextRead();
    QTRY_COMPARE(tested.size(), 1);
    QCOMPARE(m_server->requests.size(), 1);
    // The waiting test ping is sent once, and with the value that came from the second read.
    QCOMPARE(m_server->requests.first().headers.value("authorization"), QByteArray("Bearer k"));
}

void TestStatusReporter::reportingStartsWhenTheKeyringNeverAnswers()
{
    storeTargets(QStringLiteral(R"([{"id":"a","name":"A","preset":3}])"));
    m_store->entries.insert(QStringLiteral("status_target_url_a"), m_server->url());
    StatusReporter *reporter = makeReporter();
    reporter->loadAndStartOnce();
    // Starts reporting while both reads are still held, without the test having to wait for the
    // patience to run out.
    reporter->startWithoutPendingReads();
    QCOMPARE(m_events.size(), 1);
    QCOMPARE(m_events.first().message, QStringLiteral("Status reporting started"));
    // No URL is known yet, so there is nothing to schedule and the timer stays off, although the
    // started event has been raised.
    QVERIFY(!reporter->isTicking());

    // A late answer still fills in the URL and the schedule.
    m_store->releaseNextRead();
    // One answer, the URL, is enough to make the target active and start the timer. The header
    // read is still open at this point.
    QCOMPARE(reporter->activeTargetCount(), 1);
    QVERIFY(reporter->isTicking());
    m_now += 15 * 60000;
    reporter->onTick();
    QTRY_COMPARE(m_server->requests.size(), 1);
}

void TestStatusReporter::lateKeyringAnswerStillSendsTheStartedPingOnce_data()
{
    QTest::addColumn<bool>("urlFirst");
    QTest::addColumn<bool>("reportingOn");
    QTest::addColumn<bool>("targetOn");
    QTest::addColumn<int>("startedPings");
    QTest::addRow("URL, then headers") << true << true << true << 1;
    QTest::addRow("headers, then URL") << false << true << true << 1;
    // With reporting or the target switched off, a late answer must load the target's data without
    // sending anything.
    QTest::addRow("reporting off") << true << false << true << 0;
    QTest::addRow("target off") << true << true << false << 0;
}

// The keyring may answer after reporting has run out of patience, e.g. while a busy machine loads
// the main window: the target then gets its started ping once its reads are in, and only once.
void TestStatusReporter::lateKeyringAnswerStillSendsTheStartedPingOnce()
{
    QFETCH(bool, urlFirst);
    QFETCH(bool, reportingOn);
    QFETCH(bool, targetOn);
    QFETCH(int, startedPings);
    // Target a takes its enabled flag from the row. Target b has none and is therefore enabled by
    // default.
    storeTargets(QStringLiteral(R"([{"id":"a","name":"A","preset":3,"enabled":%1,"bodyTemplate":"{{message}}"},)"
                                R"({"id":"b","name":"B","preset":3,"bodyTemplate":"{{message}}"}])")
                         .arg(targetOn ? "true" : "false"),
                 reportingOn);
    m_store->entries.insert(QStringLiteral("status_target_url_a"), m_server->url(QStringLiteral("/a")));
    m_store->entries.insert(QStringLiteral("status_target_url_b"), m_server->url(QStringLiteral("/b")));
    StatusReporter *reporter = makeReporter();
    // The patience is set very short, so the test reaches the state after it quickly. It has to be
    // set before loading starts the reads.
    reporter->setKeyringReadPatience(1);
    // Besides keeping the output quiet, this makes the test fail if the warning does not appear,
    // so it also proves that the patience has run out.
    QTest::ignoreMessage(QtWarningMsg, "StatusReporter: the keyring has not answered every read; reporting starts without them");
    reporter->loadAndStartOnce();
    // Made after loadAndStartOnce(), so signals raised during loading are not counted and the wait
    // below sees the later start.
    QSignalSpy reportingStarted(reporter, &StatusReporter::targetsChanged);
    // Target b answers in time, a only after the patience has run out.
    QVERIFY(m_store->releaseRead(QStringLiteral("status_target_url_b")));
    QVERIFY(m_store->releaseRead(QStringLiteral("status_target_headers_b")));
    QTRY_VERIFY(!reportingStarted.isEmpty());
    // Target b had both answers in time, so its started ping goes out with the start of reporting,
    // provided reporting is on.
    const QStringList startedB = reportingOn ? QStringList{QStringLiteral("/b Tandemix started")} : QStringList{};
    QCOMPARE(m_network->sent, startedB);

    const QString url = QStringLiteral("status_target_url_a");
    const QString headers = QStringLiteral("status_target_headers_a");
    QVERIFY(m_store->releaseRead(urlFirst ? url : headers));
    QCOMPARE(m_network->sent, startedB); // not before every read of the target is in
    QVERIFY(m_store->releaseRead(urlFirst ? headers : url));
    // The count depends on the URL and the target's own switch, not on reporting as a whole: in
    // the row "reporting off" it is still 2.
    QCOMPARE(reporter->activeTargetCount(), targetOn ? 2 : 1);
    QStringList expected = startedB;
    if (startedPings == 1)
        expected.append(QStringLiteral("/a Tandemix started"));
    QCOMPARE(m_network->sent, expected);

    // Nothing is due again before an interval has passed.
    QVERIFY(TimerWaits::letPeriodsPass(0, 2));
    // m_now has not moved since the pings were sent, so a tick must add nothing, neither a second
    // started ping nor a heartbeat.
    reporter->onTick();
    QCOMPARE(m_network->sent, expected);
    if (startedPings == 1) {
        // The pings to /a and /b may arrive in either order, so the whole list is searched for the
        // one to /a.
        QTRY_VERIFY(std::any_of(m_server->requests.cbegin(), m_server->requests.cend(),
                                [](const RecordingHttpServer::Request &request) { return request.target == "/a"; }));
    }
}

void TestStatusReporter::targetEditing()
{
    storeTargets(QStringLiteral("[]"));
    StatusReporter *reporter = makeReporter();
    reporter->loadAndStartOnce();
    QCOMPARE(reporter->summaryText(), QStringLiteral("No targets configured"));
    QAbstractItemModel *model = reporter->targetsModel();
    // Presets outside the range, here -3 and 99, become preset 0 when a target is added. Reading a
    // stored target differs: there an unknown number becomes 4.
    const QString fallback = reporter->addTarget(-3);
    reporter->addTarget(99);
    QCOMPARE(model->data(model->index(1, 0), 258).toString(), QStringLiteral("Healthchecks.io"));
    QCOMPARE(model->data(model->index(1, 0), 260).toInt(), 0);

    // Healthchecks.io -> Slack with default interval and body: both follow; the method returns to POST.
    reporter->setTargetMethod(fallback, QStringLiteral("GET"));
    // The interval and body still equal the defaults of preset 0, so they count as untouched and
    // are replaced by those of preset 1.
    reporter->setTargetPreset(fallback, 1);
    QCOMPARE(model->data(model->index(0, 0), 264).toInt(), 1440);
    QCOMPARE(model->data(model->index(0, 0), 263).toString(), Status::defaultBodyTemplate(1));
    QCOMPARE(model->data(model->index(0, 0), 261).toString(), QStringLiteral("POST"));
    // An edited body and interval survive.
    reporter->setTargetBodyTemplate(fallback, QStringLiteral("mine"));
    reporter->setTargetIntervalMinutes(fallback, 60);
    // Switching back to preset 0 would bring 15 minutes and its own template, but both values were
    // edited and must stay. The name was not edited, so it follows the preset.
    reporter->setTargetPreset(fallback, 0);
    QCOMPARE(model->data(model->index(0, 0), 263).toString(), QStringLiteral("mine"));
    QCOMPARE(model->data(model->index(0, 0), 264).toInt(), 60);
    QCOMPARE(model->data(model->index(0, 0), 258).toString(), QStringLiteral("Healthchecks.io"));

    // The lower limit is one minute. The larger value below shows that 100000 minutes are accepted
    // unchanged.
    reporter->setTargetIntervalMinutes(fallback, 0);
    QCOMPARE(model->data(model->index(0, 0), 264).toInt(), 1);
    reporter->setTargetIntervalMinutes(fallback, 100000);
    QCOMPARE(model->data(model->index(0, 0), 264).toInt(), 100000);

    // Blanks store an empty URL and delete the keyring entry.
    reporter->setTargetUrl(fallback, QStringLiteral("https://hc-ping.com/abc"));
    // Reporting needs no restart for this: the target becomes active as soon as it has a URL, and
    // inactive again when the URL is cleared.
    QCOMPARE(reporter->activeTargetCount(), 1);
    reporter->setTargetUrl(fallback, QStringLiteral("   "));
    QCOMPARE(reporter->activeTargetCount(), 0);
    QVERIFY(m_store->removedKeys.contains(QStringLiteral("status_target_url_") + fallback));
}

// Runs the tests with a QCoreApplication, which provides the event loop for HTTP and timers
// without needing a display.
QTEST_GUILESS_MAIN(TestStatusReporter)
#include "tst_statusreporter.moc"
