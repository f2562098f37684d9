/*
 * Drives the whole S7 plug-in as the application does, by name and with a map of settings, and
 * watches the states, errors, samples and raw frames it sends back. For each test a new plug-in
 * with one instance, "plc", is made and hooked to a recorder. A test sets the signal list first
 * and connects after it, since a connect without signals is refused. The polling runs on other
 * threads, so results arrive through the event loop and are waited for with the QTRY macros. Most
 * tests use a shared test server; those that need a silent, stalling or vanishing PLC use a
 * scripted peer.
 */
#include "tests/s7/s7testserver.h"
#include "tests/s7/scriptedpeer.h"
#include "tests/support/pluginrecorder.h"
#include "tests/support/testsignals.h"

#include "plugins/s7/simaticcom.h"
#include "plugins/s7/simaticconnection.h"
#include "plugins/s7/simaticworker.h"

#include "core/metatypes.h"

#include <QtTest>

#include <cmath>
#include <memory>

using TestSignals::s7Signal;

namespace {

// Int16 at DB1 byte 0 and Float32 at DB1 byte 10: one read of 14 bytes.
QList<ComSignalConfig> db1Signals()
{
    // The order here is the order of the values in a sample: index 0 is the word, index 1 the
    // real.
    return {s7Signal(QStringLiteral("word"), DataType::Int16, 1, 0),
            s7Signal(QStringLiteral("real"), DataType::Float32, 1, 10)};
}

// Every line written to the developer log while it lives, from any thread, passed on as well.
class DeveloperLog
{
public:
    DeveloperLog()
    {
        // Held while the handler is installed, so that a message from another thread waits in
        // write() until s_previous is set.
        QMutexLocker locker(&s_mutex);
        s_lines.clear();
        s_previous = qInstallMessageHandler(&DeveloperLog::write);
    }
    // Puts the earlier handler back. Two of these objects alive at once would share one list and
    // one stored handler, so a test may hold just one.
    ~DeveloperLog() { qInstallMessageHandler(s_previous); }

    QStringList lines() const
    {
        // Returns a copy, made under the lock, because other threads may be adding lines at the
        // same time.
        QMutexLocker locker(&s_mutex);
        return s_lines;
    }

private:
    static void write(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        QtMessageHandler previous = nullptr;
        {
            QMutexLocker locker(&s_mutex);
            s_lines << message;
            // Copied under the lock but called after it is released, so a slow handler does not
            // keep other threads from logging.
            previous = s_previous;
        }
        if (previous)
            previous(type, context, message);
    }

    // A Qt message handler is a plain function that gets no object, so what it works on has to be
    // static.
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

// The S7 plug-in object with its connections and workers on their threads, polling node-snap7's
// S7Server on 127.0.0.1.
class SimaticComTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Done before any plug-in exists: types that travel between threads in queued signals have
        // to be known to Qt's meta-type system.
        registerSharedMetaTypes();
        // DB1 is exactly as long as the block that db1Signals() needs. DB3 is short enough for a
        // read at byte 10 to fail.
        QVERIFY2(m_server.start({QStringLiteral("1:14"), QStringLiteral("3:10")}), qPrintable(m_server.error()));
        // DB1: Int16 -2 at byte 0, Float32 1.5 at byte 10.
        QVERIFY(m_server.command(QStringLiteral("write 1 0 fffe")));
        QVERIFY(m_server.command(QStringLiteral("write 1 10 3fc00000")));
    }

    void init()
    {
        m_plugin = std::make_unique<SimaticCom>();
        // Hooked up before the instance is created, so no report is missed. Tests compare the
        // recorded lists as a whole and rely on them being empty at this point.
        m_recorded.record(m_plugin.get());
        QVERIFY(m_plugin->createInstance(QStringLiteral("plc")));
    }

    // Destroys the plug-in after each test, so no polling goes on while the next one counts reads.
    // After a test that has already destroyed it, this does nothing.
    void cleanup() { m_plugin.reset(); }

