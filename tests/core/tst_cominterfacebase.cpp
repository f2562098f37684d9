/*
 * Checks the bookkeeping that ComInterfaceBase keeps for each named instance: state, counters,
 * no-data watchdog and bundled health notices. TestCom stands in for a plug-in: deliver() passes
 * batches to the base class as a worker would, and its timeout table shortens the waits. The
 * watchdog tests call resetStatistics() to start the watch, let deliver() or silence move the
 * state on, and compare what signal spies recorded. init() turns unexpected warnings into
 * failures, so a watchdog timeout has to be announced with ignoreMessage() before it happens. The
 * last test sends the value types through queued connections to another thread.
 */
#include "core/complugininterface.h"
#include "core/metatypes.h"
#include "core/monotonicclock.h"
#include "tests/support/testsignals.h"
#include "tests/support/timerwaits.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

// The smallest plug-in object: the base class's bookkeeping made reachable, timeouts shortened.
class TestCom : public ComPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(ComPluginInterface)

public:
    QString pluginType() const override { return QStringLiteral("Test"); }
    bool createInstance(const QString &) override { return true; }
    bool removeInstance(const QString &) override { return true; }
    QList<ConfigFieldDescriptor> getConfigFields() const override { return {}; }
    QList<DataSignal> allSignals() const override { return {}; }
    bool isAvailable() const override { return true; }
    void setSignalListFilePath(const QString &, const QString &) override {}
    // Together with disconnect() this hides the QObject functions of the same name inside the
    // class, so signals are wired with a spelled-out QObject::connect().
    void connect(const QString &, const QVariantMap &) override {}
    void disconnect(const QString &) override {}

    int noDataTimeoutMs(const QString &instanceName) const override
    {
        // An instance without an entry keeps the base default. An entry of 0 is passed on as it is
        // and means a watch without a running timer.
        return timeouts.value(instanceName, ComInterfaceBase::noDataTimeoutMs(instanceName));
    }

    // A worker's batch as a plug-in hands it on.
    void deliver(const QString &instanceName, int sampleCount)
    {
        DataBatch batch;
        batch.instanceName = instanceName;
        // Each sample gets the time at which it is made and its index as the one value. The batch
        // counts as one frame: a call with 3 adds 1 to framesReceived and 3 to samplesReceived.
        for (int i = 0; i < sampleCount; ++i)
            batch.samples.append(DataSample{MonotonicClock::instance().nowUs(), {double(i)}});
        onDataReceived(instanceName, batch);
    }

    using ComInterfaceBase::markHealthChanged;
    using ComInterfaceBase::recordDrop;
    using ComInterfaceBase::resetStatistics;
    using ComInterfaceBase::setState;
    using ComInterfaceBase::startWatchdog;
    using ComInterfaceBase::stopWatchdog;

    QHash<QString, int> timeouts;
};

// A plug-in that finds its signals while running.
class DiscoveringCom : public TestCom
{
public:
    Enums::SignalDiscoveryMode getSignalDiscoveryMode() const override
    {
        return Enums::SignalDiscoveryMode::AutoDiscover;
    }
};

using State = Enums::ComState;

QList<State> statesOf(const QSignalSpy &spy, const QString &instanceName)
{
    QList<State> states;
    for (const QList<QVariant> &arguments : spy) {
        // Argument 0 is the instance and argument 1 the state. Emissions of other instances are
        // skipped, and the order of the rest is kept, so a whole sequence of transitions can be
        // compared.
        if (arguments.at(0).toString() == instanceName)
            states.append(arguments.at(1).value<State>());
    }
    return states;
}

QStringList namesOf(const QSignalSpy &spy)
{
    QStringList names;
    for (const QList<QVariant> &arguments : spy)
        names.append(arguments.at(0).toString());
    // Sorted because the order of the notices within a round is not part of the check. Repeats
    // stay in, so a doubled notice still fails the comparison.
    names.sort();
    return names;
}

} // namespace

class TestComInterfaceBase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void defaultsOfTheVirtualOperations();
    void pluginInterfaceCast();
    void batchWithoutWatchdogLeavesStateAlone();
    void watchdogTurnsSilenceIntoNotReceivingData();
    void zeroTimeoutWatchesWithoutATimer();
    void resetWhileWaitingEmitsNoStateChange();
    void stopWatchdog();
    void perInstanceTimeoutInTimerAndWarning();
    void healthNoticesAreCoalesced();
    void statisticsOfUnknownAndFreshInstances();
    void signalsCrossThreads();
};

