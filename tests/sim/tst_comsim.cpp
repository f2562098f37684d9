/*
 * Exercises the built comsim.so from the outside and checks what it reports: its description,
 * instance handling, generated values, state sequences, signal lists and the end of its threads.
 * The library is loaded once, but each test gets a fresh plug-in object that is deleted
 * afterwards, so instances do not carry over from one test to the next. Calls go in on the test
 * thread, while data, states and errors from running connections come back through the event loop,
 * which the QTRY macros keep turning. A result compared straight after a call, with no wait
 * between, must be there when that call returns.
 */
#include "tests/support/pluginrecorder.h"
#include "tests/support/threadcount.h"

#include "core/complugininterface.h"
#include "core/metatypes.h"
#include "tests/support/timerwaits.h"

#include <QtTest>

#include <memory>

namespace {

} // namespace

// The built plug-in file, loaded with Qt's plug-in loader and driven only through the base class,
// as the host does.
class ComSimPluginTest : public QObject
{
    Q_OBJECT

private slots:
    // A failure here makes Qt Test skip the test functions, so a library that does not load is
    // reported once, with the helper's text as the reason. The thread count is taken after
    // loading, so a thread that loading itself leaves running belongs to the baseline.
    void initTestCase()
    {
        registerSharedMetaTypes();
        const QString failure = loadProgramPlugin(m_loader, QStringLiteral("comsim.so"), QStringLiteral("SimCom"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        m_threadsBefore = processThreadCount();
    }

    // QPluginLoader::instance() hands back the same root object until that object is deleted, and
    // then builds a new one. The deletion in cleanup() is therefore what gives the next test an
    // object without instances.
    void init()
    {
        // The cast yields null for a root object of another interface, and the check below then
        // stops the test before its body can use the pointer.
        m_plugin.reset(qobject_cast<ComPluginInterface *>(m_loader.instance()));
        QVERIFY(m_plugin);
        // Recording has to start before the test connects anything, because several tests compare
        // instanceStates with the complete sequence from Connecting on.
        m_recorded.record(m_plugin.get());
    }

    // The count is polled because a thread that is ending can still be counted for a moment. One
    // that stays makes the comparison time out in the test that left it behind, not in a later
    // one.
    void cleanup()
    {
        m_plugin.reset();
        // The manager thread and every worker thread are gone once the plug-in object is.
        QTRY_COMPARE(processThreadCount(), m_threadsBefore);
    }

    // Pins the ids, types, option keys and defaults of the configuration fields. The slider
    // defaults are strings ("20", "1.0") although their limits are numbers, so changing a default
    // to a number changes what is checked here.
    void describesItself()
    {
        QCOMPARE(m_plugin->pluginType(), QStringLiteral("Simulated"));
        QVERIFY(m_plugin->isAvailable());
        QCOMPARE(m_plugin->getSignalDiscoveryMode(), Enums::SignalDiscoveryMode::FileSchema);
        QVERIFY(m_plugin->requiresSignalFile());
        QVERIFY(m_plugin->allSignals().isEmpty());

        const QList<ConfigFieldDescriptor> fields = m_plugin->getConfigFields();
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields[0].id, QStringLiteral("updateRate"));
        QCOMPARE(fields[0].label, QStringLiteral("Update Rate (Hz)"));
        QCOMPARE(fields[0].type, QStringLiteral("slider"));
        QCOMPARE(fields[0].defaultValue, QVariant(QStringLiteral("20")));
        QCOMPARE(fields[0].options, QVariantMap({{"min", 1}, {"max", 100}, {"step", 5.0}, {"suffix", " Hz"}}));
        // QVariant treats an int and a double of equal value as equal, so the map comparison above
        // would accept 1.0 for 1. The typeId checks here and below tell whole-number limits from
        // fractional ones.
        QCOMPARE(fields[0].options.value("min").typeId(), QMetaType::Int);
        QCOMPARE(fields[0].options.value("step").typeId(), QMetaType::Double);
        QCOMPARE(fields[1].id, QStringLiteral("signalVariation"));
        QCOMPARE(fields[1].label, QStringLiteral("Signal Variation"));
        QCOMPARE(fields[1].type, QStringLiteral("combo"));
        QCOMPARE(fields[1].defaultValue, QVariant(QStringLiteral("Low")));
        QCOMPARE(fields[1].options.value("model").toStringList(), QStringList({"Low", "Medium", "High"}));
        QCOMPARE(fields[2].id, QStringLiteral("noiseLevel"));
        QCOMPARE(fields[2].label, QStringLiteral("Noise Level"));
        QCOMPARE(fields[2].type, QStringLiteral("slider"));
        QCOMPARE(fields[2].defaultValue, QVariant(QStringLiteral("1.0")));
        QCOMPARE(fields[2].options, QVariantMap({{"min", 0.0}, {"max", 5.0}, {"step", 0.5}, {"decimals", 1}}));
        QCOMPARE(fields[2].options.value("max").typeId(), QMetaType::Double);
        QCOMPARE(fields[2].options.value("decimals").typeId(), QMetaType::Int);

        const QList<ComSignalConfig> defaults = m_plugin->getDefaultSignals();
        QCOMPARE(defaults.size(), 13);
        QCOMPARE(defaults.first().dataSignal.name(), QStringLiteral("Joint1Angle"));
        QCOMPARE(defaults.last().dataSignal.name(), QStringLiteral("GripperClosed"));
        // The default signals carry no protocol part, not even sim, whereas an entry read from a
        // signal-list file has sim set, as signalListFiles() checks.
        for (const ComSignalConfig &config : defaults)
            QVERIFY(!config.simatic && !config.udp && !config.mqtt && !config.can && !config.ble && !config.sim);
    }

    // Walks one name through its whole life: created, refused as a duplicate, removed, refused as
    // unknown, created again. Each ignoreMessage() must precede its call, and it also demands the
    // message: a warning that does not come fails the test.
    void createAndRemoveInstances()
    {
        QVERIFY(m_plugin->createInstance(QStringLiteral("a")));
        QTest::ignoreMessage(QtWarningMsg, "SimCom::createInstance() - empty instance name");
        QVERIFY(!m_plugin->createInstance(QString()));
        QTest::ignoreMessage(QtWarningMsg, "SimCom::createInstance() - instance already exists: \"a\"");
        QVERIFY(!m_plugin->createInstance(QStringLiteral("a")));
        QVERIFY(m_plugin->removeInstance(QStringLiteral("a")));
        QTest::ignoreMessage(QtWarningMsg, "SimCom::removeInstance() - instance not found: \"a\"");
        QVERIFY(!m_plugin->removeInstance(QStringLiteral("a")));
        // The name is free again.
        QVERIFY(m_plugin->createInstance(QStringLiteral("a")));
    }

    // The count is a QVariant so that an invalid one can stand for a config without the key. The
    // rows cover a value within range (3), one above the upper limit (50 becomes 20), one below
    // the lower limit (0 becomes 1) and the default of 5.
    void predictableModeReplacesListAndDeliversFixedValues_data()
    {
        QTest::addColumn<QVariant>("signalCount");
        QTest::addColumn<int>("simulated");
        QTest::addRow("three") << QVariant(3) << 3;
        QTest::addRow("fifty is clamped to twenty") << QVariant(50) << 20;
        QTest::addRow("zero gives one") << QVariant(0) << 1;
        QTest::addRow("absent gives five") << QVariant() << 5;
    }

    // In Predictable mode signal number i has the value i in every batch. For the row "three" each
    // batch holds one sample with the values 1, 2, 3, and the raw frame holds the text "1,2,3".
    void predictableModeReplacesListAndDeliversFixedValues()
    {
        QFETCH(QVariant, signalCount);
        QFETCH(int, simulated);

        QVERIFY(m_plugin->createInstance(QStringLiteral("P")));
        // The spies are attached before connect(), since the replaced signal list is announced
        // during that call and a later spy would miss it.
        QSignalSpy lists(m_plugin.get(), &Com::ComInterfaceBase::signalListChanged);
        QSignalSpy batches(m_plugin.get(), &Com::ComInterfaceBase::dataReceived);
        QSignalSpy frames(m_plugin.get(), &Com::ComInterfaceBase::rawDataReceived);
        QVariantMap config{{"mode", "Predictable"}, {"updateRate", 100}};
        if (signalCount.isValid())
            config.insert(QStringLiteral("signalCount"), signalCount);
        m_plugin->connect(QStringLiteral("P"), config);

        // Compared without a wait: the list for this mode is in place and announced exactly once
        // by the time connect() returns, before the first batch.
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists.first().at(0).toString(), QStringLiteral("P"));
        const auto list = lists.first().at(1).value<QList<ComSignalConfig>>();
        QCOMPARE(list.size(), simulated);
        QCOMPARE(m_plugin->allSignals().size(), simulated);

        QTRY_VERIFY(batches.size() >= 3);
        QList<double> expected;
        QByteArrayList text;
        for (int i = 1; i <= simulated; ++i) {
            expected << i;
            text << QByteArray::number(i);
        }
        for (const QList<QVariant> &arguments : std::as_const(batches)) {
            QCOMPARE(arguments.at(0).toString(), QStringLiteral("P"));
            const DataBatch batch = arguments.at(1).value<DataBatch>();
            QCOMPARE(batch.instanceName, QStringLiteral("P"));
            QCOMPARE(batch.samples.size(), 1);
            QCOMPARE(batch.samples.first().values, expected);
        }
        QVERIFY(!frames.isEmpty());
        QCOMPARE(frames.first().at(1).value<RawFrame>().bytes, text.join(','));
        // Each batch holds one sample, so samples and batches must agree. The event loop has not
        // run since the wait above, so no further batch can slip in between the two numbers.
        QCOMPARE(m_plugin->statistics(QStringLiteral("P")).samplesReceived, quint64(batches.size()));
    }

