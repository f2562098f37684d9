/*
 * Builds the statistics maps used in answers, the window form being the signal form with two more
 * entries.
 */
#include "logdatasourceinterface.h"

#include <limits>

namespace LogAnalysis {

QVariantMap signalStatsMap(qint64 count, double min, double max)
{
    // Callers may pass the infinities their search started from when nothing was counted; NaN
    // replaces them.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {{QStringLiteral("min"), count != 0 ? min : nan},
            {QStringLiteral("max"), count != 0 ? max : nan},
            {QStringLiteral("count"), qlonglong(count)}};
}

QVariantMap windowStatsMap(qint64 count, qint64 samples, const QVariantMap &perSignal, double min, double max)
{
    QVariantMap stats = signalStatsMap(count, min, max);
    stats.insert(QStringLiteral("samples"), qlonglong(samples));
    stats.insert(QStringLiteral("perSignal"), perSignal);
    return stats;
}

} // namespace LogAnalysis
