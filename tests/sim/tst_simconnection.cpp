/*
 * Runs the connection manager on a thread of its own and checks what it reports back: state
 * changes, data batches, raw frames and errors. Each test gets a fresh manager and recorder from
 * init(). Calls go in by method name and block until the manager has handled them, while its
 * signals come back queued and show up only when the test's event loop turns. That is why the
 * tests poll the recorder with QTRY macros, and call drain() before claiming that nothing more
 * arrives. cleanup() then takes it all down and expects the process thread count it started from.
 */
#include "tests/support/threadcount.h"

#include "plugins/sim/simconfigparser.h"
#include "plugins/sim/simconnectionmanager.h"
#include "plugins/sim/simworker.h"
#include "tests/support/timerwaits.h"

#include <QtTest>

namespace {

// Collects what the manager reports, in arrival order, on the test thread.
class Recorder : public QObject
{
    Q_OBJECT

public:
    // Holds one line per state, batch or error, such as "a Connected", "a data" or "a error:
    // text", so the order between the kinds can be checked. Raw frames add no line here.
    QStringList events;
    QList<DataBatch> batches;
    QList<RawFrame> frames;
    QStringList errors;

    void attach(SimConnectionManager *manager)
    {
        // The recorder as context object makes the lambdas run on its own thread, so the lists
        // need no lock, and the connections end when the recorder is deleted.
        connect(manager, &SimConnectionManager::dataProcessed, this, [this](const QString &name, const DataBatch &batch) {
            events << QStringLiteral("%1 data").arg(name);
            batches << batch;
        });
        connect(manager, &SimConnectionManager::rawDataProcessed, this,
                [this](const QString &, const RawFrame &frame) { frames << frame; });
        connect(manager, &SimConnectionManager::comStateChanged, this, [this](const QString &name, Enums::ComState state) {
            // The text is the enumerator's own spelling, hence "DisConnected" in the expected
            // lists. Passing both texts to one arg() call fills the places in a single pass, so a
            // percent sign in the name is not taken for a place.
            events << QStringLiteral("%1 %2").arg(name, QString::fromLatin1(QMetaEnum::fromType<Enums::ComState>().valueToKey(int(state))));
        });
        connect(manager, &SimConnectionManager::errorOccurred, this, [this](const QString &name, const QString &message) {
            events << QStringLiteral("%1 error: %2").arg(name, message);
            errors << message;
        });
    }

    // The events without the data lines.
    QStringList states() const
    {
        QStringList result;
        for (const QString &event : events) {
            // Error lines stay in, so a failed connect counts four entries: three states and the
            // error.
            if (!event.endsWith(QLatin1String(" data")))
                result << event;
        }
        return result;
    }
};

// A signalCount of 0 leaves the list empty, which is how a test asks for a connect that must fail.
// The zero has to be caught here, because predictableSignals(0) would give one signal.
SimConfigData makeConfig(const QString &name, int signalCount = 3, const QString &mode = QStringLiteral("Predictable"))
{
    SimConfigData config;
    config.instanceName = name;
    config.mode = mode;
    // At 100 Hz the worker ticks every 10 ms, so waiting for five batches of one sample takes
    // about 50 ms.
    config.updateRate = 100;
    if (signalCount > 0)
        config.dataSignals = SimConfigParser::predictableSignals(signalCount);
    return config;
}

} // namespace