    void newInstanceDefaults()
    {
        const SimaticConfigData config = m_plugin->instanceConfig(QStringLiteral("plc"));
        QCOMPARE(config.instanceName, QStringLiteral("plc"));
        QCOMPARE(config.ipAddress, QStringLiteral("192.168.0.1"));
        QCOMPARE(config.rack, 0);
        QCOMPARE(config.slot, 2);
        QCOMPARE(config.port, 102);
        QCOMPARE(config.pollInterval, 20);
        QVERIFY(config.comSignals.isEmpty());
        QCOMPARE(m_plugin->noDataTimeoutMs(QStringLiteral("plc")), 1000);
        QCOMPARE(m_plugin->getSignalDiscoveryMode(), Enums::SignalDiscoveryMode::FileSchema);
        // A name that is already taken, an empty name and the removal of an unknown instance are
        // each refused with false.
        QVERIFY(!m_plugin->createInstance(QStringLiteral("plc")));
        QVERIFY(!m_plugin->createInstance(QString()));
        QVERIFY(!m_plugin->removeInstance(QStringLiteral("other")));
        const QList<ConfigFieldDescriptor> fields = m_plugin->getConfigFields();
        QStringList ids;
        for (const ConfigFieldDescriptor &field : fields)
            ids << field.id;
        QCOMPARE(ids, (QStringList{"ipAddress", "rack", "slot", "port", "pollInterval"}));
    }

    void configurationKeys_data()
    {
        QTest::addColumn<QVariantMap>("first");
        QTest::addColumn<QVariantMap>("second");
        QTest::addColumn<QString>("ipAddress");
        QTest::addColumn<int>("rack");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("pollInterval");
        QTest::addColumn<int>("noDataTimeoutMs");
        // Each value differs from its default, so the rows can tell a key that was reset from one
        // that was kept.
        const QVariantMap set{{"ipAddress", "127.0.0.9"}, {"rack", 1}, {"slot", 3}, {"port", 1102}, {"pollInterval", 2}};
        QTest::newRow("all keys") << QVariantMap() << set << "127.0.0.9" << 1 << 3 << 1102 << 2 << 1500;
        QTest::newRow("missing keys reset to defaults") << set << QVariantMap() << "192.168.0.1" << 0 << 2 << 102 << 20
                                                        << 1000;
        // A poll rate that cannot be used keeps the last good one, here 2, while the missing keys
        // go back to their defaults. A missing poll rate, as in the row above, is reset to 20
        // instead.
        QTest::newRow("poll rate 0 keeps the last") << set << QVariantMap{{"pollInterval", 0}} << "192.168.0.1" << 0 << 2
                                                    << 102 << 2 << 1500;
        QTest::newRow("poll rate 101 keeps the last") << set << QVariantMap{{"pollInterval", 101}} << "192.168.0.1" << 0
                                                      << 2 << 102 << 2 << 1500;
        QTest::newRow("poll rate text keeps the last") << set << QVariantMap{{"pollInterval", "fast"}} << "192.168.0.1"
                                                       << 0 << 2 << 102 << 2 << 1500;
        // The rate is in polls per second. The expected time-outs fit three poll periods with a
        // floor of 1000 ms: 3000 at 1 Hz, 1500 at 2 Hz, and 1000 from 3 Hz up.
        QTest::newRow("1 Hz is accepted") << QVariantMap() << QVariantMap{{"pollInterval", 1}} << "192.168.0.1" << 0 << 2
                                          << 102 << 1 << 3000;
        QTest::newRow("3 Hz") << QVariantMap() << QVariantMap{{"pollInterval", 3}} << "192.168.0.1" << 0 << 2 << 102 << 3
                              << 1000;
        // 100 is the highest rate accepted, since 101 is refused above, and a number given as text
        // counts as a number.
        QTest::newRow("100 Hz") << QVariantMap() << QVariantMap{{"pollInterval", "100"}} << "192.168.0.1" << 0 << 2 << 102
                                << 100 << 1000;
        // Text that is no number gives slot 0 and not the default 2: the default is for a missing
        // key only.
        QTest::newRow("slot text gives 0") << QVariantMap() << QVariantMap{{"slot", "x"}} << "192.168.0.1" << 0 << 0 << 102
                                           << 20 << 1000;
    }

