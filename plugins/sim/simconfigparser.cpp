/*
 * Builds the two fixed signal lists from code, each entry made through makeSignal(). The lists
 * carry only descriptions and ranges; the values come from the worker, which reads name, type and
 * bounds of each entry to choose how it moves. List order matters, because it becomes the order of
 * the values in a sample.
 */
#include "simconfigparser.h"

#include "core/datatype.h"

#include <QtGlobal>

#include <algorithm>

namespace {

constexpr int MinimumPredictableCount = 1;
constexpr int MaximumPredictableCount = 20;

// The kind is stored as a data type and turned back into a kind by the worker, where it decides
// between toggling, walking and rounding. The bounds are more than display hints: start value,
// targets and noise are all scaled from them.
DataSignal makeSignal(const QString &name, ValueKind kind, const QString &unit, double minValue,
                      double maxValue, const QString &description)
{
    DataSignalBuilder builder;
    builder.setName(name);
    builder.setDataType(dataTypeForValueKind(kind));
    builder.setDescription(description);
    builder.setUnit(unit);
    builder.setMinValue(minValue);
    builder.setMaxValue(maxValue);
    return builder.build();
}

} // namespace

// None of these names contains "sine", so the floating and integer entries take the random walk
// and the booleans toggle. A range also sets where a signal starts, between 20 % and 80 % of it:
// MotorTemp with -20 to 120 begins between 8 and 92.
QList<DataSignal> SimConfigParser::realisticSignals()
{
    const QString degrees = QStringLiteral("deg");
    const QString none = QStringLiteral("-");
    return {
        makeSignal(QStringLiteral("Joint1Angle"), ValueKind::Floating, degrees, -170.0, 170.0,
                   QStringLiteral("Base rotation joint angle in degrees")),
        makeSignal(QStringLiteral("Joint2Angle"), ValueKind::Floating, degrees, -90.0, 135.0,
                   QStringLiteral("Shoulder joint angle in degrees")),
        makeSignal(QStringLiteral("Joint3Angle"), ValueKind::Floating, degrees, -150.0, 150.0,
                   QStringLiteral("Elbow joint angle in degrees")),
        makeSignal(QStringLiteral("Joint4Angle"), ValueKind::Floating, degrees, -100.0, 100.0,
                   QStringLiteral("Wrist pitch angle in degrees")),
        makeSignal(QStringLiteral("Joint5Angle"), ValueKind::Floating, degrees, -120.0, 120.0,
                   QStringLiteral("Wrist yaw angle in degrees")),
        makeSignal(QStringLiteral("GripperForce"), ValueKind::Floating, QStringLiteral("N"), 0.0, 200.0,
                   QStringLiteral("Gripper clamping force in Newtons")),
        makeSignal(QStringLiteral("PayloadWeight"), ValueKind::Floating, QStringLiteral("kg"), 0.0, 20.0,
                   QStringLiteral("Detected payload weight in kg")),
        makeSignal(QStringLiteral("CycleCount"), ValueKind::Integer, none, 0.0, 99999.0,
                   QStringLiteral("Total completed work cycles")),
        makeSignal(QStringLiteral("MotorTemp"), ValueKind::Floating, QStringLiteral("\u00B0C"), -20.0, 120.0,
                   QStringLiteral("Drive motor temperature in Celsius")),
        makeSignal(QStringLiteral("IsEnabled"), ValueKind::Boolean, none, 0.0, 1.0,
                   QStringLiteral("Robot in enabled/servo-on state")),
        makeSignal(QStringLiteral("IsHoming"), ValueKind::Boolean, none, 0.0, 1.0,
                   QStringLiteral("Homing sequence in progress")),
        makeSignal(QStringLiteral("FaultActive"), ValueKind::Boolean, none, 0.0, 1.0,
                   QStringLiteral("Any active fault condition")),
        makeSignal(QStringLiteral("GripperClosed"), ValueKind::Boolean, none, 0.0, 1.0,
                   QStringLiteral("Gripper fully closed")),
    };
}

QList<DataSignal> SimConfigParser::predictableSignals(int count)
{
    // A count outside the limits is pulled in rather than refused: 0 gives one signal, 50 gives
    // twenty. The result is therefore not empty for any count.
    const int signalCount = std::clamp(count, MinimumPredictableCount, MaximumPredictableCount);
    QList<DataSignal> result;
    result.reserve(signalCount);
    for (int k = 0; k < signalCount; ++k) {
        result.append(makeSignal(QStringLiteral("signal_%1").arg(k), ValueKind::Floating, QString(), 0.0, 100.0,
                                 QStringLiteral("Predictable signal %1 \u2014 value = tick \u00D7 %2").arg(k).arg(k + 1)));
    }
    return result;
}