    // No watchdog is armed: the states are exactly those the connection reports.
    void stateSequenceOnConnectAndDisconnect()
    {
        QVERIFY(m_plugin->createInstance(QStringLiteral("Demo")));
        m_plugin->setSignalList(QStringLiteral("Demo"), m_plugin->getDefaultSignals());
        QSignalSpy batches(m_plugin.get(), &Com::ComInterfaceBase::dataReceived);
        m_plugin->connect(QStringLiteral("Demo"), {{"mode", "Realistic"}, {"updateRate", 50}});
        QTRY_VERIFY(batches.size() >= 3);
        QCOMPARE(batches.last().at(1).value<DataBatch>().samples.first().values.size(), 13);
        QCOMPARE(m_plugin->state(QStringLiteral("Demo")), Enums::ComState::Connected);

        m_plugin->disconnect(QStringLiteral("Demo"));
        QTRY_COMPARE(m_plugin->state(QStringLiteral("Demo")), Enums::ComState::DisConnected);
        // Counted only once DisConnected has been seen. A batch arriving after that state would
        // raise the count and fail the comparison below.
        const qsizetype delivered = batches.size();
        // Past the no-data timeout: a watchdog left armed would have fired.
        QVERIFY(TimerWaits::letPeriodsPass(m_plugin->noDataTimeoutMs(QStringLiteral("Demo")), 2));
        QCOMPARE(batches.size(), delivered);
        QCOMPARE(m_recorded.instanceStates, QStringList({"Demo Connecting", "Demo Connected", "Demo DisConnecting", "Demo DisConnected"}));
    }