    void configurationKeys()
    {
        QFETCH(QVariantMap, first);
        QFETCH(QVariantMap, second);
        QFETCH(QString, ipAddress);
        QFETCH(int, rack);
        QFETCH(int, slot);
        QFETCH(int, port);
        QFETCH(int, pollInterval);
        QFETCH(int, noDataTimeoutMs);
        // A signal without an S7 address: the worker refuses at once and never opens a connection.
        m_plugin->setSignalList(QStringLiteral("plc"), {s7Signal(QStringLiteral("x"), DataType::Int16, std::nullopt, std::nullopt)});
        // The second map is applied on top of what the first one left, which is what the rows
        // about kept and reset values test.
        for (const QVariantMap &values : {first, second})
            m_plugin->connect(QStringLiteral("plc"), values);
        // Read straight after the connect, with no wait: the settings are stored in the call
        // itself and not by the worker.
        const SimaticConfigData config = m_plugin->instanceConfig(QStringLiteral("plc"));
        QCOMPARE(config.ipAddress, ipAddress);
        QCOMPARE(config.rack, rack);
        QCOMPARE(config.slot, slot);
        QCOMPARE(config.port, port);
        QCOMPARE(config.pollInterval, pollInterval);
        QCOMPARE(m_plugin->noDataTimeoutMs(QStringLiteral("plc")), noDataTimeoutMs);
        // An unknown instance gets the floor value and no error.
        QCOMPARE(m_plugin->noDataTimeoutMs(QStringLiteral("other")), 1000);
        QTRY_COMPARE(m_plugin->state(QStringLiteral("plc")), Enums::ComState::ConnectError);
    }

    void pollsOneBlockPerPoll()
    {
        QSignalSpy batches(m_plugin.get(), &Com::ComInterfaceBase::dataReceived);
        QSignalSpy frames(m_plugin.get(), &Com::ComInterfaceBase::rawDataReceived);
        m_plugin->setSignalList(QStringLiteral("plc"), db1Signals());
        m_server.lastReads(); // forget the reads of earlier tests
        m_plugin->connect(QStringLiteral("plc"), serverConfig(20));
        QTRY_VERIFY(batches.size() >= 10);
        // Stopped first, so that the counts compared below no longer change.
        m_plugin->disconnect(QStringLiteral("plc"));
        QTRY_COMPARE(m_plugin->state(QStringLiteral("plc")), Enums::ComState::DisConnected);

        // Argument 1 of the signal carries the batch. Its values are already decoded, in the order
        // of the signal list.
        const DataSample sample = batches.last().at(1).value<DataBatch>().samples.constFirst();
        QCOMPARE(sample.values, (QList<double>{-2.0, 1.5}));
        const QByteArray bytes = frames.last().at(1).value<RawFrame>().bytes;
        // The raw frame holds the block as it was read, including bytes 2-9 that belong to no
        // signal.
        QCOMPARE(bytes.size(), 14);
        QCOMPARE(bytes.left(2), QByteArray::fromHex("fffe"));
        QCOMPARE(bytes.mid(10), QByteArray::fromHex("3fc00000"));
        QCOMPARE(m_recorded.states.mid(0, 3), (QStringList{"Connecting", "WaitingForData", "Connected"}));

        // Every read the server served was the one block, once per poll (its reports may lag).
        QStringList reads;
        // Each retry first adds the reads reported since the last one and then compares; the comma
        // expression does both. The server may have served one read more than there were batches,
        // if the disconnect came in between, hence >=.
        QTRY_VERIFY((reads += m_server.lastReads(), reads.size() >= batches.size()));
        // Each report reads DB, start and length. Two reads per poll, one for each signal, would
        // show up here as other entries.
        QCOMPARE(reads.count(QStringLiteral("1:0:14")), reads.size());
    }

