/*
 * Runs the communication manager against puppet plug-ins and checks both directions of its
 * traffic. Requests to the manager end up as text lines in the plug-in, read with takeCalls;
 * states and signals that a test makes the plug-in send come back through the manager, where spies
 * catch them. init builds a new manager for each test over one shared plug-in folder, and cleanup
 * destroys it. Tests that involve the log thread or timers wait on the event loop, while the
 * others check results as soon as a call returns.
 */
#include "com/cominterfacefactory.h"
#include "com/commanager.h"
#include "com/linknotifier.h"
#include "core/cominterfacebase.h"
#include "core/metatypes.h"
#include "tests/support/pluginfolder.h"
#include "tests/support/testsignals.h"
#include "tests/support/timerwaits.h"

#include <QThread>
#include <QtTest>

#include <memory>
#include <tuple>

using Com::ComInterfaceBase;
using Com::ComManager;
using State = Enums::ComState;
using Severity = Enums::NotificationSeverity;

namespace {

DataSample sample(qint64 timestamp, SignalValuesList values)
{
    DataSample s;
    s.timestamp = timestamp;
    s.values = std::move(values);
    return s;
}

// The instance name may stay empty: the relays tested here go by the name that the plug-in's
// signal carries beside the batch. An empty latest list is an input of its own, see
// batchRelay_data.
DataBatch batch(const QString &instanceName, QList<DataSample> samples, SignalValuesList latest)
{
    DataBatch b;
    b.instanceName = instanceName;
    b.samples = std::move(samples);
    b.latestValues = std::move(latest);
    return b;
}

// Receives the manager's batches on another thread, as the recording coordinator does.
class LogThreadBatches : public QObject
{
    Q_OBJECT
public:
    QList<qint64> firstTimestamps;
    QList<QThread *> threads;
public slots:
    void onBatchReceived(const QString &, const DataBatch &batch)
    {
        // Needs a batch with at least one sample, since constFirst must not be called on an empty
        // list.
        firstTimestamps.append(batch.samples.constFirst().timestamp);
        threads.append(QThread::currentThread());
    }
};

} // namespace

// Drives the manager through the test plug-ins: "Test" (comsim.so) and "Other Test" (comserial.so).
class ComManagerTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PluginFolder> m_folder;
    std::unique_ptr<ComManager> m_manager;
    // Borrowed from the manager's factory. init fetches them again for each manager, and they must
    // not be used once m_manager has been reset.
    ComInterfaceBase *m_test = nullptr;
    ComInterfaceBase *m_other = nullptr;

    // Called by name through the meta-object, so that this program needs no knowledge of the
    // plug-in's class. Taking the calls also clears them, which is why tests call this without
    // using the result.
    QStringList takeCalls(ComInterfaceBase *plugin)
    {
        QStringList calls;
        QMetaObject::invokeMethod(plugin, "takeCalls", Q_RETURN_ARG(QStringList, calls));
        return calls;
    }

    // Makes the plug-in itself change state, so that the manager hears of it through the usual
    // signal. Q_ARG spells out the type as the invokable declares it and not by the alias. A
    // failed QVERIFY leaves this helper but not the calling test.
    void report(ComInterfaceBase *plugin, const QString &instanceName, State state)
    {
        QVERIFY(QMetaObject::invokeMethod(plugin, "setInstanceState", Q_ARG(QString, instanceName),
                                          Q_ARG(Enums::ComState, state)));
    }

    // Creates an instance of "Test" and lets the plug-in report the state (busy when not idle).
    void prepare(const QString &instanceName, State state)
    {
        // For DisConnected, creating the instance is enough. Any other state is preceded by a
        // connect request, so that the manager has gone through Connecting before the report
        // arrives, as it would with a real link.
        QVERIFY(m_manager->createComInterface(instanceName, "Test"));
        if (state != State::DisConnected) {
            m_manager->connectInterface({}, instanceName, "Test");
            report(m_test, instanceName, state);
        }
        // Drops the calls made by the preparation, so that a test can compare the whole list with
        // what it caused itself.
        takeCalls(m_test);
    }

