#pragma once

#include <QList>
#include <QString>

// Tick placement and tick labels of a value axis. Pure functions: any input, however hostile
// (NaN, infinite, zero, negative or tiny intervals, empty or inverted ranges), gives a bounded result.
namespace AxisTicks {

// Upper bounds on what one axis draws; an interval finer than this is coarsened to a whole
// multiple of itself so that the ticks keep their alignment to the anchor.
inline constexpr int maxMajorTicks = 100;
inline constexpr int maxMinorTicks = 1000;

struct TickSet
{
    double step = 0;           // distance between major ticks actually used (0 when there are none)
    QList<double> major;       // ascending values within [min, max]
    QList<double> minor;       // ascending values within [min, max], none on a major tick
};

// How span / targetCount is rounded to a step of 1, 2 or 5 times a power of ten.
enum class StepRounding {
    Nearest, // the step nearest to it: about targetCount intervals (an axis's own ticks)
    AtLeast, // the smallest step not below it: at most targetCount intervals (labels that must fit)
};

// The 1-2-5 tick step of every scale the program draws: 1, 2 or 5 times a power of ten, rounded
// from span / targetCount as rounding says; 0 when span is not a finite positive number.
double niceStep(double span, int targetCount, StepRounding rounding = StepRounding::Nearest);

// Ticks of the range [min, max]: every whole multiple of interval counted from anchor, with
// subTickCount minor ticks splitting each major interval. An interval that is not a finite positive
// number is replaced by niceStep(max - min, 5); an anchor that is not finite counts as 0.
// A range that is not finite and ascending has no ticks.
TickSet computeTicks(double min, double max, double interval, double anchor, int subTickCount);

// The text of one tick label: with a printf-style format holding exactly one conversion of a number
// (for example "%.1f" or "%d s"), that format; otherwise the value with `decimals` decimals, or, when
// decimals is negative, with as many decimals as the step needs. Never returns "-0".
QString formatLabel(double value, const QString &format, int decimals, double step);

// Whether format is a printf-style format that formatLabel applies.
bool isUsableFormat(const QString &format);

} // namespace AxisTicks