    void connectWithoutSignalsIsRefused()
    {
        m_plugin->connect(QStringLiteral("plc"), serverConfig(20));
        QTRY_COMPARE(m_plugin->state(QStringLiteral("plc")), Enums::ComState::ConnectError);
        // Both messages are expected, in this order: one for the empty signal list, one because
        // nothing is left to read.
        QCOMPARE(m_recorded.errors, (QStringList{"No signals configured \u2014 import a schema file first",
                                        "No signals with S7 addressing (db + byteOffset) \u2014 nothing to read"}));
    }

    void unreachablePlcGivesUpAfterThreeTries()
    {
        QSignalSpy batches(m_plugin.get(), &Com::ComInterfaceBase::dataReceived);
        m_plugin->setSignalList(QStringLiteral("plc"), db1Signals());
        QElapsedTimer timer;
        timer.start();
        m_plugin->connect(QStringLiteral("plc"), {{"ipAddress", "127.0.0.1"}, {"port", 1102}, {"pollInterval", 20}});
        // Giving up takes at least 4 s, too close to the 5 s that the QTRY macros wait by default.
        QTRY_COMPARE_WITH_TIMEOUT(m_plugin->state(QStringLiteral("plc")), Enums::ComState::ConnectError, 15000);
        QVERIFY(timer.elapsed() >= 4000); // tries at about 0, 2 and 4 s
        // A first connect that fails stays in Connecting between its tries. Reconnecting is for a
        // link that has worked before.
        QCOMPARE(m_recorded.states, (QStringList{"Connecting", "ConnectError"}));
        // The error is reported right after the state; both cross threads, so it may come a moment later.
        QTRY_COMPARE(m_recorded.errors.size(), 1);
        QVERIFY(m_recorded.errors[0].startsWith("Could not reach the PLC at 127.0.0.1:1102. Check the IP address, "));
        QVERIFY(batches.isEmpty());
    }

    void tooShortBlockGivesUpWithTheRange()
    {
        // DB3 has 10 bytes: bytes 10-15 are outside it. DB1 still reads, but a poll with a failed read
        // sends nothing: no sample or raw frame ever carries values that were not read.
        QSignalSpy batches(m_plugin.get(), &Com::ComInterfaceBase::dataReceived);
        QSignalSpy frames(m_plugin.get(), &Com::ComInterfaceBase::rawDataReceived);
        // The two signals in DB3 cover bytes 10-11 and 12-15, which are merged into one read of 6
        // bytes from byte 10. That is the range the message names.
        m_plugin->setSignalList(QStringLiteral("plc"), {s7Signal(QStringLiteral("ok"), DataType::Int16, 1, 0),
                                                        s7Signal(QStringLiteral("a"), DataType::Int16, 3, 10),
                                                        s7Signal(QStringLiteral("b"), DataType::Float32, 3, 12)});
        m_plugin->connect(QStringLiteral("plc"), serverConfig(20));
        // A read outside the DB is a permanent error, so the instance gives up and does not go to
        // Reconnecting.
        QTRY_COMPARE(m_plugin->state(QStringLiteral("plc")), Enums::ComState::ConnectError);
        QCOMPARE(batches.size(), 0);
        QCOMPARE(frames.size(), 0);
        QCOMPARE(m_recorded.errors.size(), 1);
        QVERIFY(m_recorded.errors[0].startsWith("DB3 bytes 10-15 are outside the data block. "));
    }

