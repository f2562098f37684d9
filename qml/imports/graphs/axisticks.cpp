#include "axisticks.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace AxisTicks {

namespace {

// At most this many decimals are written; doubles hold no more.
constexpr int maxDecimals = 15;
// A multiple of the step this many steps from the anchor no longer lands on a representable tick.
constexpr double maxAnchorSteps = 1e15;

const QRegularExpression &formatPattern()
{
    // Literal text, one conversion with optional flags, width and precision, literal text; "%%" is a literal.
    static const QRegularExpression pattern(
            QStringLiteral("^(?:[^%]|%%)*%([-+ 0#]{0,5})([0-9]{0,2})(?:\\.([0-9]{1,2}))?([diefgEG])(?:[^%]|%%)*$"));
    return pattern;
}

QString formatValue(double value, const QString &format, int decimals, double step)
{
    const QRegularExpressionMatch match = format.isEmpty() ? QRegularExpressionMatch()
                                                          : formatPattern().match(format);
    if (match.hasMatch()) {
        const QChar conversion = match.captured(4).at(0);
        if (conversion == u'd' || conversion == u'i') {
            // Widen the conversion to 64 bits; the value is rounded and held within that range.
            QString wide = format;
            wide.insert(match.capturedStart(4), QStringLiteral("ll"));
            const double limit = 9.2e18;
            const auto whole = static_cast<long long>(std::clamp(std::round(value), -limit, limit));
            return QString::asprintf(wide.toUtf8().constData(), whole);
        }
        return QString::asprintf(format.toUtf8().constData(), value);
    }
    int places = decimals;
    if (places < 0) {
        places = 0;
        if (std::isfinite(step) && step > 0)
            places = int(std::max(0.0, -std::floor(std::log10(step) + 1e-9)));
    }
    return QString::number(value, 'f', std::min(places, maxDecimals));
}

} // namespace

double niceStep(double span, int targetCount, StepRounding rounding)
{
    if (!std::isfinite(span) || span <= 0 || targetCount < 1)
        return 0;
    const double raw = span / targetCount;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    if (!std::isfinite(power) || power <= 0)
        return raw;
    const double ratio = raw / power;
    if (rounding == StepRounding::AtLeast) {
        // A ratio only a rounding error above 1, 2 or 5 still takes that step, not the next one.
        constexpr double slack = 1e-6;
        const double factor = ratio <= 1 + slack ? 1 : ratio <= 2 + slack ? 2 : ratio <= 5 + slack ? 5 : 10;
        return factor * power;
    }
    const double factor = ratio < 1.5 ? 1 : ratio < 3 ? 2 : ratio < 7 ? 5 : 10;
    return factor * power;
}

TickSet computeTicks(double min, double max, double interval, double anchor, int subTickCount)
{
    TickSet ticks;
    const double span = max - min;
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(span) || span <= 0)
        return ticks;

    double step = std::isfinite(interval) && interval > 0 ? interval : niceStep(span, 5);
    const double intervals = span / step;
    if (!std::isfinite(intervals))
        step = niceStep(span, 5);
    else if (intervals > maxMajorTicks)
        step *= std::ceil(intervals / maxMajorTicks);
    if (!std::isfinite(step) || step <= 0)
        return ticks;

    // The first tick is computed, never walked to: the anchor may lie any distance away.
    const double origin = std::isfinite(anchor) ? anchor : 0.0;
    const double stepsToMin = std::ceil((min - origin) / step);
    double first = origin + stepsToMin * step;
    if (!std::isfinite(first) || std::abs(stepsToMin) > maxAnchorSteps)
        first = std::ceil(min / step) * step;
    if (!std::isfinite(first) || first < min - step)
        first = min;
    // Tolerate rounding: a tick a hair outside the range still belongs to it.
    const double tolerance = step * 1e-9;
    if (first - step >= min - tolerance)
        first -= step;

    for (int i = 0; i <= maxMajorTicks; ++i) {
        double value = first + i * step;
        if (value > max + tolerance)
            break;
        if (value < min - tolerance)
            continue;
        if (std::abs(value) < tolerance)
            value = 0;
        if (!ticks.major.isEmpty() && value <= ticks.major.constLast())
            continue; // the step is below the precision of the values
        ticks.major.append(std::clamp(value, min, max));
    }
    ticks.step = step;

    int sub = std::clamp(subTickCount, 0, maxMinorTicks);
    const double fullIntervals = span / step + 2;
    if (sub > 0 && fullIntervals * sub > maxMinorTicks)
        sub = int(maxMinorTicks / fullIntervals);
    if (sub <= 0)
        return ticks;

    const double subStep = step / (sub + 1);
    // Minor ticks also fill the partial intervals before the first and after the last major tick.
    const double start = (ticks.major.isEmpty() ? first : ticks.major.constFirst()) - step;
    for (int i = 0; ticks.minor.size() < maxMinorTicks && i <= maxMajorTicks + 2; ++i) {
        const double base = start + i * step;
        if (base > max + tolerance)
            break;
        for (int j = 1; j <= sub; ++j) {
            const double value = base + j * subStep;
            if (value < min - tolerance || value > max + tolerance)
                continue;
            if (!ticks.minor.isEmpty() && value <= ticks.minor.constLast())
                continue;
            ticks.minor.append(value);
        }
    }
    return ticks;
}

bool isUsableFormat(const QString &format)
{
    return !format.isEmpty() && formatPattern().match(format).hasMatch();
}

QString formatLabel(double value, const QString &format, int decimals, double step)
{
    if (!std::isfinite(value))
        return QString();
    const QString text = formatValue(value, format, decimals, step);
    // A negative value that shows as zero is written as zero, without a sign.
    if (value < 0 && formatValue(-value, format, decimals, step) == formatValue(0.0, format, decimals, step))
        return formatValue(0.0, format, decimals, step);
    return text;
}

} // namespace AxisTicks