// The manager runs on a thread of its own and is reached by name, as the plug-in object does it.
class SimConnectionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Calls by name match their arguments by type name, so the type is registered under the
        // spelling the method signatures use, before the first call.
        qRegisterMetaType<SimConfigData>("SimConfigData");
        // The baseline is read before init() starts the first manager thread. It counts the whole
        // process, so a thread that outlives its test makes cleanup() fail.
        m_threadsBefore = processThreadCount();
    }

    // Runs before each test function. The manager is made without a parent, since an object with a
    // parent cannot be moved to another thread, and the recorder is attached before the thread
    // starts, so no early signal is lost.
    void init()
    {
        m_thread = new QThread;
        m_manager = new SimConnectionManager;
        m_manager->moveToThread(m_thread);
        // finished is emitted on the ending thread, which still handles deferred deletions after
        // its event loop has stopped. The manager is thus destroyed on the thread it lives on.
        connect(m_thread, &QThread::finished, m_manager, &QObject::deleteLater);
        m_recorder = new Recorder;
        m_recorder->attach(m_manager);
        m_thread->start();
    }

    // Runs after each test, failed ones too. The order matters: the connections are closed while
    // the manager's event loop still answers, then the loop is ended, and the thread object is
    // deleted only after wait() has succeeded, because deleting a running QThread aborts the
    // program.
    void cleanup()
    {
        if (m_thread) {
            QVERIFY(QMetaObject::invokeMethod(m_manager, "disconnectAll", Qt::BlockingQueuedConnection));
            m_thread->quit();
            QVERIFY(m_thread->wait(3000));
        }
        delete m_thread;
        m_thread = nullptr;
        // The manager is gone by now, and queued calls still waiting for the recorder are dropped
        // with it.
        delete m_recorder;
        m_recorder = nullptr;
        // Every worker thread and the manager thread are gone (the system may take a moment to reap them).
        QTRY_COMPARE(processThreadCount(), m_threadsBefore);
    }

    // A call by name is resolved at run time, so renaming a slot or changing its parameters still
    // compiles and fails only when called. The signatures are in Qt's normalized form, where a
    // const reference is written as the plain type.
    void methodsInvokedByNameExist()
    {
        const QMetaObject *manager = &SimConnectionManager::staticMetaObject;
        for (const char *method : {"initialize()", "addConnection(SimConfigData)", "removeConnection(QString)",
                                   "connect(SimConfigData)", "disconnect(QString)", "disconnectAll()",
                                   "connectionCount()", "hasConnection(QString)"}) {
            QVERIFY2(manager->indexOfMethod(method) >= 0, method);
        }
        QVERIFY(SimWorker::staticMetaObject.indexOfMethod("start()") >= 0);
        QVERIFY(SimWorker::staticMetaObject.indexOfMethod("stop()") >= 0);
    }

    void addConnectionRejectsEmptyAndTakenNames()
    {
        QVERIFY(add(makeConfig(QStringLiteral("a"))));
        // ignoreMessage() swallows one message with exactly this text, and the test fails if it
        // never comes, so each refusal is checked for its warning as well as for its false result.
        QTest::ignoreMessage(QtWarningMsg, "SimConnectionManager::addConnection() - empty instance name");
        QVERIFY(!add(makeConfig(QString())));
        QTest::ignoreMessage(QtWarningMsg, "SimConnectionManager::addConnection() - instance already exists: \"a\"");
        QVERIFY(!add(makeConfig(QStringLiteral("a"))));
        // The refused calls left the one good entry in place.
        QCOMPARE(count(), 1);
        QTest::ignoreMessage(QtWarningMsg, "SimConnectionManager::connect() - instance not found: \"b\"");
        QVERIFY(!invokeBool("connect", Q_ARG(SimConfigData, makeConfig(QStringLiteral("b")))));
        QTest::ignoreMessage(QtWarningMsg, "SimConnectionManager::disconnect() - instance not found: \"b\"");
        QVERIFY(!invokeBool("disconnect", Q_ARG(QString, QStringLiteral("b"))));
        QTest::ignoreMessage(QtWarningMsg, "SimConnectionManager::removeConnection() - instance not found: \"b\"");
        QVERIFY(!invokeBool("removeConnection", Q_ARG(QString, QStringLiteral("b"))));
    }

    void connectDeliversBatchesUntilDisconnect()
    {
        QVERIFY(add(makeConfig(QStringLiteral("Demo"))));
        QVERIFY(invokeBool("connect", Q_ARG(SimConfigData, makeConfig(QStringLiteral("Demo")))));
        QTRY_VERIFY(m_recorder->batches.size() >= 5);
        QVERIFY(invokeBool("disconnect", Q_ARG(QString, QStringLiteral("Demo"))));
        // Four states are Connecting, Connected, DisConnecting and DisConnected. The drain after
        // them gives a late batch the chance to show up and spoil the check of the last event.
        QTRY_COMPARE(m_recorder->states().size(), 4);
        drain();

        QCOMPARE(m_recorder->states(), QStringList({"Demo Connecting", "Demo Connected", "Demo DisConnecting",
                                                    "Demo DisConnected"}));
        // Nothing arrives after the instance reported DisConnected, even what the worker had queued.
        QCOMPARE(m_recorder->events.last(), QStringLiteral("Demo DisConnected"));
        for (const DataBatch &batch : std::as_const(m_recorder->batches)) {
            QCOMPARE(batch.instanceName, QStringLiteral("Demo"));
            QCOMPARE(batch.samples.size(), 1);
            // Predictable mode repeats the same row on each tick: signal_k carries k + 1, so three
            // signals give 1, 2, 3, and the raw frame is that row as text joined by commas.
            QCOMPARE(batch.samples.first().values, QList<double>({1, 2, 3}));
            QVERIFY(batch.latestValues.isEmpty());
        }
        QVERIFY(!m_recorder->frames.isEmpty());
        QCOMPARE(m_recorder->frames.first().bytes, QByteArray("1,2,3"));
    }

    void secondConnectOnlyWarns()
    {
        QVERIFY(add(makeConfig(QStringLiteral("a"))));
        QVERIFY(invokeBool("connect", Q_ARG(SimConfigData, makeConfig(QStringLiteral("a")))));
        QTest::ignoreMessage(QtWarningMsg, "SimConnection::connect() - already connected for instance: \"a\"");
        // Returns true although nothing is done: being connected already counts as success, and no
        // state is reported again.
        QVERIFY(invokeBool("connect", Q_ARG(SimConfigData, makeConfig(QStringLiteral("a")))));
        QTRY_COMPARE(m_recorder->states().size(), 2);
        drain();
        QCOMPARE(m_recorder->states(), QStringList({"a Connecting", "a Connected"}));
    }

    void reconnectReusesIdleWorker()
    {
        QVERIFY(add(makeConfig(QStringLiteral("a"))));
        // Two signals now and four later, so the size of a batch tells which run made it.
        QVERIFY(invokeBool("connect", Q_ARG(SimConfigData, makeConfig(QStringLiteral("a"), 2))));
        QVERIFY(invokeBool("disconnect", Q_ARG(QString, QStringLiteral("a"))));
        QTRY_COMPARE(m_recorder->states().size(), 4);
        // Done only after DisConnected was seen, as no batch follows that state. The first batch
        // in the list is then one of the second run.
        m_recorder->batches.clear();

        // Running the idle worker again is the normal way back, and warns of nothing.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("SimConnection")));
        QVERIFY(invokeBool("connect", Q_ARG(SimConfigData, makeConfig(QStringLiteral("a"), 4))));
        QTRY_VERIFY(!m_recorder->batches.isEmpty());
        // The reused worker runs with the new settings.
        QCOMPARE(m_recorder->batches.first().samples.first().values, QList<double>({1, 2, 3, 4}));
        QCOMPARE(m_recorder->states(), QStringList({"a Connecting", "a Connected", "a DisConnecting",
                                                    "a DisConnected", "a Connecting", "a Connected"}));
    }

    void connectWithoutSignalsEndsInConnectError()
    {
        QVERIFY(add(makeConfig(QStringLiteral("a"))));
        QTest::ignoreMessage(QtWarningMsg, "SimWorker::initializeSignalStates() - no signals to initialize");
        QTest::ignoreMessage(QtWarningMsg, "SimConnection::onWorkerError() - instance: \"a\" error: "
                                           "\"Cannot start: no signals configured\"");
        QTest::ignoreMessage(QtWarningMsg, "SimConnectionManager::onErrorOccurred() - instance: \"a\" error: "
                                           "\"Cannot start: no signals configured\"");
        // The call itself succeeds and Connected is reported, because the worker finds the empty
        // signal list only when it starts. The failure comes later, as ConnectError followed by
        // the error text.
        QVERIFY(invokeBool("connect", Q_ARG(SimConfigData, makeConfig(QStringLiteral("a"), 0))));
        QTRY_COMPARE(m_recorder->states().size(), 4);
        QCOMPARE(m_recorder->states(), QStringList({"a Connecting", "a Connected", "a ConnectError",
                                                    "a error: Cannot start: no signals configured"}));

        // The failed worker thread was torn down, and the next connect builds a new one.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("SimConnection")));
        // The entry survived the failure, so the instance can connect again without being added
        // anew.
        QVERIFY(invokeBool("connect", Q_ARG(SimConfigData, makeConfig(QStringLiteral("a"), 1))));
        QTRY_VERIFY(!m_recorder->batches.isEmpty());
    }

    void disconnectAllRemovesEveryConnection()
    {
        for (const char *name : {"a", "b", "c"})
            QVERIFY(add(makeConfig(QString::fromLatin1(name))));
        // Only "b" is connected, so "a" and "c" must vanish without reporting a state.
        QVERIFY(invokeBool("connect", Q_ARG(SimConfigData, makeConfig(QStringLiteral("b")))));
        QTRY_COMPARE(m_recorder->states().size(), 2);
        QVERIFY(QMetaObject::invokeMethod(m_manager, "disconnectAll", Qt::BlockingQueuedConnection));
        QCOMPARE(count(), 0);
        QTRY_COMPARE(m_recorder->states().size(), 4);
        drain();
        QCOMPARE(m_recorder->states(), QStringList({"b Connecting", "b Connected", "b DisConnecting",
                                                    "b DisConnected"}));
    }

    void removingConnectedInstanceDisconnectsIt()
    {
        QVERIFY(add(makeConfig(QStringLiteral("a"))));
        QVERIFY(invokeBool("connect", Q_ARG(SimConfigData, makeConfig(QStringLiteral("a")))));
        QVERIFY(invokeBool("removeConnection", Q_ARG(QString, QStringLiteral("a"))));
        // The entry is gone as soon as the call returns, while the closing states of the removed
        // instance still arrive afterwards.
        QCOMPARE(count(), 0);
        QTRY_COMPARE(m_recorder->states().size(), 4);
        QCOMPARE(m_recorder->states(), QStringList({"a Connecting", "a Connected", "a DisConnecting",
                                                    "a DisConnected"}));
    }