void TestComInterfaceBase::initTestCase()
{
    // Done once ahead of all tests, since queued connections and signal spies need the argument
    // types known to the meta-type system.
    registerSharedMetaTypes();
}

void TestComInterfaceBase::init()
{
    // The pattern matches every warning. Qt Test drops it at the end of each test function, so it
    // has to be set in init() and not in initTestCase().
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void TestComInterfaceBase::defaultsOfTheVirtualOperations()
{
    TestCom plain;
    QCOMPARE(plain.getSignalDiscoveryMode(), Enums::SignalDiscoveryMode::FileSchema);
    QVERIFY(plain.requiresSignalFile());
    QVERIFY(plain.getDefaultSignals().isEmpty());
    QCOMPARE(plain.ComInterfaceBase::noDataTimeoutMs(QStringLiteral("a")), 3000);

    DiscoveringCom discovering;
    QVERIFY(!discovering.requiresSignalFile());

    // The clock anchor goes into this deliverable's process clock.
    MonotonicClock &clock = MonotonicClock::instance();
    // The clock is one object for the whole process, so its anchor is saved here and set back
    // below; other tests take sample times from it. The two shifts differ, -5000 and +7, so
    // swapped arguments would be noticed.
    const qint64 epochUs = clock.anchorEpochUs;
    const qint64 steadyNs = clock.anchorSteadyNs;
    plain.setClockAnchor(epochUs - 5000, steadyNs + 7);
    QCOMPARE(clock.anchorEpochUs, epochUs - 5000);
    QCOMPARE(clock.anchorSteadyNs, steadyNs + 7);
    clock.setAnchor(epochUs, steadyNs);

    // The host invokes these through the meta-object.
    const QMetaObject *meta = plain.metaObject();
    // indexOfSlot() compares text and needs normalised signatures: no blanks, no const or
    // reference. A renamed slot or a changed parameter would still compile but give -1 here.
    for (const char *signature : {"setSignalListFilePath(QString,QString)", "setSignalList(QString,QList<ComSignalConfig>)",
                                  "connect(QString,QVariantMap)", "disconnect(QString)",
                                  "startDiscovery(QString,QVariantMap)", "stopDiscovery(QString)"}) {
        QVERIFY2(meta->indexOfSlot(signature) >= 0, signature);
    }
}

void TestComInterfaceBase::pluginInterfaceCast()
{
    TestCom com;
    QObject *loaded = &com;
    // The cast goes through a QObject pointer, as with a loaded plug-in, and finds the interface
    // by its identifier. Host and plug-in have to agree on that text, and an object without the
    // interface gives null.
    QCOMPARE(qobject_cast<ComPluginInterface *>(loaded), &com);
    QCOMPARE(QByteArray(qobject_interface_iid<ComPluginInterface *>()), QByteArray("com.tandemix.ComInterfaces/1.0"));
    QObject unrelated;
    QCOMPARE(qobject_cast<ComPluginInterface *>(&unrelated), nullptr);
}

void TestComInterfaceBase::batchWithoutWatchdogLeavesStateAlone()
{
    TestCom com;
    // The timeout is set although nothing is watched: resetStatistics() is not called here, so 50
    // ms must pass without effect.
    com.timeouts.insert(QStringLiteral("a"), 50);
    QSignalSpy states(&com, &Com::ComInterfaceBase::stateChanged);
    QSignalSpy health(&com, &Com::ComInterfaceBase::healthChanged);

    com.setState(QStringLiteral("a"), State::Connected);
    com.deliver(QStringLiteral("a"), 3);
    com.deliver(QStringLiteral("a"), 2);

    const InterfaceStatistics stats = com.statistics(QStringLiteral("a"));
    QCOMPARE(stats.framesReceived, 2u);
    QCOMPARE(stats.samplesReceived, 5u);
    QVERIFY(stats.msSinceLastFrame >= 0);
    QVERIFY(health.wait(2000));
    QCOMPARE(namesOf(health), QStringList{QStringLiteral("a")});

    // Well past the timeout: no watchdog, so the state stays as the plug-in set it.
    QVERIFY(TimerWaits::letPeriodsPass(50, 4));
    QCOMPARE(statesOf(states, QStringLiteral("a")), QList<State>{State::Connected});
    QCOMPARE(com.state(QStringLiteral("a")), State::Connected);
}

void TestComInterfaceBase::watchdogTurnsSilenceIntoNotReceivingData()
{
    TestCom com;
    const QString name = QStringLiteral("udp1");
    com.timeouts.insert(name, 100);
    QSignalSpy states(&com, &Com::ComInterfaceBase::stateChanged);

    // Starts the watch: the state goes from DisConnected to WaitingForData and the timer, a child
    // of com, begins to run.
    com.resetStatistics(name);
    QCOMPARE(com.state(name), State::WaitingForData);
    auto *watchdog = com.findChild<QTimer *>();
    QVERIFY(watchdog && watchdog->isActive());

    // No data has come yet, so none has stopped: the instance is still waiting when the time is up.
    QTest::ignoreMessage(QtWarningMsg, "ComInterfaceBase - no data from \"udp1\" for 100 ms");
    QTRY_VERIFY_WITH_TIMEOUT(!watchdog->isActive(), 5000);
    QCOMPARE(com.state(name), State::WaitingForData);

    com.deliver(name, 1);
    QCOMPARE(com.state(name), State::Connected);
    com.deliver(name, 1); // while Connected: no further state change

    // Each batch re-armed the watchdog: data that stops is caught.
    QTest::ignoreMessage(QtWarningMsg, "ComInterfaceBase - no data from \"udp1\" for 100 ms");
    QTRY_COMPARE_WITH_TIMEOUT(com.state(name), State::NotReceivingData, 5000);
    com.deliver(name, 1);
    // Four entries for four transitions: the second batch, sent while Connected, and the first
    // timeout, which passed without data, add none.
    QCOMPARE(statesOf(states, name), (QList<State>{State::WaitingForData, State::Connected, State::NotReceivingData,
                                                   State::Connected}));
}

void TestComInterfaceBase::zeroTimeoutWatchesWithoutATimer()
{
    TestCom com;
    const QString name = QStringLiteral("mqtt");
    com.timeouts.insert(name, 0);
    com.resetStatistics(name);
    auto *watchdog = com.findChild<QTimer *>();
    // The timer exists but isn't running for a timeout of 0, so silence can't change the state
    // here.
    QVERIFY(watchdog && !watchdog->isActive());
    QCOMPARE(com.state(name), State::WaitingForData);
    // Watched all the same: the first batch ends the waiting.
    com.deliver(name, 1);
    QCOMPARE(com.state(name), State::Connected);
    QVERIFY(!watchdog->isActive());
}

void TestComInterfaceBase::resetWhileWaitingEmitsNoStateChange()
{
    TestCom com;
    const QString name = QStringLiteral("s7");
    com.timeouts.insert(name, 400);
    com.resetStatistics(name);
    // Gives the second reset something to clear: the drop count and its reason must both be gone
    // afterwards.
    com.recordDrop(name, QStringLiteral("short frame"));
    QCOMPARE(com.statistics(name).framesDropped, 1u);

    QSignalSpy states(&com, &Com::ComInterfaceBase::stateChanged);
    QElapsedTimer sinceReset;
    sinceReset.start();
    com.resetStatistics(name);
    QVERIFY(states.isEmpty());
    const InterfaceStatistics stats = com.statistics(name);
    QCOMPARE(stats.framesDropped, 0u);
    QCOMPARE(stats.lastDropReason, QString());

    // The second reset re-armed the watchdog: it fires one full timeout after it, not after the first,
    // and without any data the instance goes on waiting.
    auto *watchdog = com.findChild<QTimer *>();
    QVERIFY(watchdog);
    QTest::ignoreMessage(QtWarningMsg, "ComInterfaceBase - no data from \"s7\" for 400 ms");
    QVERIFY(QTest::qWaitFor([watchdog] { return !watchdog->isActive(); }, 5000));
    // 350 and not 400, because a coarse QTimer may fire up to 5 % early, which is 380 ms here.
    QVERIFY(sinceReset.elapsed() >= 350);
    QVERIFY(states.isEmpty());
    QCOMPARE(com.state(name), State::WaitingForData);
}

void TestComInterfaceBase::stopWatchdog()
{
    TestCom com;
    QSignalSpy states(&com, &Com::ComInterfaceBase::stateChanged);

    // Never known: DisConnected is already the state, nothing is emitted.
    com.stopWatchdog(QStringLiteral("ghost"), State::DisConnected);
    QVERIFY(states.isEmpty());

    // Known but never watched: only the state is set.
    com.setState(QStringLiteral("plain"), State::Connected);
    com.stopWatchdog(QStringLiteral("plain"), State::ConnectionLost);
    QCOMPARE(statesOf(states, QStringLiteral("plain")), (QList<State>{State::Connected, State::ConnectionLost}));

    // Watched: the watchdog is gone, so a stopped instance is never marked NotReceivingData.
    com.timeouts.insert(QStringLiteral("watched"), 50);
    com.resetStatistics(QStringLiteral("watched"));
    // Without the stop, the watchdog would warn after 50 ms, and init() would turn that warning
    // into a failure as well.
    com.stopWatchdog(QStringLiteral("watched"), State::DisConnected);
    QVERIFY(TimerWaits::letPeriodsPass(50, 4));
    QCOMPARE(statesOf(states, QStringLiteral("watched")), (QList<State>{State::WaitingForData, State::DisConnected}));

    // And a batch after the stop touches only the counters.
    com.deliver(QStringLiteral("watched"), 1);
    QCOMPARE(com.state(QStringLiteral("watched")), State::DisConnected);
}

void TestComInterfaceBase::perInstanceTimeoutInTimerAndWarning()
{
    TestCom com;
    com.timeouts.insert(QStringLiteral("fast"), 60);
    com.timeouts.insert(QStringLiteral("slow"), 600);
    QSignalSpy states(&com, &Com::ComInterfaceBase::stateChanged);
    com.resetStatistics(QStringLiteral("fast"));
    com.resetStatistics(QStringLiteral("slow"));
    // A first batch is needed for both: an instance that is still waiting stays WaitingForData
    // when its time is up.
    com.deliver(QStringLiteral("fast"), 1);
    com.deliver(QStringLiteral("slow"), 1);

    QTest::ignoreMessage(QtWarningMsg, "ComInterfaceBase - no data from \"fast\" for 60 ms");
    QTRY_COMPARE_WITH_TIMEOUT(com.state(QStringLiteral("fast")), State::NotReceivingData, 5000);
    // 600 ms against 60 leaves room to see that the timeout of one instance doesn't touch the
    // other.
    QCOMPARE(com.state(QStringLiteral("slow")), State::Connected);

    QTest::ignoreMessage(QtWarningMsg, "ComInterfaceBase - no data from \"slow\" for 600 ms");
    QTRY_COMPARE_WITH_TIMEOUT(com.state(QStringLiteral("slow")), State::NotReceivingData, 5000);
}

void TestComInterfaceBase::healthNoticesAreCoalesced()
{
    TestCom com;
    QSignalSpy health(&com, &Com::ComInterfaceBase::healthChanged);

    QElapsedTimer sinceFirst;
    sinceFirst.start();
    com.deliver(QStringLiteral("a"), 1);
    com.deliver(QStringLiteral("a"), 4);
    com.recordDrop(QStringLiteral("a"), QStringLiteral("bad checksum"));
    com.deliver(QStringLiteral("b"), 1);
    // Nothing is sent at once: three changes of "a" and one of "b" wait for the interval to end
    // and come out as one notice each.
    QVERIFY(health.isEmpty());

    QVERIFY(health.wait(5000));
    // Coarse timers may fire a little early; the notice still trails the first change.
    QVERIFY(sinceFirst.elapsed() >= Com::ComInterfaceBase::healthIntervalMs * 8 / 10);
    QCOMPARE(namesOf(health), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // Quiet afterwards: the timer stopped with the burst.
    QVERIFY(TimerWaits::letPeriodsPass(Com::ComInterfaceBase::healthIntervalMs, 3));
    QCOMPARE(health.size(), 2);

    const InterfaceStatistics a = com.statistics(QStringLiteral("a"));
    QCOMPARE(a.framesReceived, 2u);
    // 1 + 4 = 5 samples in 2 frames; the dropped frame is counted by itself and not among the
    // received ones.
    QCOMPARE(a.samplesReceived, 5u);
    QCOMPARE(a.framesDropped, 1u);
    QCOMPARE(a.lastDropReason, QStringLiteral("bad checksum"));

    // A new change starts a new round.
    com.recordDrop(QStringLiteral("b"), QStringLiteral("late"));
    QVERIFY(health.wait(5000));
    QCOMPARE(health.size(), 3);
    QCOMPARE(health.last().at(0).toString(), QStringLiteral("b"));
}

void TestComInterfaceBase::statisticsOfUnknownAndFreshInstances()
{
    TestCom com;
    const InterfaceStatistics unknown = com.statistics(QStringLiteral("nobody"));
    QCOMPARE(unknown.framesReceived, 0u);
    QCOMPARE(unknown.samplesReceived, 0u);
    QCOMPARE(unknown.framesDropped, 0u);
    // -1 stands for no frame yet, apart from 0, which would be a frame that has just come.
    QCOMPARE(unknown.msSinceLastFrame, -1);
    QCOMPARE(com.state(QStringLiteral("nobody")), State::DisConnected);

    // Long enough that the watchdog can't fire during the test, where its warning would count as a
    // failure.
    com.timeouts.insert(QStringLiteral("a"), 60000);
    com.deliver(QStringLiteral("a"), 2);
    com.resetStatistics(QStringLiteral("a"));
    QCOMPARE(com.statistics(QStringLiteral("a")).msSinceLastFrame, -1);
    QCOMPARE(com.statistics(QStringLiteral("a")).framesReceived, 0u);

    QElapsedTimer sinceDelivery;
    sinceDelivery.start();
    com.deliver(QStringLiteral("a"), 1);
    // The age of the last frame grows with the time that passes, and never outruns it.
    QTRY_VERIFY(com.statistics(QStringLiteral("a")).msSinceLastFrame >= 30);
    // The age is read first and the stopwatch after it, and the stopwatch began ahead of the
    // delivery, so the limit holds however slow the machine is.
    const qint64 elapsedMs = com.statistics(QStringLiteral("a")).msSinceLastFrame;
    QVERIFY2(elapsedMs <= sinceDelivery.elapsed(), qPrintable(QString::number(elapsedMs)));
}

void TestComInterfaceBase::signalsCrossThreads()
{
    // Host-side handlers may sit behind queued connections; the value types must survive the trip.
    TestCom com;
    QThread thread;
    QObject receiver;
    receiver.moveToThread(&thread);
    thread.start();

    DataBatch received;
    QList<ComSignalConfig> receivedList;
    State receivedState = State::DisConnected;
    QObject::connect(&com, &Com::ComInterfaceBase::dataReceived, &receiver,
                     [&](const QString &, const DataBatch &batch) { received = batch; }, Qt::QueuedConnection);
    QObject::connect(&com, &Com::ComInterfaceBase::signalListChanged, &receiver,
                     [&](const QString &, const QList<ComSignalConfig> &list) { receivedList = list; }, Qt::QueuedConnection);
    // Blocking holds the test thread until this lambda has run. Events for one receiver are
    // handled in order, so the two queued ones are done by then, and the locals they write can be
    // read without a lock. It would deadlock if receiver lived in the emitting thread.
    QObject::connect(&com, &Com::ComInterfaceBase::stateChanged, &receiver,
                     [&](const QString &, State state) { receivedState = state; }, Qt::BlockingQueuedConnection);

    const ComSignalConfig config = TestSignals::s7Signal(QStringLiteral("t"), DataType::Int16, 3, 4, 0);
    emit com.signalListChanged(QStringLiteral("a"), {config});
    com.deliver(QStringLiteral("a"), 3);
    com.setState(QStringLiteral("a"), State::Reconnecting); // blocking: everything before it arrived too

    QCOMPARE(receivedState, State::Reconnecting);
    QCOMPARE(received.samples.size(), 3);
    QCOMPARE(received.instanceName, QStringLiteral("a"));
    QCOMPARE(receivedList, QList<ComSignalConfig>{config});
    QVERIFY(receivedList.first().simatic->bitNumber.has_value());

    // The thread must have ended before receiver and the captured locals go out of scope.
    thread.quit();
    thread.wait();
}

QTEST_GUILESS_MAIN(TestComInterfaceBase)
#include "tst_cominterfacebase.moc"
