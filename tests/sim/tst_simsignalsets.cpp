/*
 * Pins the two built-in signal lists of the simulator's config parser. The realistic list is
 * compared field by field with a table written out here, so a change to a name, type, unit, range
 * or description has to be made in both places. The predictable list is built from a requested
 * count, and a data-driven test checks how that count is limited and how each signal's name and
 * description follow from its index. Neither test needs a worker or a running timer.
 */
#include "plugins/sim/simconfigparser.h"

#include <QtTest>

class SimSignalSetsTest : public QObject
{
    Q_OBJECT

private slots:
    void realisticSetMatchesTable()
    {
        struct Expected
        {
            const char *name;
            DataType type;
            QString unit;
            double minValue;
            double maxValue;
            const char *description;
        };
        const QString degrees = QStringLiteral("deg");
        const QString none = QStringLiteral("-");
        // The order counts, as rows are compared by index. The degree sign of the motor
        // temperature is given as UTF-8 bytes, in a literal split before the C, because a hex
        // escape would otherwise take that letter as a further digit.
        const QList<Expected> expected{
            {"Joint1Angle", DataType::Float64, degrees, -170, 170, "Base rotation joint angle in degrees"},
            {"Joint2Angle", DataType::Float64, degrees, -90, 135, "Shoulder joint angle in degrees"},
            {"Joint3Angle", DataType::Float64, degrees, -150, 150, "Elbow joint angle in degrees"},
            {"Joint4Angle", DataType::Float64, degrees, -100, 100, "Wrist pitch angle in degrees"},
            {"Joint5Angle", DataType::Float64, degrees, -120, 120, "Wrist yaw angle in degrees"},
            {"GripperForce", DataType::Float64, QStringLiteral("N"), 0, 200, "Gripper clamping force in Newtons"},
            {"PayloadWeight", DataType::Float64, QStringLiteral("kg"), 0, 20, "Detected payload weight in kg"},
            {"CycleCount", DataType::Int32, none, 0, 99999, "Total completed work cycles"},
            {"MotorTemp", DataType::Float64, QString::fromUtf8("\xC2\xB0"
                                                                "C"),
             -20, 120, "Drive motor temperature in Celsius"},
            {"IsEnabled", DataType::Bool, none, 0, 1, "Robot in enabled/servo-on state"},
            {"IsHoming", DataType::Bool, none, 0, 1, "Homing sequence in progress"},
            {"FaultActive", DataType::Bool, none, 0, 1, "Any active fault condition"},
            {"GripperClosed", DataType::Bool, none, 0, 1, "Gripper fully closed"},
        };

        const QList<DataSignal> set = SimConfigParser::realisticSignals();
        // A wrong size ends the test here, so the loop cannot index past the end of the table.
        QCOMPARE(set.size(), expected.size());
        for (qsizetype i = 0; i < set.size(); ++i) {
            const DataSignal &signal = set.at(i);
            QCOMPARE(signal.name(), QString::fromLatin1(expected[i].name));
            QCOMPARE(signal.dataType(), expected[i].type);
            QCOMPARE(signal.unit(), expected[i].unit);
            QCOMPARE(signal.minValue(), expected[i].minValue);
            QCOMPARE(signal.maxValue(), expected[i].maxValue);
            QCOMPARE(signal.description(), QString::fromLatin1(expected[i].description));
        }
        // A second call must give an equal list, so callers may ask for it again instead of
        // keeping the first.
        QCOMPARE(SimConfigParser::realisticSignals(), set);
    }

    // The count is limited to 1 to 20: a request of -4 or 0 gives one signal, 21 or 1000 gives
    // twenty, and neither is refused.
    void predictableSetIsClamped_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("expected");
        QTest::addRow("three") << 3 << 3;
        QTest::addRow("zero gives one") << 0 << 1;
        QTest::addRow("negative gives one") << -4 << 1;
        QTest::addRow("twenty") << 20 << 20;
        QTest::addRow("twenty-one gives twenty") << 21 << 20;
        QTest::addRow("thousand gives twenty") << 1000 << 20;
    }

    void predictableSetIsClamped()
    {
        QFETCH(int, requested);
        QFETCH(int, expected);

        const QList<DataSignal> set = SimConfigParser::predictableSignals(requested);
        QCOMPARE(set.size(), expected);
        for (int k = 0; k < set.size(); ++k) {
            const DataSignal &signal = set.at(k);
            // Names count from 0 but factors from 1: the third signal is signal_2, described as
            // tick times 3.
            QCOMPARE(signal.name(), QStringLiteral("signal_%1").arg(k));
            // U+2014 em dash and U+00D7 multiplication sign, written as UTF-8 bytes here.
            QCOMPARE(signal.description(),
                     QString::fromUtf8("Predictable signal %1 \xE2\x80\x94 value = tick \xC3\x97 %2").arg(k).arg(k + 1));
            QCOMPARE(signal.dataType(), DataType::Float64);
            QVERIFY(signal.unit().isEmpty());
            // The range is the same for each signal, whatever its factor.
            QCOMPARE(signal.minValue(), 0.0);
            QCOMPARE(signal.maxValue(), 100.0);
        }
    }
};

QTEST_GUILESS_MAIN(SimSignalSetsTest)
#include "tst_simsignalsets.moc"
