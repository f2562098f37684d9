/*
 * Runs the simulated interface through the real ComManager, from finding the library in a plug-in
 * folder to destroying the manager with a connection still active. The one test gives "Demo" its
 * signals, connects it, checks timestamps, value ranges and raw frames of the batches that arrive,
 * and then disconnects and reconnects it. The steps build on each other: the reconnect uses the
 * signal list set at the start, and the final thread count is compared with one taken before any
 * manager existed.
 */
#include "tests/support/pluginfolder.h"
#include "tests/support/pluginrecorder.h"
#include "tests/support/threadcount.h"
#include "tests/support/timerwaits.h"

#include "com/commanager.h"
#include "core/metatypes.h"
#include "core/monotonicclock.h"

#include <QtTest>

#include <memory>

// The built comsim.so in a plugins folder, loaded and driven by the real communication manager,
// as the program's first-run demo interface is.
class ComSimHostTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerSharedMetaTypes();
        QVERIFY(m_folder.isValid());
        QVERIFY(m_folder.addProgramPlugin(QStringLiteral("comsim.so")));
        m_threadsBefore = processThreadCount();
    }

    void demoInterfaceDeliversBatches()
    {
        // Held by pointer so that the test can destroy the manager at a chosen moment and still
        // check the threads afterwards.
        auto manager = std::make_unique<Com::ComManager>(m_folder.root());
        QTRY_VERIFY(manager->comInterfaceNames().contains(QStringLiteral("Simulated")));
        const QList<ComSignalConfig> defaults = manager->getDefaultSignals(QStringLiteral("Simulated"));
        QCOMPARE(defaults.size(), 13);

        QSignalSpy batches(manager.get(), &Com::ComManager::batchReceived);
        QSignalSpy latest(manager.get(), &Com::ComManager::dataReceived);
        QSignalSpy frames(manager.get(), &Com::ComManager::rawDataReceived);
        QStringList states;
        connect(manager.get(), &Com::ComManager::stateChanged, this, [&states](const QString &name, Enums::ComState state) {
            states << name + QLatin1Char(' ') + stateName(state);
        });

        manager->setSignalList(QStringLiteral("Demo"), defaults);
        // Read before connecting, so that it is a lower bound for the first sample's timestamp.
        const qint64 connectedFromUs = MonotonicClock::instance().nowUs();
        manager->connectInterface({{QStringLiteral("mode"), QStringLiteral("Realistic")}}, QStringLiteral("Demo"),
                                  QStringLiteral("Simulated"));
        // No updateRate is given, so the default of 20 Hz applies and ten batches take about half
        // a second, well within the time QTRY_VERIFY allows.
        QTRY_VERIFY(batches.size() >= 10);
        QTRY_COMPARE(manager->comState(QStringLiteral("Demo")), Enums::ComState::Connected);
        QVERIFY(states.contains(QStringLiteral("Demo Connecting")));
        QVERIFY(states.contains(QStringLiteral("Demo Connected")));

        qint64 previous = connectedFromUs;
        for (const QList<QVariant> &arguments : std::as_const(batches)) {
            QCOMPARE(arguments.at(0).toString(), QStringLiteral("Demo"));
            const DataBatch batch = arguments.at(1).value<DataBatch>();
            QCOMPARE(batch.samples.size(), 1);
            const DataSample &sample = batch.samples.first();
            // Strictly greater: timestamps must rise from batch to batch, and two samples with the
            // same microsecond would fail.
            QVERIFY(sample.timestamp > previous);
            previous = sample.timestamp;
            QCOMPARE(sample.values.size(), defaults.size());
            for (qsizetype i = 0; i < defaults.size(); ++i) {
                const DataSignal &signal = defaults.at(i).dataSignal;
                // Values and signals are matched by position, so the samples must keep the order
                // of the list given to setSignalList().
                QVERIFY(sample.values.at(i) >= signal.minValue() && sample.values.at(i) <= signal.maxValue());
            }
        }
        // The plug-in stamps with the host's clock: every sample lies between the connect and now.
        QVERIFY(previous <= MonotonicClock::instance().nowUs());
        QVERIFY(!latest.isEmpty());
        QCOMPARE(latest.last().at(1).value<SignalValuesList>().size(), defaults.size());
        QVERIFY(!frames.isEmpty());
        // The raw frame is comma-separated text, so 13 values give 12 commas.
        QCOMPARE(frames.last().at(1).value<RawFrame>().bytes.count(','), defaults.size() - 1);

        manager->disConnect(QStringLiteral("Demo"));
        QTRY_COMPARE(manager->comState(QStringLiteral("Demo")), Enums::ComState::DisConnected);
        const qsizetype delivered = batches.size();
        // Everything reported before DisConnected has arrived with it. A worker that ran on would
        // deliver a batch in each of its periods (20 Hz by default).
        QVERIFY(TimerWaits::letPeriodsPass(1000 / 20, 4));
        // At 20 Hz a period is 50 ms, so the wait of four periods would let a worker still running
        // add about four batches to the count.
        QCOMPARE(batches.size(), delivered);

        // Connected again and left running: destroying the manager deletes the plug-in object, which
        // stops every thread it started.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("SimConnection")));
        manager->connectInterface({{QStringLiteral("mode"), QStringLiteral("Realistic")}}, QStringLiteral("Demo"),
                                  QStringLiteral("Simulated"));
        // Only a batch beyond the earlier count proves that the second connection delivers, since
        // the spy still holds those of the first.
        QTRY_VERIFY(batches.size() > delivered);
        // Shows that threads are running just before the reset; otherwise the return to the
        // baseline below would say nothing about stopping them.
        QVERIFY(processThreadCount() > m_threadsBefore);
        manager.reset();
        QTRY_COMPARE(processThreadCount(), m_threadsBefore);
    }

private:
    PluginFolder m_folder;
    int m_threadsBefore = 0;
};

QTEST_GUILESS_MAIN(ComSimHostTest)
#include "tst_comsimhost.moc"