    void droppedLinkSendsNoInventedSample()
    {
        // Three good answers, then the peer closes the link at the fourth read.
        const QByteArray answer = ScriptedPeer::readAnswer(QByteArray::fromHex("fffe000000000000000000000000"));
        // The replies answer the connection request, the setup, three reads and a fourth read, for
        // which the empty one closes the link.
        ScriptedPeer peer({ScriptedPeer::connectionConfirm(), ScriptedPeer::setupAnswer(), answer, answer, answer,
                           QByteArray()});
        QSignalSpy batches(m_plugin.get(), &Com::ComInterfaceBase::dataReceived);
        QSignalSpy frames(m_plugin.get(), &Com::ComInterfaceBase::rawDataReceived);
        m_plugin->setSignalList(QStringLiteral("plc"), db1Signals());
        // No poll rate is given, so the default of 20 Hz applies.
        m_plugin->connect(QStringLiteral("plc"), {{"ipAddress", "127.0.0.1"}, {"port", peer.port()}});
        QTRY_COMPARE(m_plugin->state(QStringLiteral("plc")), Enums::ComState::Reconnecting);
        QCOMPARE(m_recorded.states, (QStringList{"Connecting", "WaitingForData", "Connected", "Reconnecting"}));
        // Exactly one batch per good answer: the failed fourth read adds none, neither as zeros
        // nor as a repeat of the last values.
        QCOMPARE(batches.size(), 3);
        QCOMPARE(frames.size(), 3);
        QCOMPARE(batches.last().at(1).value<DataBatch>().samples.constFirst().values.at(0), -2.0);
    }

    // A read that times out drops the link, and the next polls only find it gone: the reconnect is
    // logged with the time-out that began the run.
    void reconnectLogNamesTheFirstFailure()
    {
        const QByteArray answer = ScriptedPeer::readAnswer(QByteArray::fromHex("fffe000000000000000000000000"));
        // After the one good answer the peer stays silent with the link open, so the next read has
        // to run into its time-out.
        ScriptedPeer peer({ScriptedPeer::connectionConfirm(), ScriptedPeer::setupAnswer(), answer});
        // Created before the connect, so that it sees every line of the run.
        DeveloperLog log;
        m_plugin->setSignalList(QStringLiteral("plc"), db1Signals());
        m_plugin->connect(QStringLiteral("plc"), {{"ipAddress", "127.0.0.1"}, {"port", peer.port()}});
        // The time-out of the read has to pass before the state changes, which may take longer
        // than the default wait.
        QTRY_COMPARE_WITH_TIMEOUT(m_plugin->state(QStringLiteral("plc")), Enums::ComState::Reconnecting, 20000);
        QStringList reconnects;
        for (const QString &line : log.lines()) {
            if (line.endsWith(QLatin1String("- reconnecting")))
                reconnects << line;
        }
        // Comparing the whole list also shows that the line is logged once, and not again for each
        // poll that finds the link gone.
        QCOMPARE(reconnects, QStringList{"SimaticWorker - plc : Reading DB1 failed. (TCP : Connection timed out) - "
                                         "reconnecting"});
    }