    // An instance without signals still passes through Connected, because the error comes from the
    // worker once it is told to start. ConnectError then follows as the last state.
    void connectWithoutSignalsReportsConnectError()
    {
        QVERIFY(m_plugin->createInstance(QStringLiteral("empty")));
        QSignalSpy errors(m_plugin.get(), &Com::ComInterfaceBase::errorOccurred);
        // The same error is logged on its way up through SimConnection, SimConnectionManager and
        // SimCom. All four warnings are expected, so a layer that stops passing it on fails the
        // test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no signals to initialize"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SimConnection::onWorkerError"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SimConnectionManager::onErrorOccurred"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SimCom::onErrorOccurred"));
        m_plugin->connect(QStringLiteral("empty"), {});
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(errors.first().at(1).toString(), QStringLiteral("Cannot start: no signals configured"));
        QCOMPARE(m_recorded.instanceStates, QStringList({"empty Connecting", "empty Connected", "empty ConnectError"}));
    }

    // While an instance runs as Predictable its list is fixed by signalCount: the 13 default
    // signals are turned away and the 2 generated ones stay. A later connect in Realistic mode
    // makes the instance accept a list again.
    void signalListIgnoredWhilePredictable()
    {
        QVERIFY(m_plugin->createInstance(QStringLiteral("a")));
        const QList<ComSignalConfig> defaults = m_plugin->getDefaultSignals();
        m_plugin->connect(QStringLiteral("a"), {{"mode", "Predictable"}, {"signalCount", 2}});
        m_plugin->setSignalList(QStringLiteral("a"), defaults);
        QCOMPARE(m_plugin->allSignals().size(), 2);
        // A signal-list file is not read either, and the answer says so.
        QSignalSpy diagnostics(m_plugin.get(), &Com::ComInterfaceBase::diagnosticOccurred);
        // The path need not exist, as the file is not opened in this mode. The refusal is already
        // reported when the call returns, unlike the result of a real read, which arrives later.
        m_plugin->setSignalListFilePath(QStringLiteral("/nowhere/signals.json"), QStringLiteral("a"));
        QCOMPARE(diagnostics.size(), 1);
        QVERIFY(diagnostics.first().at(1).toString().contains(QStringLiteral("was not read")));
        QCOMPARE(diagnostics.first().at(2).value<Enums::NotificationSeverity>(), Enums::NotificationSeverity::Error);
        QCOMPARE(m_plugin->allSignals().size(), 2);
        // The reconnect below reuses the worker thread only once the first connect has created it.
        QTRY_COMPARE(m_plugin->state(QStringLiteral("a")), Enums::ComState::Connected);

        m_plugin->disconnect(QStringLiteral("a"));
        QTRY_COMPARE(m_plugin->state(QStringLiteral("a")), Enums::ComState::DisConnected);
        // From here to the end of this test a warning that mentions SimConnection is a failure, so
        // the reconnect has to go through without complaint from that class.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("SimConnection")));
        // The mode is changed first and the list handed over second. In the opposite order the
        // list would meet an instance last connected as Predictable.
        m_plugin->connect(QStringLiteral("a"), {{"mode", "Realistic"}});
        m_plugin->setSignalList(QStringLiteral("a"), defaults);
        QCOMPARE(m_plugin->allSignals().size(), 13);
        QTRY_COMPARE(m_plugin->state(QStringLiteral("a")), Enums::ComState::Connected);
    }

