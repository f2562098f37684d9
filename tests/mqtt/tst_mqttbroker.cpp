/*
 * Drives the MQTT plugin end to end against a real mosquitto process on the loopback address,
 * covering batching, retained values, retries, logins, TLS and discovery. Most tests use the
 * plugin directly: they set a signal list, connect, publish through the broker, and compare what
 * the recorder stored from the plugin's reports. Two tests put the communication manager in
 * between and watch its signals instead. Results arrive asynchronously, so the tests poll with the
 * QTRY macros, and an expected warning is announced before the step that causes it.
 */
#include "tests/mqtt/mosquittobroker.h"
#include "tests/support/pluginfolder.h"
#include "tests/support/pluginrecorder.h"
#include "tests/support/testsignals.h"
#include "tests/support/threadcount.h"
#include "tests/support/timerwaits.h"

#include "tests/support/fakesecretstore.h"

#include "com/commanager.h"
#include "com/comsecrets.h"
#include "core/complugininterface.h"
#include "core/metatypes.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// The instance that init() creates; calls made directly on the plugin must use this same name.
const QString Instance = QStringLiteral("Plant");

// Runs openssl inside the given folder, so relative file names in the arguments are read and
// written there. It blocks for up to 60 seconds; a missing program, a timeout and a non-zero exit
// code all come back as false.
bool runOpenssl(const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

} // namespace