    void stalledPeerHoldsNoStop_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("disconnect") << "disconnect";
        QTest::newRow("remove") << "remove";
        QTest::newRow("quit") << "quit";
    }

    void stalledPeerHoldsNoStop()
    {
        // The peer answers the read with empty fragments that never end the answer: the worker sits
        // in the read, and every way of stopping it must still come back.
        QFETCH(QString, action);
        ScriptedPeer peer({ScriptedPeer::connectionConfirm(), ScriptedPeer::setupAnswer(),
                           ScriptedPeer::emptyFragments()});
        m_plugin->setSignalList(QStringLiteral("plc"), db1Signals());
        m_plugin->connect(QStringLiteral("plc"), {{"ipAddress", "127.0.0.1"}, {"port", peer.port()}});
        // The peer sends fragments only as its answer to the read, so from here on the worker is
        // known to be inside that read.
        QTRY_VERIFY(peer.fragmentsSent() > 0);
        if (action == QLatin1String("disconnect")) {
            m_plugin->disconnect(QStringLiteral("plc"));
            QTRY_COMPARE(m_plugin->state(QStringLiteral("plc")), Enums::ComState::DisConnected);
            QCOMPARE(m_recorded.states.mid(m_recorded.states.size() - 2), (QStringList{"DisConnecting", "DisConnected"}));
        } else if (action == QLatin1String("remove")) {
            // Returns only if the blocked read can be ended from outside.
            QVERIFY(m_plugin->removeInstance(QStringLiteral("plc")));
        } else {
            // Destroys the plug-in with the read still going on, as when the program quits.
            // cleanup() then finds an empty pointer.
            m_plugin.reset();
        }
        // A read cut short by a stop that was asked for is not reported as an error.
        QVERIFY(m_recorded.errors.isEmpty());
    }

    void outOfRangePortIsRefused()
    {
        m_plugin->setSignalList(QStringLiteral("plc"), db1Signals());
        // 70000 cut to 16 bits would be port 4464, so the number has to be checked before it is
        // narrowed.
        m_plugin->connect(QStringLiteral("plc"), {{"ipAddress", "127.0.0.1"}, {"port", 70000}});
        QTRY_COMPARE(m_plugin->state(QStringLiteral("plc")), Enums::ComState::ConnectError);
        QTRY_COMPARE(m_recorded.errors, QStringList{"Port 70000 is out of range: use a port from 1 to 65535"});
    }

    void outOfRangeAddressIsSaidOnce()
    {
        QSignalSpy batches(m_plugin.get(), &Com::ComInterfaceBase::dataReceived);
        m_plugin->setSignalList(QStringLiteral("plc"), {s7Signal(QStringLiteral("far"), DataType::Int16, 1, -2),
                                                        s7Signal(QStringLiteral("word"), DataType::Int16, 1, 0),
                                                        s7Signal(QStringLiteral("db0"), DataType::Int16, 0, 0)});
        m_plugin->connect(QStringLiteral("plc"), serverConfig(50));
        // Several polls go by before the errors are checked, which is what shows that each signal
        // is reported once and not once per poll.
        QTRY_VERIFY(batches.size() >= 5);
        const QList<double> values = batches.last().at(1).value<DataBatch>().samples.constFirst().values;
        // A signal that cannot be read keeps its place in the sample as NaN, so the word is still
        // at index 1.
        QVERIFY(std::isnan(values.at(0)) && std::isnan(values.at(2)));
        QCOMPARE(values.at(1), -2.0);
        QCOMPARE(m_recorded.errors,
                 (QStringList{"Signal \"far\" has an S7 address outside DB 1-65535, bytes 0-65535; it will not update",
                              "Signal \"db0\" has an S7 address outside DB 1-65535, bytes 0-65535; it will not update"}));
    }

    void stoppedServerIsReconnected()
    {
        QSignalSpy batches(m_plugin.get(), &Com::ComInterfaceBase::dataReceived);
        m_plugin->setSignalList(QStringLiteral("plc"), db1Signals());
        m_plugin->connect(QStringLiteral("plc"), serverConfig(20));
        QTRY_VERIFY(batches.size() >= 3);
        QVERIFY(m_server.command(QStringLiteral("stop")));
        QTRY_COMPARE(m_plugin->state(QStringLiteral("plc")), Enums::ComState::Reconnecting);
        // Cleared while the server is down, so the list compared below holds the recovery alone.
        m_recorded.states.clear();
        QVERIFY(m_server.command(QStringLiteral("start")));
        QTRY_COMPARE_WITH_TIMEOUT(m_plugin->state(QStringLiteral("plc")), Enums::ComState::Connected, 20000);
        // The way back leads straight from Reconnecting to WaitingForData, without a second
        // Connecting.
        QCOMPARE(m_recorded.states, (QStringList{"WaitingForData", "Connected"}));
        // A lost link shows in the state only; it is not an error for the user as long as the
        // plug-in keeps trying.
        QVERIFY(m_recorded.errors.isEmpty());
    }

    // A disconnect right behind a connect stops the start the idle worker had queued; what that start
    // and its stop report comes late and is dropped, so the instance does not go back to Connecting.
    void disconnectRightBehindAConnectLeavesNoLateState()
    {
        // The first connect and disconnect leave a worker that exists but is idle, which the case
        // below needs.
        m_plugin->setSignalList(QStringLiteral("plc"), db1Signals());
        m_plugin->connect(QStringLiteral("plc"), serverConfig(20));
        QTRY_COMPARE(m_plugin->state(QStringLiteral("plc")), Enums::ComState::Connected);
        m_plugin->disconnect(QStringLiteral("plc"));
        QTRY_COMPARE(m_plugin->state(QStringLiteral("plc")), Enums::ComState::DisConnected);
        m_recorded.states.clear();
        // No event loop runs between these calls, so the disconnect is issued before any report of
        // this start can be delivered.
        m_plugin->connect(QStringLiteral("plc"), serverConfig(20));
        m_plugin->disconnect(QStringLiteral("plc"));
        // The reports of the stopped start were queued before this connect's.
        m_plugin->connect(QStringLiteral("plc"), serverConfig(20));
        QTRY_COMPARE(m_plugin->state(QStringLiteral("plc")), Enums::ComState::Connected);
        // Connecting appears twice, once for each connect made after the list was cleared. A late
        // report of the stopped start would add a third or change the order.
        QCOMPARE(m_recorded.states, (QStringList{"Connecting", "DisConnecting", "DisConnected", "Connecting", "WaitingForData",
                                        "Connected"}));
        QVERIFY(m_recorded.errors.isEmpty());
    }

    // A disconnect that reaches the connection before its new worker asked for its first start
    // leaves the worker idle.
    void disconnectBeforeFirstStartStaysDisconnected()
    {
        // Used without the plug-in around it, so that the disconnect reaches it before the new
        // worker has spoken up.
        SimaticConnection connection;
        QStringList states;
        connect(&connection, &SimaticConnection::comStateChanged, this,
                [&states](const QString &, Enums::ComState state) { states << stateName(state); });
        SimaticConfigData config;
        config.instanceName = QStringLiteral("plc");
        config.ipAddress = QStringLiteral("127.0.0.1");
        config.port = m_server.port();
        config.comSignals = db1Signals();
        connection.connect(config);
        connection.disconnect();
        // Both calls were made before the event loop ran, so the worker's request for its first
        // start finds the connection already stopped. WaitingForData in this list would mean that
        // it started all the same.
        QTRY_COMPARE(states, (QStringList{"Connecting", "DisConnecting", "DisConnected"}));
        // A later connect starts the same worker with its own configuration.
        config.pollInterval = 50;
        connection.connect(config);
        QTRY_VERIFY(states.contains(QStringLiteral("WaitingForData")));
        // The first configuration did not set the poll rate, so 50 shows that the worker runs on
        // the second one.
        QCOMPARE(connection.worker()->config().pollInterval, 50);
        // Stops the worker before the local objects it reports to go out of scope.
        connection.cleanup();
    }

private:
    // Settings for the shared server. Rack and slot are left out and take their defaults, 0 and 2;
    // the argument is in polls per second.
    QVariantMap serverConfig(int pollInterval) const
    {
        return {{"ipAddress", "127.0.0.1"}, {"port", m_server.port()}, {"pollInterval", pollInterval}};
    }

    // Runs for the whole class, so a test that stops it has to start it again, and the contents
    // written at the start serve all tests.
    S7TestServer m_server;
    std::unique_ptr<SimaticCom> m_plugin;
    PluginRecorder m_recorded;
};

QTEST_GUILESS_MAIN(SimaticComTest)
#include "tst_simaticcom.moc"