private slots:
    void initTestCase()
    {
        // The spies and the queued connections carry the program's own types, which have to be
        // registered before the first of them is used.
        registerSharedMetaTypes();
        m_folder = std::make_unique<PluginFolder>();
        QVERIFY(m_folder->addBuilt("testcom_first", "comsim.so", "comsim.so"));
        QVERIFY(m_folder->addBuilt("testcom_other", "comserial.so", "comserial.so"));
    }

    void init()
    {
        m_manager = std::make_unique<ComManager>(m_folder->root());
        // The plug-ins can be fetched as soon as the manager is constructed. The published list of
        // names comes later, from the event loop.
        m_test = m_manager->factory()->getPlugin("Test");
        m_other = m_manager->factory()->getPlugin("Other Test");
        QVERIFY(m_test && m_other);
        takeCalls(m_test);
    }

    void cleanup() { m_manager.reset(); }

    void pluginNamesArePublishedFromTheEventLoop()
    {
        m_manager.reset(); // a plug-in's object is one per process: one manager at a time
        ComManager manager(m_folder->root());
        QSignalSpy changed(&manager, &ComManager::comInterfaceNamesChanged);
        QVERIFY(manager.comInterfaceNames().isEmpty());
        QTRY_COMPARE(manager.comInterfaceNames(), QStringList({"Other Test", "Test"}));
        QCOMPARE(changed.size(), 1);
        // Setting an equal list must not emit the change signal again.
        manager.setComInterfaceNames({"Other Test", "Test"});
        QCOMPARE(changed.size(), 1);
    }

    void createAndRemove()
    {
        QSignalSpy active(m_manager.get(), &ComManager::activeComInterfaceNamesChanged);
        QVERIFY(m_manager->createComInterface("dev", "Test"));
        QCOMPARE(m_manager->activeComInterfaceNames(), QStringList({"dev"}));
        QCOMPARE(active.size(), 1);
        QCOMPARE(m_manager->getComInterface("dev"), m_test);
        // The clock anchor is passed on right after the creation, before anything else can reach
        // the new instance.
        QCOMPARE(takeCalls(m_test), QStringList({"createInstance:dev", "setClockAnchor"}));

        // One list shared by three handlers shows the order between different signals, which
        // separate spies could not. Listeners learn of the removal first, then get the shorter
        // list of names and at last the signal lists.
        QStringList order;
        connect(m_manager.get(), &ComManager::comInstanceRemoved, this, [&] { order << "removed"; });
        connect(m_manager.get(), &ComManager::activeComInterfaceNamesChanged, this, [&] { order << "active"; });
        connect(m_manager.get(), &ComManager::signalListChanged, this, [&] { order << "lists"; });
        const Result removed = m_manager->removeComInterface("dev");
        QVERIFY(removed);
        QCOMPARE(removed.message(), QString());
        QCOMPARE(order, QStringList({"removed", "active", "lists"}));
        QCOMPARE(takeCalls(m_test), QStringList({"removeInstance:dev"}));
        QVERIFY(m_manager->activeComInterfaceNames().isEmpty());
        QVERIFY(!m_manager->signalLists().contains("dev"));
    }

    void refusedCreationsLeaveNoTrace()
    {
        QVERIFY(m_manager->createComInterface("dev", "Test"));

        // Names are unique across plug-in types: "dev" is taken although the second request asks
        // for another type.
        QTest::ignoreMessage(QtWarningMsg, "Com interface with name \"dev\" already exists");
        Result result = m_manager->createComInterface("dev", "Other Test");
        QVERIFY(!result);
        QCOMPARE(result.message(), QStringLiteral("Com interface with name dev already exists"));

        QTest::ignoreMessage(QtWarningMsg, "Plugin \"Nope\" not loaded.");
        QTest::ignoreMessage(QtWarningMsg, "Failed to create interface of type \"Nope\"");
        result = m_manager->createComInterface("x", "Nope");
        // The returned message leaves out the type, which only the logged warning names.
        QCOMPARE(result.message(), QStringLiteral("Failed to create interface of type"));

        QTest::ignoreMessage(QtWarningMsg, "Failed to create interface of type \"Test\"");
        // The test plug-in turns down any name that starts with "refuse", so here the type is
        // known and the instance itself is refused.
        QVERIFY(!m_manager->createComInterface("refused", "Test"));

        QCOMPARE(m_manager->activeComInterfaceNames(), QStringList({"dev"}));
        // An entry for "x" or "refused" in this map would be a leftover of a failed creation.
        QCOMPARE(m_manager->signalLists().keys(), QStringList({"dev"}));

        QTest::ignoreMessage(QtWarningMsg, "No com interface found with name \"x\"");
        result = m_manager->removeComInterface("x");
        QCOMPARE(result.message(), QStringLiteral("No com interface found with name x"));
    }

    void connectAndDisconnectThroughThePlugin()
    {
        QSignalSpy states(m_manager.get(), &ComManager::stateChanged);
        QSignalSpy busy(m_manager.get(), &ComManager::anyInterfaceIsBusyChanged);
        // A signal list may arrive ahead of its instance. The manager keeps it and hands it over
        // after the creation but before the connect, as the expected calls below show.
        m_manager->setSignalList("dev", {TestSignals::SignalForm(DataType::Int16).range(0, 10).config("a")}); // before the instance exists

        m_manager->connectInterface({{"host", "10.0.0.1"}}, "dev", "Test");
        QCOMPARE(takeCalls(m_test),
                 QStringList({"createInstance:dev", "setClockAnchor", "setSignalList:dev:1", "connect:dev:10.0.0.1"}));
        // This state is the manager's own: the plug-in has merely noted the connect and reported
        // nothing yet.
        QCOMPARE(states.takeFirst(), QVariantList({"dev", QVariant::fromValue(State::Connecting)}));
        QVERIFY(m_manager->anyInterfaceIsBusy());
        QCOMPARE(busy.size(), 1);
        QCOMPARE(m_manager->comState("dev"), State::Connecting); // the state the views were sent

        // A connect under way already blocks the removal, not just an established link.
        const Result refused = m_manager->removeComInterface("dev");
        QCOMPARE(refused.message(), QStringLiteral("dev is active. Please disconnect before removing."));

        report(m_test, "dev", State::Connected);
        QCOMPARE(states.takeFirst(), QVariantList({"dev", QVariant::fromValue(State::Connected)}));
        QCOMPARE(m_manager->comState("dev"), State::Connected);

        // Connecting again while connected only repeats the state.
        m_manager->connectInterface({}, "dev", "Test");
        QVERIFY(takeCalls(m_test).isEmpty());
        QCOMPARE(states.takeFirst(), QVariantList({"dev", QVariant::fromValue(State::Connected)}));

        m_manager->disConnect("dev");
        QCOMPARE(takeCalls(m_test), QStringList({"disconnect:dev"}));
        QCOMPARE(states.takeFirst(), QVariantList({"dev", QVariant::fromValue(State::DisConnecting)}));
        report(m_test, "dev", State::DisConnected);
        QVERIFY(!m_manager->anyInterfaceIsBusy());
        // Two changes for the whole cycle: idle to busy at the connect and back to idle at the
        // end. The steps through Connected and DisConnecting keep the manager busy and emit
        // nothing.
        QCOMPARE(busy.size(), 2);
        QVERIFY(m_manager->removeComInterface("dev"));
        QCOMPARE(m_manager->comState("dev"), State::DisConnected);

        m_manager->disConnect("unknown");
        // Filtered because the list still holds the removeInstance call from above.
        QVERIFY(takeCalls(m_test).filter("disconnect").isEmpty());
    }

    // A second connect made before the plug-in reported the first (a double click; the status bar and
    // the sessions page at once) repeats the state and never reaches the plug-in, which would refuse
    // it with a warning.
    void aConnectOnItsWayIsNotRequestedAgain()
    {
        QSignalSpy states(m_manager.get(), &ComManager::stateChanged);
        m_manager->connectInterface({}, "dev", "Test");
        // The configuration is empty, so nothing follows the last colon.
        QCOMPARE(takeCalls(m_test).filter("connect:"), QStringList({"connect:dev:"}));

        m_manager->connectInterface({}, "dev", "Test");
        QVERIFY(takeCalls(m_test).isEmpty());
        // One Connecting for each request, although the plug-in was asked once.
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.last(), QVariantList({"dev", QVariant::fromValue(State::Connecting)}));
        QVERIFY(m_manager->anyInterfaceIsBusy());

        report(m_test, "dev", State::Connected);
        QCOMPARE(m_manager->comState("dev"), State::Connected);
    }

    void stateQueryForgetsARemovedInstance()
    {
        prepare("dev", State::Connected);
        report(m_test, "dev", State::ConnectionLost);
        QCOMPARE(m_manager->comState("dev"), State::ConnectionLost);
        // ConnectionLost counts as idle, so the instance can be removed without a disconnect.
        QVERIFY(m_manager->removeComInterface("dev"));
        QCOMPARE(m_manager->comState("dev"), State::DisConnected);

        // A new instance of the same name starts from nothing, not from its predecessor's last state.
        QVERIFY(m_manager->createComInterface("dev", "Test"));
        QCOMPARE(m_manager->comState("dev"), State::DisConnected);
    }

    void disconnectOfAnIdleInstanceChangesNothing_data()
    {
        QTest::addColumn<State>("lastState");
        QTest::addRow("after a disconnect") << State::DisConnected;
        QTest::addRow("after a failed connect") << State::ConnectError;
        QTest::addRow("after a lost link") << State::ConnectionLost;
    }

    void disconnectOfAnIdleInstanceChangesNothing()
    {
        QFETCH(State, lastState);
        // Each row starts from a connected instance and then reports its last state, so that the
        // manager has seen the link come up and end.
        prepare("dev", State::Connected);
        report(m_test, "dev", lastState);
        takeCalls(m_test);
        QSignalSpy states(m_manager.get(), &ComManager::stateChanged);

        m_manager->disConnect("dev");
        QVERIFY(takeCalls(m_test).isEmpty()); // nothing to stop, and no plug-in would answer
        // No DisConnecting may be sent: the plug-in would never follow it with a final state, and
        // the instance would appear busy for good.
        QCOMPARE(states.size(), 0);
        QCOMPARE(m_manager->comState("dev"), lastState);
        QVERIFY(!m_manager->anyInterfaceIsBusy());
    }

    void connectWithAnUnknownTypeReportsConnectError()
    {
        QSignalSpy states(m_manager.get(), &ComManager::stateChanged);
        // A failed creation logs two warnings, one that the plug-in is not loaded and one that the
        // creation failed. The pattern fits either, so it is announced twice and their order does
        // not matter.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not loaded|Failed to create"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not loaded|Failed to create"));
        m_manager->connectInterface({}, "dev", "Nope");
        // ConnectError comes alone; no Connecting is sent for an instance that could not be
        // created.
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.at(0), QVariantList({"dev", QVariant::fromValue(State::ConnectError)}));
        QVERIFY(!m_manager->anyInterfaceIsBusy());
    }

    void stateReportsOfUnknownInstancesAreDropped()
    {
        QSignalSpy states(m_manager.get(), &ComManager::stateChanged);
        QVERIFY(m_manager->createComInterface("dev", "Test"));
        // Emitted directly on the plug-in, under a name the manager never created.
        emit m_test->stateChanged("ghost", State::Connected);
        QVERIFY(states.isEmpty());
        QCOMPARE(m_manager->comState("ghost"), State::DisConnected);
    }

    // An error while the plug-in still holds the instance connected must not make it idle.
    void errorWhileConnectedFollowsThePluginState()
    {
        prepare("dev", State::Connected);
        QSignalSpy states(m_manager.get(), &ComManager::stateChanged);
        QSignalSpy errors(m_manager.get(), &ComManager::errorOccurred);

        // The plug-in's own state is still Connected, so the error text is passed on and the state
        // stays as it is.
        emit m_test->errorOccurred("dev", "checksum failures");
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0), QVariantList({"dev", "checksum failures"}));
        QVERIFY(states.isEmpty());
        QCOMPARE(m_manager->comState("dev"), State::Connected);
        QVERIFY(m_manager->anyInterfaceIsBusy());
        QVERIFY(!m_manager->removeComInterface("dev"));

        QSignalSpy done(m_manager.get(), &ComManager::allInterfacesDisconnected);
        m_manager->disconnectAll();
        QCOMPARE(takeCalls(m_test), QStringList({"disconnect:dev"}));
        QVERIFY(done.isEmpty());
        report(m_test, "dev", State::DisConnected);
        // The end is announced when the plug-in reports it, not when the disconnect is requested.
        QCOMPARE(done.size(), 1);
    }

    // A plug-in that reports only an error (it holds the instance idle) settles it as ConnectError.
    void errorOfAnIdleInstanceSettlesItAsConnectError()
    {
        QVERIFY(m_manager->createComInterface("dev", "Test"));
        m_manager->connectInterface({}, "dev", "Test");
        QVERIFY(m_manager->anyInterfaceIsBusy());
        QSignalSpy states(m_manager.get(), &ComManager::stateChanged);

        // The plug-in never reported a state for "dev", while the manager shows Connecting since
        // the request. The error resolves this difference: without it the manager would wait for a
        // report that does not come.
        emit m_test->errorOccurred("dev", "Instance not found");
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.at(0), QVariantList({"dev", QVariant::fromValue(State::ConnectError)}));
        QCOMPARE(m_manager->comState("dev"), State::ConnectError);
        QVERIFY(!m_manager->anyInterfaceIsBusy());
        QVERIFY(m_manager->removeComInterface("dev"));
    }

    void disconnectAllWithoutBusyInstances()
    {
        QSignalSpy done(m_manager.get(), &ComManager::allInterfacesDisconnected);
        m_manager->disconnectAll();
        QCOMPARE(done.size(), 0); // no instance at all: nothing to report

        prepare("a", State::DisConnected);
        prepare("b", State::ConnectionLost);
        m_manager->disconnectAll();
        // With instances that are all idle already, the signal comes before disconnectAll returns
        // and no plug-in is called.
        QCOMPARE(done.size(), 1);
        QVERIFY(takeCalls(m_test).isEmpty());
    }

    void disconnectAllWaitsForEveryBusyInstance()
    {
        prepare("a", State::Connected);
        prepare("b", State::Reconnecting);
        // ConnectError is idle, so this instance must get neither a disconnect nor a
        // DisConnecting.
        prepare("idle", State::ConnectError);
        QVERIFY(m_manager->createComInterface("other", "Other Test"));
        m_manager->connectInterface({}, "other", "Other Test"); // connect in flight, no state reported yet
        takeCalls(m_other);

        QSignalSpy done(m_manager.get(), &ComManager::allInterfacesDisconnected);
        QSignalSpy states(m_manager.get(), &ComManager::stateChanged);
        m_manager->disconnectAll();
        QStringList calls = takeCalls(m_test);
        // Sorted, because the order in which the instances are disconnected is not part of the
        // test.
        calls.sort();
        QCOMPARE(calls, QStringList({"disconnect:a", "disconnect:b"}));
        QCOMPARE(takeCalls(m_other), QStringList({"disconnect:other"}));
        QCOMPARE(states.size(), 3); // DisConnecting for each of them

        // Three instances are awaited: "a", "b" and "other". "a" ends here, the late Connecting of
        // "other" ends nothing, and "b" ends by losing its link. That leaves "other" open, so the
        // signal is still due until its DisConnected arrives.
        report(m_test, "a", State::DisConnected);
        report(m_other, "other", State::Connecting); // the in-flight connect surfaces late
        report(m_test, "b", State::ConnectionLost);
        QCOMPARE(done.size(), 0);
        report(m_other, "other", State::DisConnected);
        QCOMPARE(done.size(), 1);

        // A later cycle of an instance must not announce the end a second time: the wait was over
        // with the first signal.
        report(m_test, "a", State::Connecting);
        report(m_test, "a", State::DisConnected);
        QCOMPARE(done.size(), 1);
    }

    void batchRelay_data()
    {
        // Each row gives a batch and the signals expected from it, written as text: "batch:" with
        // the number of samples, then "data:" with the values. The full batch has to go out before
        // the latest values.
        QTest::addColumn<DataBatch>("input");
        QTest::addColumn<QStringList>("expected");

        QTest::addRow("samples and latest values")
            << batch("dev", {sample(1, {1, 2}), sample(2, {3, 4})}, {5, 6}) << QStringList{"batch:2", "data:5,6"};
        // Without latest values the last sample stands in: samples {1, 2} and {3, 4} give
        // "data:3,4".
        QTest::addRow("samples only: latest from the last sample")
            << batch("dev", {sample(1, {1, 2}), sample(2, {3, 4})}, {}) << QStringList{"batch:2", "data:3,4"};
        // Without samples there is nothing to record, so batchReceived is left out and
        // dataReceived still comes.
        QTest::addRow("latest values only") << batch("dev", {}, {7}) << QStringList{"data:7"};
        QTest::addRow("empty") << batch("dev", {}, {}) << QStringList();
    }

    void batchRelay()
    {
        QFETCH(DataBatch, input);
        QFETCH(QStringList, expected);
        QVERIFY(m_manager->createComInterface("dev", "Test"));
        QStringList seen;
        connect(m_manager.get(), &ComManager::batchReceived, this, [&](const QString &name, const DataBatch &b) {
            // A failed QCOMPARE in here leaves the lambda alone, but the test is still marked as
            // failed.
            QCOMPARE(name, QStringLiteral("dev"));
            seen << QStringLiteral("batch:%1").arg(b.samples.size());
        });
        connect(m_manager.get(), &ComManager::dataReceived, this, [&](const QString &name, const SignalValuesList &v) {
            QCOMPARE(name, QStringLiteral("dev"));
            QStringList values;
            for (double value : v)
                values << QString::number(value);
            seen << "data:" + values.join(',');
        });
        emit m_test->dataReceived("dev", input);
        QCOMPARE(seen, expected);
    }

    void everyBatchReachesTheLogThreadOnceAndInOrder()
    {
        QVERIFY(m_manager->createComInterface("a", "Test"));
        QVERIFY(m_manager->createComInterface("b", "Test"));
        // Removing and creating "b" again checks that no connection of the first instance
        // survives. A leftover one would deliver batches twice.
        QVERIFY(m_manager->removeComInterface("b"));
        QVERIFY(m_manager->createComInterface("b", "Test"));

        m_manager->initializeLogging();
        QThread *logThread = m_manager->logThread();
        QVERIFY(logThread && logThread->isRunning());
        QTest::ignoreMessage(QtWarningMsg, "ComManager::initializeLogging() - logging already initialized");
        // A second call must leave the running thread in place, or objects already moved to it
        // would lose their event loop.
        m_manager->initializeLogging();
        QCOMPARE(m_manager->logThread(), logThread);

        LogThreadBatches sink;
        // The queued connection below runs the slot in the thread the sink lives in, so the move
        // decides where batches arrive.
        sink.moveToThread(logThread);
        connect(m_manager.get(), &ComManager::batchReceived, &sink, &LogThreadBatches::onBatchReceived, Qt::QueuedConnection);
        // Odd numbers go to "a" and even ones to "b": 1 to "a", 2 to "b", 3 to "a". The sink must
        // see 1 to 50 without a gap, so the order holds across instances and not merely within
        // one.
        for (qint64 t = 1; t <= 50; ++t)
            emit m_test->dataReceived(t % 2 ? "a" : "b", batch({}, {sample(t, {double(t)})}, {}));
        QTRY_COMPARE(sink.firstTimestamps.size(), 50);
        for (qint64 t = 1; t <= 50; ++t)
            QCOMPARE(sink.firstTimestamps.at(t - 1), t);
        QCOMPARE(sink.threads.constFirst(), logThread);
        // Hand the sink back before the manager stops the log thread.
        QThread *testThread = thread();
        // moveToThread has to be called from the object's current thread, hence the detour through
        // the log thread. The blocking call returns after the move, so the sink can be destroyed
        // on this thread when the test ends.
        QMetaObject::invokeMethod(&sink, [&sink, testThread] { sink.moveToThread(testThread); },
                                  Qt::BlockingQueuedConnection);
        QCOMPARE(sink.thread(), testThread);
    }

    // The manager reaches the recording coordinator only through its signals: a configuration, a signal
    // list and a batch sent here must come back as a recording file and the coordinator's notices.
    void theLogThreadRecordsWhatTheManagerRelays()
    {
        QTemporaryDir logRoot;
        QVERIFY(m_manager->createComInterface("dev", "Test"));
        m_manager->initializeLogging();
        QSignalSpy stats(m_manager.get(), &ComManager::fileLogStatsChanged);
        QSignalSpy stopped(m_manager.get(), &ComManager::logRunStopped);
        QSignalSpy archived(m_manager.get(), &ComManager::runArchived);

        // Two signals, to match the two values in each sample sent below.
        m_manager->setSignalList("dev", {TestSignals::SignalForm(DataType::Int16).range(0, 10).config("a"), TestSignals::SignalForm(DataType::Int16).range(0, 10).config("b")});
        LoggingConfig config;
        config.enabled = true;
        config.filePath = logRoot.path();
        config.sessionId = "0b7c2a52-5c8e-4d0f-9a43-0d3f7a1d2c11";
        config.sessionStart = QDateTime::currentDateTimeUtc();
        config.deviceId = "test-host";
        m_manager->setLogConfig(config);
        emit m_test->dataReceived("dev", batch({}, {sample(1000, {1, 2}), sample(2000, {3, 4})}, {}));

        // The statistics come back from the log thread, so they are waited for.
        QTRY_VERIFY(!stats.isEmpty());
        const QString runFolder = logRoot.filePath("sessions/" + config.sessionId);
        QTRY_VERIFY(QDir(runFolder).entryList({"*.tdmx"}, QDir::Files).contains("dev-000.tdmx"));

        // The same configuration with recording switched off ends the run, and the stop notice
        // names its session.
        config.enabled = false;
        m_manager->setLogConfig(config);
        QTRY_COMPARE(stopped.size(), 1);
        QCOMPARE(stopped.at(0).at(0).toString(), config.sessionId);
        // The stopped run is converted on the archive thread; wait for it before the folder goes.
        QTRY_COMPARE_WITH_TIMEOUT(archived.size(), 1, 30000);
        QCOMPARE(archived.at(0), QVariantList({config.sessionId, 1, 0}));
    }

    void signalListsAndLoggingRegistration()
    {
        QSignalSpy lists(m_manager.get(), &ComManager::signalListChanged);
        QSignalSpy registered(m_manager.get(), &ComManager::interfaceRegistered);
        QSignalSpy reads(m_manager.get(), &ComManager::signalFileRead);

        // The test plug-in answers before the call returns: the read is over with its list.
        QVERIFY(m_manager->setSignalListFilePath("/data/pressure.json", "dev", "Test"));
        // The last call is looked at, because the request first had to create the instance.
        QCOMPARE(takeCalls(m_test).constLast(), QStringLiteral("setSignalListFilePath:dev:/data/pressure.json"));
        QCOMPARE(reads.size(), 1);
        QCOMPARE(reads.at(0), QVariantList({"dev", "/data/pressure.json", true}));
        QVERIFY(!m_manager->isReadingSignalFile("dev"));
        QCOMPARE(m_manager->signalLists().value("dev").constFirst().dataSignal.name(), QStringLiteral("pressure"));
        QCOMPARE(lists.size(), 1);
        QCOMPARE(registered.size(), 0); // only once logging is initialised

        m_manager->initializeLogging();
        // With logging running, a new list is also announced for recording, with its signals in
        // the given order: "x" first, then "y".
        m_manager->setSignalList("dev", {TestSignals::SignalForm(DataType::Int16).range(0, 10).config("x"), TestSignals::SignalForm(DataType::Int16).range(0, 10).config("y")});
        QCOMPARE(takeCalls(m_test), QStringList({"setSignalList:dev:2"}));
        QCOMPARE(registered.size(), 1);
        const auto registeredSignals = registered.at(0).at(1).value<QList<DataSignal>>();
        QCOMPARE(registeredSignals.size(), 2);
        QCOMPARE(registeredSignals.at(1).name(), QStringLiteral("y"));
        using SignalListMap = QMap<QString, QList<ComSignalConfig>>;
        QCOMPARE(lists.constLast().at(0).value<SignalListMap>().value("dev").size(), 2);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not loaded|Failed to create"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not loaded|Failed to create"));
        // The instance cannot be created for an unknown type, so the request returns the message
        // of the failed creation.
        QCOMPARE(m_manager->setSignalListFilePath("/x.json", "new", "Nope").message(),
                 QStringLiteral("Failed to create interface of type"));
    }

    // A question about a plug-in type goes to the plug-in of that type and leaves no instance behind;
    // an unknown type answers empty, with a warning.
    void queriesByPluginType()
    {
        // Runs the same questions against both plug-ins. The tag is part of the default signal's
        // name, "default first" or "default other", and so tells which of them answered.
        for (const auto &[type, plugin, tag] : {std::tuple{"Test", m_test, "first"}, std::tuple{"Other Test", m_other, "other"}}) {
            takeCalls(plugin);
            const QList<ConfigFieldDescriptor> fields = m_manager->configFieldsAsVariant(type);
            QCOMPARE(fields.size(), 2);
            QCOMPARE(fields.at(1).type, QStringLiteral("password"));
            QCOMPARE(m_manager->getSignalDiscoveryMode(type), int(Enums::SignalDiscoveryMode::HybridDiscover));
            const QList<ComSignalConfig> defaults = m_manager->getDefaultSignals(type);
            QCOMPARE(defaults.size(), 1);
            QCOMPARE(defaults.constFirst().dataSignal.name(), QStringLiteral("default %1").arg(QLatin1String(tag)));
            // An empty list proves that no temporary instance was made for the answers: the
            // plug-in would have recorded its creation and removal.
            QCOMPARE(takeCalls(plugin), QStringList());
        }
        QVERIFY(m_manager->activeComInterfaceNames().isEmpty());

        QTest::ignoreMessage(QtWarningMsg, "Plugin \"Nope\" not loaded.");
        QTest::ignoreMessage(QtWarningMsg, "Failed to create interface of type \"Nope\"");
        QVERIFY(m_manager->configFieldsAsVariant("Nope").isEmpty());
        QTest::ignoreMessage(QtWarningMsg, "Plugin \"Nope\" not loaded.");
        QTest::ignoreMessage(QtWarningMsg, "ComManager::getSignalDiscoveryMode - unknown plugin type: \"Nope\"");
        // The mode is returned as a number, and an unknown type gives 0.
        QCOMPARE(m_manager->getSignalDiscoveryMode("Nope"), 0);
        QTest::ignoreMessage(QtWarningMsg, "Plugin \"Nope\" not loaded.");
        QTest::ignoreMessage(QtWarningMsg, "ComManager::getDefaultSignals - unknown plugin type: \"Nope\"");
        QVERIFY(m_manager->getDefaultSignals("Nope").isEmpty());
    }

    void statisticsAndPassThroughRelays()
    {
        // An unknown instance gives an empty map, not one filled with zeros.
        QVERIFY(m_manager->getInterfaceStatistics("dev").isEmpty());
        QVERIFY(m_manager->createComInterface("dev", "Test"));
        emit m_test->dataReceived("dev", batch({}, {sample(1, {1}), sample(2, {2})}, {}));
        const QVariantMap statistics = m_manager->getInterfaceStatistics("dev");
        QCOMPARE(statistics.keys(), QStringList({"framesDropped", "framesReceived", "lastDropReason",
                                                 "msSinceLastFrame", "samplesReceived"}));
        // A batch counts as one frame however many samples it has: one batch of two samples gives
        // 1 and 2.
        QCOMPARE(statistics.value("framesReceived").toULongLong(), 1u);
        QCOMPARE(statistics.value("samplesReceived").toULongLong(), 2u);
        QVERIFY(statistics.value("msSinceLastFrame").toLongLong() >= 0);

        QSignalSpy raw(m_manager.get(), &ComManager::rawDataReceived);
        QSignalSpy found(m_manager.get(), &ComManager::discoveryItemFound);
        QSignalSpy ended(m_manager.get(), &ComManager::discoveryEnded);
        // Set up after the batch was sent and still in time, since the notice waits for the event
        // loop, which has not run since.
        QSignalSpy health(m_manager.get(), &ComManager::healthChanged);
        emit m_test->rawDataReceived("dev", RawFrame{"abc", 5});
        DiscoveredItem item;
        item.key = "topic/a";
        emit m_test->discoveryItemFound("dev", item);
        emit m_test->discoveryEnded("dev");
        QCOMPARE(raw.size(), 1);
        QCOMPARE(raw.at(0).at(1).value<RawFrame>().bytes, QByteArray("abc"));
        QCOMPARE(found.at(0).at(1).value<DiscoveredItem>().key, QStringLiteral("topic/a"));
        QCOMPARE(ended.size(), 1);
        QTRY_COMPARE(health.size(), 1); // the plug-in's coalesced notice after the batch above

        m_manager->startDiscovery({}, "scan", "Test");
        m_manager->stopDiscovery("scan");
        // The first two calls belong to the creation of "dev" and are skipped. Starting a
        // discovery creates its instance "scan" when there is none.
        QCOMPARE(takeCalls(m_test).mid(2), QStringList({"createInstance:scan", "setClockAnchor",
                                                        "startDiscovery:scan", "stopDiscovery:scan"}));
    }

    void linkNoticesFollowThePluginStates()
    {
        // Without delay a notice is due at the next turn of the event loop instead of after the
        // usual seconds.
        m_manager->linkNotifier()->setWarnDelayMs(0);
        m_manager->linkNotifier()->setRecoverDelayMs(0);
        prepare("dev", State::Connected);
        QSignalSpy notices(m_manager.get(), &ComManager::linkNotification);

        report(m_test, "dev", State::NotReceivingData);
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0), QVariantList({"dev", "Stopped receiving data", QVariant::fromValue(Severity::Warning)}));
        report(m_test, "dev", State::Connected);
        QTRY_COMPARE(notices.size(), 2);
        QCOMPARE(notices.at(1), QVariantList({"dev", "Receiving data again", QVariant::fromValue(Severity::Success)}));

        // A removed instance forgets its pending notice.
        report(m_test, "dev", State::Reconnecting);
        report(m_test, "dev", State::DisConnected);
        report(m_test, "dev", State::NotReceivingData);
        report(m_test, "dev", State::DisConnected);
        QVERIFY(m_manager->removeComInterface("dev"));
        // Gives the timers time to run out, so that a notice still pending for the removed
        // instance would show up in the count.
        QVERIFY(TimerWaits::letPeriodsPass(0, 10));
        QCOMPARE(notices.size(), 2);
    }

    void diagnosticsAreShownOnceThenSummarised()
    {
        // The defaults are checked first because the summary further down depends on them: 5000 ms
        // becomes "5s" in its text.
        QCOMPARE(m_manager->diagnosticAggregator().windowMs(), 5000);
        QCOMPARE(m_manager->linkNotifier()->warnDelayMs(), 2000);
        QCOMPARE(m_manager->linkNotifier()->recoverDelayMs(), 1500);
        QVERIFY(m_manager->createComInterface("a", "Test"));
        QVERIFY(m_manager->createComInterface("b", "Test"));
        QSignalSpy notices(m_manager.get(), &ComManager::linkNotification);

        // Every diagnostic is logged, shown or not.
        for (int i = 0; i < 12; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ComManager::onComInterfaceDiagnostic - \"[ab]\" : "));
        // Nine warnings, one error and two infos make the 12 logged lines announced above.
        for (int i = 0; i < 9; ++i)
            emit m_test->diagnosticOccurred("a", "bad frame", Severity::Warning);
        emit m_test->diagnosticOccurred("a", "bad frame", Severity::Error);
        emit m_test->diagnosticOccurred("b", "bad frame", Severity::Info);
        emit m_test->diagnosticOccurred("a", "other text", Severity::Info);
        // Instance and text together decide what is a repeat: "a" with "bad frame", "b" with "bad
        // frame" and "a" with "other text" are shown at once. The severity does not count, so the
        // Error for "a" gets no notice of its own here.
        QCOMPARE(notices.size(), 3);
        QCOMPARE(notices.at(0), QVariantList({"a", "bad frame", QVariant::fromValue(Severity::Warning)}));
        QCOMPARE(notices.at(1).at(0), QVariant("b"));
        QCOMPARE(notices.at(2).at(1), QVariant("other text"));

        // Ends the window by hand instead of waiting for it. Of the ten "bad frame" reports from
        // "a" one was shown, which leaves 9 for the summary. It carries Error although the notice
        // shown first was a Warning; the other two pairs had no repeats and get no summary.
        m_manager->diagnosticAggregator().flush();
        QCOMPARE(notices.size(), 4);
        QCOMPARE(notices.at(3), QVariantList({"a", QString::fromUtf8("bad frame \u2014 and 9 more in the last 5s"),
                                              QVariant::fromValue(Severity::Error)}));
        // The first flush used up the repeats, so a second one adds no notice, and the aggregator
        // stops ticking.
        m_manager->diagnosticAggregator().flush();
        QCOMPARE(notices.size(), 4);
        QVERIFY(!m_manager->diagnosticAggregator().isTicking());
    }
};

// Runs on a QCoreApplication: the tests need an event loop for timers and queued signals, but no
// display.
QTEST_GUILESS_MAIN(ComManagerTest)
#include "tst_commanager.moc"