private:
    bool add(const SimConfigData &config) { return invokeBool("addConnection", Q_ARG(SimConfigData, config)); }

    // Lets everything already on its way arrive: what the workers handed to the manager thread is
    // handled there before a call made after it, and what that sends here runs in the next turns.
    void drain()
    {
        count();
        QVERIFY(TimerWaits::letPeriodsPass(0, 10));
    }

    // Blocks until the manager thread has answered, so that thread must be running and must not be
    // the caller's own, which would deadlock. A name that does not resolve ends the program, as
    // QVERIFY cannot be used in a function that returns a value.
    int count()
    {
        int result = -1;
        if (!QMetaObject::invokeMethod(m_manager, "connectionCount", Qt::BlockingQueuedConnection,
                                       Q_RETURN_ARG(int, result)))
            qFatal("connectionCount did not resolve");
        return result;
    }

    // The argument only points at the caller's temporary and the result at a local variable. Both
    // stay valid because the blocking call returns after the manager is done with them; a plain
    // queued call could not use them this way.
    bool invokeBool(const char *method, QGenericArgument argument)
    {
        bool result = false;
        if (!QMetaObject::invokeMethod(m_manager, method, Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, result),
                                       argument))
            qFatal("%s did not resolve", method);
        return result;
    }

    int m_threadsBefore = 0;
    QThread *m_thread = nullptr;
    // Not deleted by cleanup(): the end of m_thread deletes it.
    SimConnectionManager *m_manager = nullptr;
    Recorder *m_recorder = nullptr;
};

// Starts a QCoreApplication, so the test has an event loop but needs no display.
QTEST_GUILESS_MAIN(SimConnectionTest)
#include "tst_simconnection.moc"