    // Follows a file from reading to simulated values, with a faulty file and an unknown instance
    // in between. The good file goes first so that there is a list for the faulty one to leave
    // untouched.
    void signalListFiles()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.json"));
        const QString bad = dir.filePath(QStringLiteral("bad.json"));
        writeFile(good, R"({"dataSignals": [{"name": "Speed", "dataType": "float32", "unit": "rpm",
                                            "minValue": 0, "maxValue": 3000, "updateRateMs": 10}]})");
        // The first entry is valid and the second lacks its dataType. The index in the message
        // counts from zero, hence dataSignals[1], and one bad entry rejects the whole file.
        writeFile(bad, R"({"dataSignals": [{"name": "Speed", "dataType": "float32"}, {"name": "Torque"}]})");

        QVERIFY(m_plugin->createInstance(QStringLiteral("f")));
        QSignalSpy lists(m_plugin.get(), &Com::ComInterfaceBase::signalListChanged);
        QSignalSpy diagnostics(m_plugin.get(), &Com::ComInterfaceBase::diagnosticOccurred);
        QSignalSpy errors(m_plugin.get(), &Com::ComInterfaceBase::errorOccurred);

        // The file is read off the calling thread; the list follows.
        m_plugin->setSignalListFilePath(good, QStringLiteral("f"));
        QCOMPARE(lists.size(), 0);
        QTRY_COMPARE(lists.size(), 1);
        const auto list = lists.first().at(1).value<QList<ComSignalConfig>>();
        QCOMPARE(list.size(), 1);
        QVERIFY(list.first().sim);
        QCOMPARE(m_plugin->allSignals().first().name(), QStringLiteral("Speed"));

        // A faulty file is reported with the entry and keeps the previous list.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("JsonSignalParser::parse - rejected .*dataSignals\\[1\\]: "
                                                              "signal \"Torque\" has no dataType"));
        m_plugin->setSignalListFilePath(bad, QStringLiteral("f"));
        QTRY_COMPARE(diagnostics.size(), 1);
        // Still the single announcement from the good file: a rejected file does not emit
        // signalListChanged, not even for its valid first entry.
        QCOMPARE(lists.size(), 1);
        QCOMPARE(diagnostics.first().at(0).toString(), QStringLiteral("f"));
        const QString message = diagnostics.first().at(1).toString();
        QVERIFY2(message.startsWith(QStringLiteral("Failed to parse signal config file %1: dataSignals[1]: signal \"Torque\"").arg(bad)),
                 qPrintable(message));
        QCOMPARE(diagnostics.first().at(2).value<Enums::NotificationSeverity>(), Enums::NotificationSeverity::Error);
        QCOMPARE(m_plugin->allSignals().size(), 1);

        QTest::ignoreMessage(QtWarningMsg, "SimCom::setSignalListFilePath() - instance not found: \"nobody\"");
        // An unknown instance is noticed before any reading starts, so the error is there as soon
        // as the call returns, even though the file itself is good.
        m_plugin->setSignalListFilePath(good, QStringLiteral("nobody"));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().at(1).toString(), QStringLiteral("Instance not found"));

        // The file's list is simulated.
        QSignalSpy batches(m_plugin.get(), &Com::ComInterfaceBase::dataReceived);
        m_plugin->connect(QStringLiteral("f"), {{"updateRate", 100}});
        QTRY_VERIFY(!batches.isEmpty());
        // The fallback of -1 lies outside the range 0 to 3000, so a sample without values fails
        // the check instead of passing as a speed of 0.
        const double speed = batches.first().at(1).value<DataBatch>().samples.first().values.value(0, -1);
        QVERIFY(speed >= 0 && speed <= 3000);
    }

    void unknownInstancesAreReported()
    {
        QSignalSpy errors(m_plugin.get(), &Com::ComInterfaceBase::errorOccurred);
        QTest::ignoreMessage(QtWarningMsg, "SimCom::connect() - instance not found: \"x\"");
        m_plugin->connect(QStringLiteral("x"), {});
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().at(1).toString(), QStringLiteral("Instance not found"));
        QTest::ignoreMessage(QtWarningMsg, "SimCom::disconnect() - instance not found: \"x\"");
        m_plugin->disconnect(QStringLiteral("x"));
        // A list for an unknown name must not create the instance or leave signals behind, so
        // allSignals() stays empty.
        m_plugin->setSignalList(QStringLiteral("x"), m_plugin->getDefaultSignals());
        QVERIFY(m_plugin->allSignals().isEmpty());
    }

    // Removing a connected instance leaves it DisConnected: the states its connection reports while
    // going away must not make it look busy again.
    void removingConnectedInstanceEndsDisconnected()
    {
        QVERIFY(m_plugin->createInstance(QStringLiteral("r")));
        m_plugin->connect(QStringLiteral("r"), {{"mode", "Predictable"}});
        QTRY_COMPARE(m_plugin->state(QStringLiteral("r")), Enums::ComState::Connected);
        QVERIFY(m_plugin->removeInstance(QStringLiteral("r")));
        // The removal waits for the manager: what the connection reported while going has crossed to
        // this thread when it returns, and runs within the next turns of the event loop.
        QVERIFY(TimerWaits::letPeriodsPass(0, 2));
        QCOMPARE(m_plugin->state(QStringLiteral("r")), Enums::ComState::DisConnected);
        // Unlike after disconnect(), no DisConnecting appears between Connected and DisConnected,
        // and nothing may follow the final state.
        QCOMPARE(m_recorded.instanceStates, QStringList({"r Connecting", "r Connected", "r DisConnected"}));
    }

    // Destroying the plug-in object with running instances stops every thread it started.
    void destructionStopsAllThreads()
    {
        for (const char *name : {"one", "two", "three"}) {
            QVERIFY(m_plugin->createInstance(QString::fromLatin1(name)));
            m_plugin->connect(QString::fromLatin1(name), {{"mode", "Predictable"}, {"updateRate", 100}});
        }
        QTRY_COMPARE(m_plugin->state(QStringLiteral("three")), Enums::ComState::Connected);
        // Four is the manager thread plus one worker for each of the three instances. Without this
        // check the test could pass with no threads running at all, and cleanup() would then prove
        // nothing.
        QVERIFY(processThreadCount() >= m_threadsBefore + 4);
        // cleanup() deletes the plug-in object and checks the thread count.
    }

private:
    // Ends the program on failure, because a QVERIFY here would only return from the helper and
    // let the test go on with a missing or partial file. The file is closed on return, so its
    // contents are written out before the plug-in reads it.
    static void writeFile(const QString &path, const QByteArray &contents)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            qFatal("cannot write %s", qPrintable(path));
    }

    QPluginLoader m_loader;
    // Owns the loader's root object. It is held through the base class, so the tests can use only
    // what that class offers.
    std::unique_ptr<Com::ComInterfaceBase> m_plugin;
    PluginRecorder m_recorded;
    // Thread count with the library loaded and no plug-in object alive; cleanup() expects to
    // return to it after every test.
    int m_threadsBefore = 0;
};

// Creates a QCoreApplication, which supplies the event loop that timers and signals crossing
// threads depend on, without needing a display.
QTEST_GUILESS_MAIN(ComSimPluginTest)
#include "tst_comsim.moc"
