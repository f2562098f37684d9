/*
 * Tests the simulation worker by itself, in two ways. Some tests start it and let its timer run,
 * collecting samples, raw frames and errors with signal spies. The others never start it and call
 * generateSmoothedSignal() directly, where one call stands for one tick of that signal, so
 * thousands of ticks pass without waiting. These compare the returned value with the state kept in
 * signalStates(). Together they cover timing, value ranges, rounding, the sine wave, boolean
 * switching, the noise-free walk and the refusal of bad settings.
 */
#include "plugins/sim/simconfigparser.h"
#include "plugins/sim/simworker.h"

#include "core/monotonicclock.h"
#include "tests/support/testsignals.h"
#include "tests/support/timerwaits.h"

#include <QtTest>

#include <cmath>

using TestSignals::SignalForm;

// The worker runs on the test thread here; its threading is covered by the connection tests.
class SimWorkerTest : public QObject
{
    Q_OBJECT

private slots:
    void predictableValuesAndRawText()
    {
        SimWorker worker;
        worker.setSignals(SimConfigParser::predictableSignals(12));
        worker.setUpdateRate(100);
        worker.setMode(QStringLiteral("Predictable"));
        // The spies are made before start(), so they miss nothing, and the lists are compared only
        // after stop(), when they no longer grow.
        QSignalSpy samples(&worker, &SimWorker::dataProcessed);
        QSignalSpy frames(&worker, &SimWorker::rawDataProcessed);
        worker.start();
        QTRY_VERIFY(samples.size() >= 3);
        worker.stop();

        QCOMPARE(frames.size(), samples.size());
        // Twelve signals take the values past one digit, so the raw text is checked for numbers of
        // differing length too.
        const QList<double> expected{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        for (qsizetype i = 0; i < samples.size(); ++i) {
            QCOMPARE(samples.at(i).at(0).value<DataSample>().values, expected);
            QCOMPARE(frames.at(i).at(0).value<RawFrame>().bytes, QByteArray("1,2,3,4,5,6,7,8,9,10,11,12"));
        }
    }

    // Runs at 20 Hz until 40 samples came. A busy machine may deliver a tick late, never early: the
    // k-th sample comes no sooner than k intervals after the start, whatever the samples before it
    // did, so no sample is ever made twice in one interval. And every tick of the worker's 50 ms timer
    // makes its sample, however late the tick came, so the rate is the timer's.
    void sampleRateAndTimestamps()
    {
        SimWorker worker;
        worker.setSignals(SimConfigParser::realisticSignals());
        worker.setUpdateRate(20);
        QCOMPARE(worker.timerInterval(), 50);
        // The timer exists before start() and is the worker's only one, so a spy on it counts
        // exactly the ticks that should make samples.
        const QList<QTimer *> timers = worker.findChildren<QTimer *>();
        QCOMPARE(timers.size(), 1);
        QCOMPARE(timers.first()->interval(), 50);
        QSignalSpy ticks(timers.first(), &QTimer::timeout);
        QSignalSpy samples(&worker, &SimWorker::dataProcessed);
        QSignalSpy frames(&worker, &SimWorker::rawDataProcessed);
        // Read before start(), so that each interval is measured from a moment no later than the
        // real start.
        const qint64 startUs = MonotonicClock::instance().nowUs();
        const qint64 startWallMs = QDateTime::currentMSecsSinceEpoch();
        worker.start();
        // Forty ticks of 50 ms take about two seconds; the long limit leaves room for a busy
        // machine.
        QTRY_VERIFY_WITH_TIMEOUT(samples.size() >= 40, 60000);
        worker.stop();
        const qint64 endUs = MonotonicClock::instance().nowUs();

        QCOMPARE(samples.size(), ticks.size());
        QCOMPARE(frames.size(), samples.size());
        qint64 previous = startUs;
        // k counts from 1 because the first sample comes one interval after the start. For k = 3
        // the earliest time allowed is 3 * 50,000 - 1,000 = 149,000 us.
        for (qsizetype k = 1; k <= samples.size(); ++k) {
            const DataSample sample = samples.at(k - 1).at(0).value<DataSample>();
            QCOMPARE(sample.values.size(), 13);
            // Strictly later than the sample before, so two samples may not share a timestamp.
            QVERIFY(sample.timestamp > previous);
            QVERIFY(sample.timestamp <= endUs);
            // The timer counts whole milliseconds; the clocks are read a little apart.
            QVERIFY2(sample.timestamp - startUs >= k * 50'000 - 1'000,
                     qPrintable(QStringLiteral("sample %1 came %2 us after the start").arg(k).arg(sample.timestamp - startUs)));
            previous = sample.timestamp;
        }
        // Raw frames carry the wall clock in milliseconds.
        const qint64 firstFrameMs = frames.first().at(0).value<RawFrame>().timestampMs;
        // Checked against wall clock readings only, since the samples' monotonic clock has another
        // zero point.
        QVERIFY(firstFrameMs >= startWallMs && firstFrameMs <= QDateTime::currentMSecsSinceEpoch());
    }

    void realisticValuesStayInRange()
    {
        SimWorker worker;
        worker.setUpdateRate(10);
        // 5.0 is the highest noise level the worker accepts, and 2 below is the highest variation,
        // so the walk is pushed against its bounds as hard as the settings allow.
        worker.setNoiseLevel(5.0);
        worker.setSignals(SimConfigParser::realisticSignals());
        worker.setSignalVariation(2);
        const QList<DataSignal> set = SimConfigParser::realisticSignals();
        for (int tick = 0; tick < 2000; ++tick) {
            for (int i = 0; i < set.size(); ++i) {
                const double value = worker.generateSmoothedSignal(i);
                QVERIFY(value >= set[i].minValue() && value <= set[i].maxValue());
                // Integer and boolean signals must come out as whole numbers.
                if (set[i].valueKind() != ValueKind::Floating)
                    QCOMPARE(value, std::trunc(value));
            }
        }
    }

    // The names share the word "sine" in differing case, and each of these signals follows the
    // wave instead of the random walk. The wave swings around the middle of the range with
    // amplitude 2, 4 and 6 for the first, second and third signal. At 0.2 Hz a period lasts 5 s,
    // so the 50 ticks at 10 Hz cover it once.
    void sineFollowsWaveUnrounded()
    {
        SimWorker worker;
        worker.setUpdateRate(10);
        worker.setSignals({SignalForm(DataType::Float64).range(-100, 100).dataSignal(QStringLiteral("Sine1")),
                           SignalForm(DataType::Int32).range(-100, 100).dataSignal(QStringLiteral("COSINE")),
                           SignalForm(DataType::Float64).range(0, 1).dataSignal(QStringLiteral("narrowSine"))});
        bool sawFraction = false;
        for (int tick = 1; tick <= 50; ++tick) {
            // The first call already stands for tick 1, so at 10 Hz it gives the wave at 0.1 s and
            // not at zero.
            const double t = tick / 10.0;
            QCOMPARE(worker.generateSmoothedSignal(0), 2.0 * std::sin(2 * M_PI * 0.2 * t));
            const double integerTyped = worker.generateSmoothedSignal(1);
            // The wave is not rounded even for an integer type: at tick 1 the value is 4 *
            // sin(0.1257), about 0.50.
            QCOMPARE(integerTyped, 4.0 * std::sin(2 * M_PI * 0.2 * t));
            sawFraction = sawFraction || integerTyped != std::trunc(integerTyped);
            // Amplitude 6 around 0.5 is clamped to the range 0..1.
            const double clamped = worker.generateSmoothedSignal(2);
            // At tick 1 the wave would reach 0.5 + 6 * 0.125 = 1.25, which is cut to 1.
            QCOMPARE(clamped, std::clamp(0.5 + 6.0 * std::sin(2 * M_PI * 0.2 * t), 0.0, 1.0));
        }
        QVERIFY(sawFraction);
    }

    void integerWalkRoundsHalfAwayFromZero_data()
    {
        QTest::addColumn<double>("bound");
        QTest::addColumn<double>("expected");
        QTest::addRow("2.5") << 2.5 << 3.0;
        QTest::addRow("-2.5") << -2.5 << -3.0;
        QTest::addRow("2.4") << 2.4 << 2.0;
    }

    void integerWalkRoundsHalfAwayFromZero()
    {
        QFETCH(double, bound);
        QFETCH(double, expected);
        SimWorker worker;
        // A range of zero pins the walk to the bound.
        worker.setSignals({SignalForm(DataType::Int16).range(bound, bound).dataSignal(QStringLiteral("count")),
                           SignalForm(DataType::Float32).range(bound, bound).dataSignal(QStringLiteral("level"))});
        for (int tick = 0; tick < 20; ++tick) {
            // The rounding comes after the limit to the range, so the result may pass the bound:
            // 2.5 gives 3 although the maximum is 2.5. The Float32 signal beside it keeps its
            // fraction.
            QCOMPARE(worker.generateSmoothedSignal(0), expected);
            QCOMPARE(worker.generateSmoothedSignal(1), bound);
        }
        // Only the returned value is rounded. The state keeps the fraction, so the walk does not
        // build on rounded numbers.
        QCOMPARE(worker.signalStates().at(0).value, bound);
    }

    // A boolean holds its value for at least one second and less than ten, which at 5 Hz means 5
    // to 49 ticks.
    void booleanTogglesWithinBounds()
    {
        const int rate = 5;
        SimWorker worker;
        worker.setUpdateRate(rate);
        worker.setSignals({SignalForm(DataType::Bool).range(0, 1).dataSignal(QStringLiteral("flag"))});
        double current = worker.signalStates().at(0).value;
        // The initial value counts as the first tick of its run.
        int runLength = 1;
        int toggles = 0;
        for (int tick = 0; tick < 2000; ++tick) {
            const double value = worker.generateSmoothedSignal(0);
            QVERIFY(value == 0.0 || value == 1.0);
            ++runLength;
            // runLength already counts the tick that brought the new value. If the fifth call is
            // the first to differ, it stands at 1 + 5 = 6, and the old value was held for 5 ticks.
            if (value != current) {
                // The previous value was held for runLength - 1 ticks.
                QVERIFY2(runLength - 1 >= rate && runLength - 1 < 10 * rate, qPrintable(QString::number(runLength)));
                current = value;
                runLength = 1;
                ++toggles;
            }
        }
        // Runs stay below 50 ticks, so 2000 ticks must hold at least 2000 / 50 = 40 switches.
        QVERIFY(toggles >= 2000 / (10 * rate));
    }

    // With noise 0 the random term vanishes, and each step follows from the state before it. That
    // lets the test work out the walk's formula by itself and compare.
    void noNoiseRevertsDeterministically()
    {
        SimWorker worker;
        worker.setUpdateRate(10);
        worker.setNoiseLevel(0.0);
        worker.setSignals({SignalForm(DataType::Float64).range(0, 10).dataSignal(QStringLiteral("pressure"))});
        const double dt = 0.1;
        for (int tick = 0; tick < 500; ++tick) {
            // A copy, so the coming tick cannot change the values the formula starts from.
            const SimSignalState before = worker.signalStates().at(0);
            QCOMPARE(before.sigma, 0.0);
            const double value = worker.generateSmoothedSignal(0);
            const SimSignalState after = worker.signalStates().at(0);
            // The smoothed target closes 15 percent of its gap per second. With target 8 and
            // smoothed target 4, a tick of 0.1 s adds 0.15 * 4 * 0.1 = 0.06.
            const double smoothed = before.smoothedTarget + 0.15 * (before.target - before.smoothedTarget) * dt;
            QCOMPARE(after.smoothedTarget, smoothed);
            // The value is pulled towards the smoothed target of this tick, not the one before, so
            // the order of the two updates matters.
            QCOMPARE(value, before.value + before.theta * (smoothed - before.value) * dt);
        }
    }

    // Signal lists from files may carry a minimum above the maximum: the worker simulates between the
    // ordered bounds instead of handing reversed bounds to a clamp.
    void reversedBoundsAreOrdered()
    {
        SimWorker worker;
        worker.setUpdateRate(10);
        worker.setNoiseLevel(5.0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "minimum above maximum for signal: \"walk\" - simulating between 5 and 10")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("minimum above maximum for signal: \"count\"")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("minimum above maximum for signal: \"sine\"")));
        // One signal for each way of making values: the plain walk, the rounded walk and the wave.
        // The wave needs the limit most, as amplitude 6 around 7.5 would run from 1.5 to 13.5.
        worker.setSignals({SignalForm(DataType::Float64).range(10, 5).dataSignal(QStringLiteral("walk")),
                           SignalForm(DataType::Int32).range(10, 5).dataSignal(QStringLiteral("count")),
                           SignalForm(DataType::Float64).range(10, 5).dataSignal(QStringLiteral("sine"))});
        QCOMPARE(worker.signalStates().at(0).minValue, 5.0);
        QCOMPARE(worker.signalStates().at(0).maxValue, 10.0);
        for (int tick = 0; tick < 1000; ++tick) {
            for (int i = 0; i < 3; ++i) {
                const double value = worker.generateSmoothedSignal(i);
                QVERIFY2(value >= 5.0 && value <= 10.0, qPrintable(QString::number(value)));
            }
        }
    }

    // The interval is 1000 / rate cut to whole milliseconds: 7 Hz gives 142.86 and so 142, which
    // makes the worker tick slightly faster than asked.
    void timerIntervalFollowsRate_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("interval");
        QTest::addRow("20 Hz") << 20 << 50;
        QTest::addRow("3 Hz") << 3 << 333;
        QTest::addRow("7 Hz") << 7 << 142;
        QTest::addRow("100 Hz") << 100 << 10;
    }

    void timerIntervalFollowsRate()
    {
        QFETCH(int, rate);
        QFETCH(int, interval);
        SimWorker worker;
        worker.setUpdateRate(rate);
        QCOMPARE(worker.timerInterval(), interval);
    }

    // A refused setting must leave the earlier one in force. The rate shows it through the
    // interval, variation and noise through the sigma of a signal set afterwards.
    void invalidSettingsAreRefused()
    {
        SimWorker worker;
        worker.setUpdateRate(7);
        QTest::ignoreMessage(QtWarningMsg, "SimWorker::setUpdateRate() - invalid rate: 0 (must be 1-100)");
        worker.setUpdateRate(0);
        QTest::ignoreMessage(QtWarningMsg, "SimWorker::setUpdateRate() - invalid rate: 101 (must be 1-100)");
        worker.setUpdateRate(101);
        // Still the interval of 7 Hz, so neither 0 nor 101 replaced it.
        QCOMPARE(worker.timerInterval(), 142);
        QTest::ignoreMessage(QtWarningMsg, "SimWorker::setSignalVariation() - invalid variation: 3 (must be 0-2)");
        worker.setSignalVariation(3);
        QTest::ignoreMessage(QtWarningMsg, "SimWorker::setNoiseLevel() - invalid level: 5.5 (must be 0.0-5.0)");
        worker.setNoiseLevel(5.5);
        QTest::ignoreMessage(QtWarningMsg, "SimWorker::setNoiseLevel() - invalid level: nan (must be 0.0-5.0)");
        // NaN makes every ordered comparison false, so a check that only asks for below 0.0 or
        // above 5.0 would let it through.
        worker.setNoiseLevel(qQNaN());

        // Still low variation and noise 1.0: sigma of a 0..100 signal is (0.8..1.2) * 100 * 0.05 * 0.5.
        worker.setSignals({SignalForm(DataType::Float64).range(0, 100).dataSignal(QStringLiteral("level"))});
        const double sigma = worker.signalStates().at(0).sigma;
        // The middle is 100 * 0.05 * 0.5 = 2.5, and the random factor spreads it from 0.8 * 2.5 =
        // 2.0 to 1.2 * 2.5 = 3.0.
        QVERIFY2(sigma >= 2.0 && sigma <= 3.0, qPrintable(QString::number(sigma)));
    }

    void startWithoutSignalsFailsOnce()
    {
        SimWorker worker;
        QSignalSpy errors(&worker, &SimWorker::errorOccurred);
        QSignalSpy samples(&worker, &SimWorker::dataProcessed);
        worker.setUpdateRate(100);
        worker.start();
        // The error is emitted within start() itself, so it is there without waiting.
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Cannot start: no signals configured"));
        QVERIFY(!worker.isRunning());
        // A running worker would have ticked in three of its intervals.
        QVERIFY(TimerWaits::letPeriodsPass(worker.timerInterval(), 3));
        QCOMPARE(samples.size(), 0);
        // Counted again after the wait, as the failure must not be repeated.
        QCOMPARE(errors.size(), 1);
    }

    void secondStartOnlyWarns()
    {
        SimWorker worker;
        worker.setSignals(SimConfigParser::predictableSignals(1));
        worker.start();
        QTest::ignoreMessage(QtWarningMsg, "SimWorker::start() - already running");
        worker.start();
        // The second start() leaves the first run going, and a single stop() ends it.
        QVERIFY(worker.isRunning());
        worker.stop();
        QVERIFY(!worker.isRunning());
    }
};

QTEST_GUILESS_MAIN(SimWorkerTest)
#include "tst_simworker.moc"