// The built commqtt.so, driven as the host drives it, against a private mosquitto broker.
class MqttBrokerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerSharedMetaTypes();
        // An empty string means the plugin was loaded; otherwise the text gives the reason, which
        // QVERIFY2 prints.
        const QString failure = loadProgramPlugin(m_loader, QStringLiteral("commqtt.so"), QStringLiteral("MqttCom"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void init()
    {
        // cleanup() deleted the previous root object, and QPluginLoader::instance() builds a new
        // one in that case, so each test starts with its own plugin while the library stays
        // loaded.
        m_plugin.reset(qobject_cast<ComPluginInterface *>(m_loader.instance()));
        QVERIFY(m_plugin);
        // The recorder is attached before the instance is created, so reports made during creation
        // are caught too.
        m_recorded.record(m_plugin.get());
        QVERIFY(m_plugin->createInstance(Instance));
    }

    // QtTest calls this after a failed test as well, so a test that returned early does not hand
    // its plugin to the next one.
    void cleanup() { m_plugin.reset(); }

    void describesItself()
    {
        QCOMPARE(m_plugin->pluginType(), QStringLiteral("MQTT"));
        QCOMPARE(m_plugin->getSignalDiscoveryMode(), Enums::SignalDiscoveryMode::AutoDiscover);
        QCOMPARE(m_plugin->getConfigFields().size(), 10);
        QCOMPARE(m_plugin->getConfigFields().at(6).type, QStringLiteral("password"));
        QCOMPARE(m_plugin->noDataTimeoutMs(Instance), 0);
        // Hours of no-data time do not wrap round.
        m_plugin->connect(Instance, {{"noDataWarningS", 3000000}});
        // 3000000 s are 3000000000 ms, more than an int holds (2147483647), so the result must
        // stop at INT_MAX. The value is read without waiting, so connect() has to take the timeout
        // over before it returns.
        QCOMPARE(m_plugin->noDataTimeoutMs(Instance), INT_MAX);
        // The setting may also arrive as text: "30" counts as 30 s and gives 30000 ms. A negative
        // number gives 0, the same as before any configuration.
        m_plugin->connect(Instance, {{"noDataWarningS", "30"}});
        QCOMPARE(m_plugin->noDataTimeoutMs(Instance), 30000);
        m_plugin->connect(Instance, {{"noDataWarningS", -5}});
        QCOMPARE(m_plugin->noDataTimeoutMs(Instance), 0);
    }

    void noSignalsIsRefused()
    {
        // No signal list was set, and that alone must cause the refusal: the exact comparison of
        // the error list would fail if an attempt on port 1 added an error of its own.
        m_plugin->connect(Instance, {{"brokerUrl", "127.0.0.1"}, {"port", 1}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::ConnectError);
        QCOMPARE(m_recorded.errors, QStringList{"No signals configured — discover and add signals before connecting"});
    }

    void batchesLiveAndRetainedValues()
    {
        MosquittoBroker broker;
        QVERIFY(broker.start());
        // Published before the plugin connects and waited for until acknowledged, so the broker
        // already holds the value when the subscription arrives and delivers it as retained.
        QVERIFY(broker.publish({{"plant/b", "5"}}, true));
        // The position in this list is the index used in the batches: a is 0, b is 1 and the
        // wildcard signal w is 2.
        m_plugin->setSignalList(Instance, {TestSignals::mqttSignal("a", "plant/a"), TestSignals::mqttSignal("b", "plant/b"),
                                           TestSignals::mqttSignal("w", "plant/#")});
        m_plugin->connect(Instance, {{"brokerUrl", "127.0.0.1"}, {"port", broker.port()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::Connected);
        // Subscribed, it waits; the retained value is the first data.
        QCOMPARE(m_recorded.states, QStringList({"Connecting", "WaitingForData", "Connected"}));
        QCOMPARE(m_recorded.diagnostics.first().message, QStringLiteral("Signal 'w': topic 'plant/#' contains a wildcard; a signal needs "
                                                       "one exact topic; the signal will not update"));

        // The retained value is shown, not recorded.
        QTRY_COMPARE(m_recorded.batches.size(), 1);
        // A retained value reaches latestValues only, here 5.0 at index 1, and creates no sample.
        // Signal a has received nothing yet and is therefore NaN.
        QVERIFY(m_recorded.batches[0].samples.isEmpty());
        QCOMPARE(m_recorded.batches[0].latestValues.at(1), 5.0);
        QVERIFY(std::isnan(m_recorded.batches[0].latestValues.at(0)));

        // Two topics in one burst: one sample; the signal without a live value yet is NaN.
        QVERIFY(broker.publish({{"plant/a", "1"}, {"plant/a", "2"}}));
        // Three batches in total: the retained one, one with a = 1 that had to go out when a = 2
        // arrived for the same signal, and one with a = 2. In the sample b stays NaN although
        // latestValues still holds its retained 5.0.
        QTRY_COMPARE(m_recorded.batches.size(), 3);
        QCOMPARE(m_recorded.batches[1].samples.size(), 1);
        QCOMPARE(m_recorded.batches[1].samples[0].values.at(0), 1.0);
        QVERIFY(std::isnan(m_recorded.batches[1].samples[0].values.at(1)));
        // One signal twice: the first value is not overwritten but sent at once.
        QCOMPARE(m_recorded.batches[2].samples[0].values.at(0), 2.0);
        QCOMPARE(m_recorded.batches[2].latestValues.at(1), 5.0);

        QVERIFY(broker.publish({{"plant/a", "3"}, {"plant/b", "4"}}));
        // value() returns a default where an entry is missing, so polling is harmless while the
        // last batch is still an older one. Different signals do not push each other out, so 3 and
        // 4 share one sample.
        QTRY_COMPARE(m_recorded.batches.last().samples.value(0).values.value(1), 4.0);
        QCOMPARE(m_recorded.batches.last().samples[0].values.at(0), 3.0);

        // A list set while connected leaves the running routes alone until the next connect.
        m_plugin->setSignalList(Instance, {TestSignals::mqttSignal("b", "plant/b"), TestSignals::mqttSignal("a", "plant/a")});
        // Counted before publishing, so that the wait below ends only on a batch that arrived
        // after the list was swapped.
        const qsizetype before = m_recorded.batches.size();
        QVERIFY(broker.publish({{"plant/a", "7"}}));
        QTRY_VERIFY(m_recorded.batches.size() > before);
        // Index 0 is still plant/a. Had the swapped list taken effect, 7.0 would stand at index 1.
        QCOMPARE(m_recorded.batches.last().samples[0].values.at(0), 7.0);

        m_plugin->disconnect(Instance);
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::DisConnected);
    }

    void waitsForDataWhenAsked()
    {
        MosquittoBroker broker;
        QVERIFY(broker.start());
        // The third argument is the JSON path, so the payload {"v": 2.5} yields 2.5 for this
        // signal.
        m_plugin->setSignalList(Instance, {TestSignals::mqttSignal("a", "plant/a", QStringLiteral("v"))});
        m_plugin->connect(Instance, {{"brokerUrl", "127.0.0.1"}, {"port", broker.port()}, {"noDataWarningS", 10}});
        // With nothing retained on the topic, the link stays in WaitingForData after subscribing
        // until the first message arrives.
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        QCOMPARE(m_plugin->noDataTimeoutMs(Instance), 10000);
        QVERIFY(broker.publish({{"plant/a", "{\"v\": 2.5}"}}));
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::Connected);
        QCOMPARE(m_recorded.batches.last().samples[0].values, QList<double>{2.5});

        // A hundred unreadable payloads: one warning now, the rest folded into one summary.
        QList<std::pair<QString, QByteArray>> bad;
        // The running number shows which payload a warning quotes: the immediate one quotes number
        // 0, while the summary quotes the last, number 99, and counts the 99 that followed the
        // first.
        for (int i = 0; i < 100; ++i)
            bad.append({"plant/a", "not json " + QByteArray::number(i)});
        QVERIFY(broker.publish(bad));
        // The summary follows later than the first warning, so the wait allows 20 s instead of the
        // 5 s QTRY default.
        QTRY_COMPARE_WITH_TIMEOUT(m_recorded.diagnostics.size(), 2, 20000);
        QCOMPARE(m_recorded.diagnostics[0].message,
                 QStringLiteral("Payload on topic 'plant/a' is not a JSON object or array (illegal value): not json 0"));
        QCOMPARE(m_recorded.diagnostics[1].message,
                 QStringLiteral("Payload on topic 'plant/a' is not a JSON object or array (illegal value): not json "
                                "99 (and 99 more)"));

        // Very large payloads are judged like any other.
        QVERIFY(broker.publish({{"plant/a", QByteArray(16 * 1024 * 1024, '\x7f')}}));
        // The member v stands behind 16 MiB of padding, so 3.0 appears only if the whole payload
        // was received and parsed. It also shows that the unreadable payload before it did not
        // stop the link.
        QVERIFY(broker.publish({{"plant/a", "{\"pad\":\"" + QByteArray(16 * 1024 * 1024, 'x') + "\",\"v\":3}"}}));
        QTRY_COMPARE_WITH_TIMEOUT(m_recorded.batches.last().samples[0].values.value(0), 3.0, 20000);
        m_plugin->disconnect(Instance);
    }

    void unreachableBrokerIsAConnectError()
    {
        // freePort() closes its probe socket on return, so nothing listens on this port and the
        // connection is refused at once.
        const quint16 port = MosquittoBroker::freePort();
        m_plugin->setSignalList(Instance, {TestSignals::mqttSignal("a", "plant/a")});
        // The expected warning has to be announced before connect(). QtTest also fails the test if
        // an announced message never comes, so this line checks that the warning is given.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("MqttCom::onErrorOccurred"));
        m_plugin->connect(Instance, {{"brokerUrl", "127.0.0.1"}, {"port", port}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::ConnectError);
        QCOMPARE(m_recorded.errors,
                 QStringList{QStringLiteral("Could not reach the broker at 127.0.0.1:%1 (Connection refused)").arg(port)});
        // A reconnect is only ever scheduled right after reporting Reconnecting. Stopping a discovery
        // that does not run does nothing but wait for the manager's thread: a lost link it still had
        // queued has been handled, and its reports have crossed to this thread and run within the
        // next turns of its event loop.
        m_plugin->stopDiscovery(Instance);
        QVERIFY(TimerWaits::letPeriodsPass(0, 2));
        QCOMPARE(m_recorded.states.last(), QStringLiteral("ConnectError"));
        QVERIFY(!m_recorded.states.contains(QStringLiteral("Reconnecting")));
    }

    void lostBrokerIsRetried()
    {
        // The broker object outlives its process: start() after stop() uses the same port and
        // folder, so the plugin's configuration still fits after the restart.
        auto broker = std::make_unique<MosquittoBroker>();
        QVERIFY(broker->start());
        m_plugin->setSignalList(Instance, {TestSignals::mqttSignal("a", "plant/a")});
        m_plugin->connect(Instance, {{"brokerUrl", "127.0.0.1"}, {"port", broker->port()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        // The pattern accepts 800 to 1199 ms for the first attempt, leaving room for a delay that
        // varies around one second.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("reconnecting in (8|9|10|11)\\d\\d ms \\(attempt 1 \\)"));
        broker->stop();
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::Reconnecting);
        // Losing an established link leads to Reconnecting without an error, whereas a first
        // connect that fails ends in ConnectError.
        QVERIFY(m_recorded.errors.isEmpty());
        // Back on the same port: the next attempt finds it.
        QVERIFY(broker->start());
        QTRY_COMPARE_WITH_TIMEOUT(m_plugin->state(Instance), Enums::ComState::WaitingForData, 30000);
        // Published only once the plugin is waiting for data again. The message is not retained,
        // so one sent before the subscription was renewed would never arrive.
        QVERIFY(broker->publish({{"plant/a", "9"}}));
        QTRY_VERIFY(!m_recorded.batches.isEmpty());
        QCOMPARE(m_recorded.batches.last().samples[0].values, QList<double>{9});
        QCOMPARE(m_plugin->state(Instance), Enums::ComState::Connected);
        m_plugin->disconnect(Instance);
    }

    void wrongPasswordIsNotRetried()
    {
        MosquittoBroker broker;
        QProcess passwd;
        // The password file must exist before the broker starts. -c creates it and -b takes the
        // password from the command line, so the tool does not prompt.
        passwd.start(QStringLiteral("mosquitto_passwd"), {"-c", "-b", broker.path("passwords"), "operator", "right"});
        QVERIFY(passwd.waitForFinished(30000) && passwd.exitCode() == 0);
        // On seeing a password_file line, start() turns anonymous access off; otherwise the broker
        // would let clients in without a login.
        QVERIFY(broker.start({QStringLiteral("password_file %1").arg(broker.path("passwords"))}));
        m_plugin->setSignalList(Instance, {TestSignals::mqttSignal("a", "plant/a")});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("MqttCom::onErrorOccurred"));
        m_plugin->connect(Instance, {{"brokerUrl", "127.0.0.1"},
                                     {"port", broker.port()},
                                     {"username", "operator"},
                                     {"password", "wrong"}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::ConnectError);
        QCOMPARE(m_recorded.errors, QStringList{QStringLiteral("Not authorised to connect to the broker at 127.0.0.1:%1")
                                           .arg(broker.port())});

        // Cleared so that the empty check below speaks for the second attempt alone. That attempt
        // starts straight from ConnectError, with no disconnect in between.
        m_recorded.errors.clear();
        m_plugin->connect(Instance, {{"brokerUrl", "127.0.0.1"},
                                     {"port", broker.port()},
                                     {"username", "operator"},
                                     {"password", "right"}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        QVERIFY(m_recorded.errors.isEmpty());
        m_plugin->disconnect(Instance);
    }

    void tlsVerifiesTheBroker()
    {
        MosquittoBroker broker;
        // Takes the broker's temporary folder from the path of a file in it; the file "x" itself
        // need not exist.
        const QString folder = QFileInfo(broker.path("x")).absolutePath();
        QFile extension(broker.path("san.ext"));
        QVERIFY(extension.open(QIODevice::WriteOnly));
        // The plugin connects to an IP address, so the certificate has to name that address as a
        // subject alternative name of type IP.
        extension.write("subjectAltName=IP:127.0.0.1\n");
        extension.close();
        // Three steps that build on each other: a self-signed CA, then a server key with a signing
        // request, then the server certificate signed with the CA's key. Each step reads files the
        // earlier ones wrote to the folder.
        QVERIFY(runOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                            "-days", "2", "-subj", "/CN=Tandemix Test CA"},
                           folder));
        QVERIFY(runOpenssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                            "-subj", "/CN=127.0.0.1"},
                           folder));
        QVERIFY(runOpenssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                            "-out", "server.pem", "-days", "2", "-extfile", "san.ext"},
                           folder));
        // The broker runs in a different working directory from the openssl calls, so it gets full
        // paths.
        QVERIFY(broker.start({QStringLiteral("cafile %1").arg(broker.path("ca.pem")),
                              QStringLiteral("certfile %1").arg(broker.path("server.pem")),
                              QStringLiteral("keyfile %1").arg(broker.path("server.key"))}));
        m_plugin->setSignalList(Instance, {TestSignals::mqttSignal("a", "plant/a")});
        QVariantMap config{{"brokerUrl", "127.0.0.1"}, {"port", broker.port()}, {"tls", "On"}};

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("MqttCom::onErrorOccurred"));
        // No caFile is set yet, so the test CA is unknown to the client and the broker's
        // certificate cannot be verified.
        m_plugin->connect(Instance, config);
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::ConnectError);
        QCOMPARE(m_recorded.errors, QStringList{QStringLiteral("Could not verify the certificate of the broker at 127.0.0.1:%1 "
                                                      "(certificate verify failed). If the broker uses a private or "
                                                      "self-made certificate, choose its CA certificate file")
                                           .arg(broker.port())});

        m_recorded.errors.clear();
        // This file exists and can be read but holds no certificate; the error text covers both
        // that case and an unreadable file.
        QFile notPem(broker.path("not.pem"));
        QVERIFY(notPem.open(QIODevice::WriteOnly));
        notPem.write("hello");
        notPem.close();
        config["caFile"] = broker.path("not.pem");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("MqttCom::onErrorOccurred"));
        m_plugin->connect(Instance, config);
        // Waits for the error rather than the state: the state is still ConnectError from the
        // attempt before, so a check on it could pass before this attempt has done anything.
        QTRY_COMPARE(m_recorded.errors.size(), 1);
        QCOMPARE(m_recorded.errors[0], QStringLiteral("The CA certificate file '%1' could not be read, or holds no PEM "
                                             "certificate").arg(broker.path("not.pem")));

        config["caFile"] = broker.path("ca.pem");
        m_plugin->connect(Instance, config);
        QTRY_COMPARE_WITH_TIMEOUT(m_plugin->state(Instance), Enums::ComState::WaitingForData, 15000);
        m_plugin->disconnect(Instance);

        // TLS on the usual plain port: a hint first.
        m_recorded.diagnostics.clear();
        // Only the hint is awaited, so it does not matter whether anything listens on 1883. The
        // diagnostics were cleared above so that first() is the hint of this connect.
        config["port"] = 1883;
        m_plugin->connect(Instance, config);
        QTRY_VERIFY(!m_recorded.diagnostics.isEmpty());
        QCOMPARE(m_recorded.diagnostics.first().message,
                 QStringLiteral("TLS is on but the port is 1883. TLS brokers usually listen on 8883"));
        m_plugin->disconnect(Instance);
    }

    void tlsAgainstAPlainBrokerSaysSo()
    {
        MosquittoBroker broker;
        QVERIFY(broker.start());
        m_plugin->setSignalList(Instance, {TestSignals::mqttSignal("a", "plant/a")});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("MqttCom::onErrorOccurred"));
        m_plugin->connect(Instance, {{"brokerUrl", "127.0.0.1"}, {"port", broker.port()}, {"tls", "On"}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::ConnectError);
        QCOMPARE(m_recorded.errors.size(), 1);
        // The text in the brackets is left out of the comparison; only the part before it is
        // fixed. The full message is printed if the check fails.
        QVERIFY2(m_recorded.errors[0].startsWith(QStringLiteral("The broker at 127.0.0.1:%1 did not answer TLS (").arg(broker.port())),
                 qPrintable(m_recorded.errors[0]));
    }

    void outOfRangePortIsRefused_data()
    {
        // The column is a QVariant so that numbers and text can pass through the same test, as
        // they can in a configuration.
        QTest::addColumn<QVariant>("port");
        QTest::addColumn<QString>("error");
        QTest::addRow("past 65535") << QVariant(70000) << "Port 70000 is out of range: use a port from 1 to 65535";
        QTest::addRow("zero") << QVariant(0) << "Port 0 is out of range: use a port from 1 to 65535";
        // Text that is no number converts to 0, which is why the message names port 0 and not the
        // text.
        QTest::addRow("not a number") << QVariant("abc") << "Port 0 is out of range: use a port from 1 to 65535";
    }

    void outOfRangePortIsRefused()
    {
        // Never wrapped round to another port (70000 would be 4464): refused before any connect.
        QFETCH(QVariant, port);
        QFETCH(QString, error);
        m_plugin->setSignalList(Instance, {TestSignals::mqttSignal("a", "plant/a")});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("MqttCom::onErrorOccurred"));
        m_plugin->connect(Instance, {{"brokerUrl", "127.0.0.1"}, {"port", port}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::ConnectError);
        QCOMPARE(m_recorded.errors, QStringList{error});
        // The refusal comes before the plugin reports that it is connecting, so that state must
        // never appear in the record.
        QVERIFY(!m_recorded.states.contains(QStringLiteral("Connecting")));
    }

    void brokerRestartSaysAgainOnlyAfterData()
    {
        auto broker = std::make_unique<MosquittoBroker>();
        QVERIFY(broker->start());
        PluginFolder folder;
        QVERIFY(folder.addProgramPlugin(QStringLiteral("commqtt.so")));
        auto manager = std::make_unique<Com::ComManager>(folder.root());
        // The plugin's name may appear only some time after the manager is created, and connecting
        // needs it, hence the polling.
        QTRY_VERIFY(manager->comInterfaceNames().contains(QStringLiteral("MQTT")));
        QSignalSpy batches(manager.get(), &Com::ComManager::batchReceived);
        // Each notice with the number of batches that had arrived when it was shown.
        QList<std::pair<QString, qsizetype>> notices;
        connect(manager.get(), &Com::ComManager::linkNotification, this,
                [&](const QString &, const QString &message) { notices.append({message, batches.size()}); });
        manager->setSignalList("Line", {TestSignals::mqttSignal("a", "plant/a")});
        manager->connectInterface({{"brokerUrl", "127.0.0.1"}, {"port", broker->port()}}, "Line",
                                  QStringLiteral("MQTT"));
        QTRY_COMPARE(manager->comState("Line"), Enums::ComState::WaitingForData);
        QVERIFY(broker->publish({{"plant/a", "1"}}));
        // One value has to arrive before the outage, so that there is a data flow that can be
        // interrupted and later resumed.
        QTRY_COMPARE(manager->comState("Line"), Enums::ComState::Connected);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("reconnecting in"));
        broker->stop();
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 15000);
        QCOMPARE(notices[0].first, QStringLiteral("Lost connection, reconnecting"));
        QVERIFY(broker->start());
        // Back, but nothing has arrived yet: waiting, and no word of receiving again.
        QTRY_COMPARE_WITH_TIMEOUT(manager->comState("Line"), Enums::ComState::WaitingForData, 30000);
        // The link is back but the count is still one: reaching WaitingForData must not trigger
        // the second notice.
        QCOMPARE(notices.size(), 1);
        const qsizetype before = batches.size();
        QVERIFY(broker->publish({{"plant/a", "2"}}));
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 2, 15000);
        QCOMPARE(notices[1].first, QStringLiteral("Receiving data again"));
        // The notice stored how many batches had arrived when it was shown. With one batch before
        // the outage, that number must be at least 2, which proves that data came first.
        QVERIFY(notices[1].second > before);
        // Locals are destroyed in reverse order, so notices and batches would go before the
        // manager. Resetting it here means that a notice sent during shutdown still finds both.
        manager.reset();
    }

    void discoveryOffersLeaves()
    {
        MosquittoBroker broker;
        QVERIFY(broker.start());
        // Discovery needs no signal list. It logs in under the configured client id with
        // "-discovery" appended, which the broker's log confirms.
        m_plugin->startDiscovery(Instance, {{"brokerUrl", "127.0.0.1"}, {"port", broker.port()},
                                            {"clientId", "tandemix-client"}});
        QTRY_VERIFY(broker.log().contains("tandemix-client-discovery"));
        // Waits for the subscription to "#" at QoS 0. The messages below are not retained, so
        // publishing earlier could lose them.
        QTRY_VERIFY(broker.log().contains("tandemix-client-discovery 0 #"));
        // Whether the repeat is held back depends on when the link handles it; tst_mqttdiscovery checks
        // the throttle on a clock of its own.
        QVERIFY(broker.publish({{"plant/line1", "{\"a\":1,\"b\":2,\"c\":\"x\"}"}, {"plant/line1", "{\"a\":5}"}}));
        // Of the first message only a and b become entries; c holds text and is not offered.
        QTRY_COMPARE(m_recorded.discovered.size(), 2);
        QCOMPARE(m_recorded.discovered[0].label, QStringLiteral("plant/line1.a"));
        // The key joins topic and JSON path with a newline, while the label joins them with a dot.
        QCOMPARE(m_recorded.discovered[0].key, QStringLiteral("plant/line1\na"));
        QCOMPARE(m_recorded.discovered[0].preview, QStringLiteral("1"));
        QCOMPARE(m_recorded.discovered[1].label, QStringLiteral("plant/line1.b"));
        QCOMPARE(m_recorded.discovered[1].mqtt->jsonPath, QStringLiteral("b"));
        QVERIFY(!m_recorded.discovered[1].mqtt->retained);
        m_plugin->stopDiscovery(Instance);
        // Discovery runs beside the instance's own link and must leave its state at DisConnected.
        QCOMPARE(m_plugin->state(Instance), Enums::ComState::DisConnected);
    }

    void runsUnderTheCommunicationManagerWithAKeyringPassword()
    {
        MosquittoBroker broker;
        QProcess passwd;
        passwd.start(QStringLiteral("mosquitto_passwd"), {"-c", "-b", broker.path("passwords"), "operator", "s3cret"});
        QVERIFY(passwd.waitForFinished(30000) && passwd.exitCode() == 0);
        QVERIFY(broker.start({QStringLiteral("password_file %1").arg(broker.path("passwords"))}));

        // The password lives in the keyring; the stored configuration only says it is saved.
        FakeSecretStore keyring;
        QJsonObject stored{{"brokerUrl", "127.0.0.1"}, {"port", broker.port()}, {"username", "operator"}};
        ComSecrets::storeField(stored, 1, "Line", "password", "s3cret", keyring);
        // storeField() has to move the password into the keyring and keep it out of the
        // configuration that is stored.
        QVERIFY(!stored.contains("password"));
        QVariantMap resolved;
        ComSecrets::resolve(stored.toVariantMap(), 1, "Line", {"password"}, keyring, this,
                            [&resolved](const QVariantMap &config, const QString &) { resolved = config; });
        // The result comes through a callback, possibly later, so a filled map serves as the sign
        // that it has arrived.
        QTRY_VERIFY(!resolved.isEmpty());

        PluginFolder folder;
        QVERIFY(folder.addProgramPlugin(QStringLiteral("commqtt.so")));
        // Counted after the keyring work and before the manager exists, so that the difference
        // comes from the manager and its plugin. The broker is a separate process and does not
        // count.
        const int threadsBefore = processThreadCount();
        auto manager = std::make_unique<Com::ComManager>(folder.root());
        QTRY_VERIFY(manager->comInterfaceNames().contains(QStringLiteral("MQTT")));
        QSignalSpy batches(manager.get(), &Com::ComManager::batchReceived);
        QSignalSpy frames(manager.get(), &Com::ComManager::rawDataReceived);
        manager->setSignalList("Line", {TestSignals::mqttSignal("a", "plant/a")});
        manager->connectInterface(resolved, "Line", QStringLiteral("MQTT"));
        QTRY_COMPARE(manager->comState("Line"), Enums::ComState::WaitingForData);
        // The publishing client needs the login too, since the broker refuses anonymous clients
        // here.
        broker.setPublisherLogin("operator", "s3cret");
        QVERIFY(broker.publish({{"plant/a", "6.5"}}));
        QTRY_COMPARE(batches.size(), 1);
        QCOMPARE(batches[0].at(1).value<DataBatch>().samples.first().values, QList<double>{6.5});
        // One payload on the wire must be passed on as exactly one raw frame beside its batch.
        QCOMPARE(frames.size(), 1);
        manager.reset();
        // After the manager is gone, the thread count must return to its earlier value, so no
        // thread of the plugin or manager is left behind. It is polled because ending threads may
        // take a moment to disappear.
        QTRY_COMPARE(processThreadCount(), threadsBefore);
    }

private:
    QPluginLoader m_loader;
    std::unique_ptr<ComPluginInterface> m_plugin;
    // QtTest runs all tests on one object, so this recorder is shared by them. The exact
    // comparisons of whole lists rely on it being empty when a test begins.
    PluginRecorder m_recorded;
};

// Uses QCoreApplication, so no display is needed, yet there is an event loop to deliver queued
// signals while the tests wait.
QTEST_GUILESS_MAIN(MqttBrokerTest)
#include "tst_mqttbroker.moc"
